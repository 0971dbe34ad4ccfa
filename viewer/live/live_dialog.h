// One live dialog: what ShowDialog gave, its worker and its server.
#pragma once
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <string>

#include "viewer/live/live_api.h"
#include "viewer/live/live_server.h"
#include "viewer/live/live_worker.h"
#include "viewer/exports/ui_session.h"

struct LiveDialogData {
  const UI_PARAM* pParam = nullptr;
  FR_GROUP_TABLE* pGroupTable = nullptr;
  const std::list<std::string>* pFileNames = nullptr;
  const std::list<std::string>* pChartColors = nullptr;
  int32_t gridLineVisible = 0;
  const char* pszBkColor = nullptr;
  CPlugFaultRecord* pPlug = nullptr;
  std::map<std::string, std::string> units;  // shown by the page beside the channel names
};

class CLiveDialog {
 public:
  // Copies what it needs; the worker starts. fnClosedByPage runs on the server's thread once the
  // page's Close has been answered: it must not stop the dialog there, only have it stopped.
  CLiveDialog(const LiveDialogData& data, std::function<void(const CLiveDialog&)> fnClosedByPage);
  ~CLiveDialog();  // stops, as Stop does
  CLiveDialog(const CLiveDialog&) = delete;
  CLiveDialog& operator=(const CLiveDialog&) = delete;

  // Starts the server on 127.0.0.1:nPort (0: a free one) with a new secret; false with strError.
  bool Start(int nPort, std::string& strError);
  // Stops the server and the worker: a running query ends first; after it nothing calls the plug-in.
  void Stop();

  HWND Window() const { return m_dialog.hParentWnd; }
  std::string Address() const { return m_server.Address(); }
  size_t QueriesRun() const { return m_worker.CompletedJobs(); }

 private:
  UiSession m_dialog;
  CLiveWorker m_worker;
  CLiveApi m_api;
  std::function<void(const CLiveDialog&)> m_fnClosedByPage;
  CLiveServer m_server;
};
