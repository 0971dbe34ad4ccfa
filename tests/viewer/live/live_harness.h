// A stand-in plug-in for the live viewer: loads the real library, shows dialogs and answers the
// queries that the library's worker makes, noting when each starts and ends.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "live_http.h"
#include "platform/ui_contract.h"
#include "support/loaded_uilib.h"
#include "support/loopback_port.h"
#include "support/query_answers.h"
#include "support/scoped_env.h"
#include "support/temp_root.h"
#include "viewer/exports/viewer_closed_hook.h"

// What the stand-in answers; set before a dialog is shown, read only while it is.
struct LiveStubAnswers : QueryAnswers {
  bool bAnswerFiles = true;
  int32_t nInterval = 250;
};

class CLiveHarness {
 public:
  CLiveHarness();   // loads the library in live mode
  ~CLiveHarness();  // closes the windows still shown, then unloads
  CLiveHarness(const CLiveHarness&) = delete;
  CLiveHarness& operator=(const CLiveHarness&) = delete;

  bool Loaded() const { return m_lib.Loaded(); }
  // The fault-record server that the library asks itself (FaultRecordSet.ini below a KXROOT of
  // the harness's own): by default a port of 127.0.0.1 that refuses every connection.
  void PointServerAt(int nPort, int nTimeoutSeconds = 5);
  // Writes FaultRecordSet.ini with exactly this text.
  void WriteServerSettings(const std::string& strIni);
  void AddGroup(const std::string& strCode, const std::string& strDesc, int32_t nNumber);
  void AddAnalogue(const std::string& strName, float fMin, float fMax);

  // ShowDialog in the window; what it printed on standard output goes to strOutput. False when
  // it printed no address.
  bool Show(HWND hWnd, LiveAddress& address, const std::list<std::string>& firstFiles = {"a.cfg"},
            std::string* pOutput = nullptr);
  // CloseDialog for the window; what it printed.
  std::string Close(HWND hWnd);
  // The library's optional hook for its host, null when it offers none.
  PFN_SETVIEWERCLOSEDHOOK ViewerClosedHook() const {
    return m_lib.Export<PFN_SETVIEWERCLOSEDHOOK>(FRUI_SET_VIEWER_CLOSED_HOOK);
  }

  // Holds every query at its start until Open; a query held is reported to WaitForHeldQuery.
  void Hold();
  void Open();
  void WaitForHeldQuery();

  // What the queries saw: "+name" at a start, "-name" at an end, in order.
  std::vector<std::string> Events() const;
  size_t Queries() const;
  int MostAtOnce() const;

  LiveStubAnswers answers;
  FR_GROUP_TABLE table = {};

 private:
  static void GetFRFileByGroupCode(const char* groupCode, CPlugFaultRecord* pPlug);
  static void GetChannelInofByFileName(const char* fileName, const char* groupCode, CPlugFaultRecord* pPlug);
  static void GetFRFileDetail(const char* fileName, const char* groupCode, std::list<std::string> channelNames,
                              int32_t channelType, CPlugFaultRecord* pPlug);
  void Enter(const std::string& strName);
  void Leave(const std::string& strName);

  CScopedEnv m_live{"FRUI_LIVE", "1"};
  CScopedEnv m_port{"FRUI_LIVE_PORT", nullptr};
  CTempRoot m_root;
  CLoopbackPort m_refusing{false};
  std::set<HWND> m_shown;

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_bHeld = false;
  bool m_bQueryHeld = false;
  std::vector<std::string> m_events;
  int m_nAtOnce = 0;
  int m_nMostAtOnce = 0;
  CLoadedUiLib m_lib{FR_UILIB_PATH};  // last: unloaded before anything its threads may touch
};
