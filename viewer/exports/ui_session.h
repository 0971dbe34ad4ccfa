// The one dialog the library shows: what ShowDialog gave it and what the callbacks delivered.
#pragma once
#include <cstdint>
#include <list>
#include <string>

#include "platform/ui_contract.h"
#include "viewer/batch/browse_report.h"

// The latest answer of each update callback; a flag tells whether it arrived since it was cleared.
struct CallbackInbox {
  bool bFileList = false;
  std::list<std::string> fileNames;
  bool bChannel = false;
  std::list<std::string> aiNames;
  std::list<std::string> diNames;
  FR_CHANNEL_INFO channelInfo = {};
  bool bChart = false;
  std::list<std::string> chartRows;
  int32_t nInterval = 0;
};

struct UiSession {
  HWND hParentWnd = nullptr;
  FR_GROUP_TABLE* pGroupTable = nullptr;
  CPlugFaultRecord* pPlug = nullptr;
  CallbackInbox inbox;
  BrowseReport report;
};

// The library's single session: the plug-in shows one dialog per window at a time.
UiSession& TheSession();

// The callbacks' work: store the answer, count the call, note a foreign window handle. Inside a
// live dialog's query the answer goes to that query's own inbox instead.
void ReceiveFileList(std::list<std::string> fileNames, HWND hParentWnd);
void ReceiveChannel(std::list<std::string> aiNames, std::list<std::string> diNames, const FR_CHANNEL_INFO& channelInfo,
                    HWND hParentWnd);
void ReceiveChart(std::list<std::string> chartRows, int32_t nInterval, HWND hParentWnd);
