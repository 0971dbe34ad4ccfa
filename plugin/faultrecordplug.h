// The plug-in object: created by the host, launched in a host window, and the context of the three queries.
#pragma once
#include <cstdint>
#include <list>
#include <string>

#include "platform/afx_string.h"
#include "platform/qp_plugin_core.h"
#include "platform/scd_csi.h"
#include "platform/ui_contract.h"
#include "platform/win_types.h"

class CDebugLog;

class CPlugFaultRecord : public CQPPlugInCore {
 public:
  explicit CPlugFaultRecord(const char* pszArg);
  ~CPlugFaultRecord() override;
  CPlugFaultRecord(const CPlugFaultRecord&) = delete;
  CPlugFaultRecord& operator=(const CPlugFaultRecord&) = delete;

  // Interface operations (launch.cpp holds ShowPlugIn).
  BOOL ShowPlugIn(CWnd* pParentWnd, int left, int top, int right, int bottom, DWORD reserved1, DWORD reserved2,
                  DWORD reserved3) override;
  int HostOperation2(DWORD w1, DWORD w2, DWORD w3, DWORD w4) override;
  void HostOperation3(DWORD w1, DWORD w2, DWORD w3, DWORD w4, DWORD w5) override;
  int HostOperation4(DWORD w1, DWORD w2) override;
  void* GetHostBlock() override;
  int HostOperation6() override;
  std::string HostOperation11() override;

  // The launch's file-list request for the first group; it delivers nothing to the library.
  void GetFRFileList(std::string strGroupCode);
  // Reads UILibrary, GridLineVisible, BKColor and the chart colours from FaultRecordSet.ini.
  void ReadDisplaySettings();
  // Rebuilds m_groupTable from the model database; the entry points end up zero.
  void BuildGroupCatalogue();

  // printf-like WriteLog through m_pLog; does nothing when the log object does not exist.
  void Log(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

  // The queries (C functions) and the launch work on these directly, so they are public.
  CDebugLog* m_pLog = nullptr;
  CScdCsi m_csi;
  HMODULE m_hUILib = nullptr;
  HWND m_hParentWnd = nullptr;
  std::list<std::string> m_fileNameList;
  std::list<std::string> m_chartDataList;
  std::list<std::string> m_chartColorList;
  int32_t m_gridLineVisible = 1;
  char m_chBKColor[24] = "7,54,80";
  void* m_pHostBlock = nullptr;
  int32_t m_nHostBlockSize = 0;
  CString m_strPlugInArg;
  char m_chUILibrary[32] = {};
  FR_GROUP_TABLE m_groupTable = {};
  CString m_strSpare;
  // Set by ReadDisplaySettings when the configured UILibrary value was longer than
  // m_chUILibrary holds; the launch then refuses the cut name.
  bool m_bUILibraryCut = false;
};
