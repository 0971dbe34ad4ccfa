// What the test user-interface library records of each call it receives; how a test reads it.
#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/ui_contract.h"
#include "platform/win_types.h"

// One call into the library with copies of its arguments; members the export does not take stay
// empty or zero.
struct TESTUI_CALL {
  // "ShowDialog", "CloseDialog", "UpdateFRFileList", "UpdateChannel" or "UpdateChart".
  std::string strExport;
  // CloseDialog and the updates: their window handle; ShowDialog: the first word of uiParam.
  HWND hParentWnd = nullptr;

  // ShowDialog
  bool bParamNull = true;
  UI_PARAM uiParam = {};  // copied during the call: the block lives only that long
  FR_GROUP_TABLE* pGroupTable = nullptr;
  FR_GROUP_TABLE groupTable = {};       // the table as it stood during the call
  std::list<std::string> lstFileNames;  // also UpdateFRFileList
  std::list<std::string> lstChartColors;
  int32_t nGridLineVisible = 0;
  bool bBKColorNull = true;
  std::string strBKColor;
  CPlugFaultRecord* pPlug = nullptr;

  // UpdateChannel
  std::list<std::string> lstAINames;
  std::list<std::string> lstDINames;
  FR_CHANNEL_INFO channelInfo = {};

  // UpdateChart
  std::list<std::string> lstChartRows;
  int32_t nInterval = 0;
};

// Called after a call has been recorded, on the caller's thread, still inside the call (for
// instance to run a nested query); the record may grow meanwhile.
typedef void (*PFN_TESTUI_ONCALL)(const TESTUI_CALL& call, void* pContext);

struct TESTUI_RECORD {
  std::vector<TESTUI_CALL> calls;
  PFN_TESTUI_ONCALL pfnOnCall = nullptr;
  void* pOnCallContext = nullptr;
};

// The one extra export of the library: its record, the same object for the library's whole life.
// Keep a handle of your own on the library to read the record after the plug-in released it.
#define TESTUI_RECORD_EXPORT "TestUiRecord"
extern "C" typedef TESTUI_RECORD* (*PFN_TESTUIRECORD)();

// Compile definitions that leave an export out of a variant of the library:
// TESTUI_WITHOUT_SHOWDIALOG, TESTUI_WITHOUT_CLOSEDIALOG, TESTUI_WITHOUT_UPDATEFRFILELIST,
// TESTUI_WITHOUT_UPDATECHANNEL, TESTUI_WITHOUT_UPDATECHART.
