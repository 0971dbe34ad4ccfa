// Keeps the dialog's state and takes in the answers of the update callbacks.
#include "viewer/exports/ui_session.h"

#include <utility>

#include "viewer/live/live_capture.h"

namespace {

// Counts a callback that names another window than the dialog's.
void CheckWindow(UiSession& session, HWND hParentWnd) {
  if (hParentWnd != session.hParentWnd) ++session.report.nForeignWindowCalls;
}

}  // namespace

UiSession& TheSession() {
  static UiSession session;
  return session;
}

void ReceiveFileList(std::list<std::string> fileNames, HWND hParentWnd) {
  if (CallbackInbox* pLive = CLiveCapture::Current()) {
    pLive->fileNames = std::move(fileNames);
    pLive->bFileList = true;
    return;
  }
  UiSession& session = TheSession();
  CheckWindow(session, hParentWnd);
  ++session.report.nFileListCalls;
  session.inbox.fileNames = std::move(fileNames);
  session.inbox.bFileList = true;
}

void ReceiveChannel(std::list<std::string> aiNames, std::list<std::string> diNames, const FR_CHANNEL_INFO& channelInfo,
                    HWND hParentWnd) {
  if (CallbackInbox* pLive = CLiveCapture::Current()) {
    pLive->aiNames = std::move(aiNames);
    pLive->diNames = std::move(diNames);
    pLive->channelInfo = channelInfo;
    pLive->bChannel = true;
    return;
  }
  UiSession& session = TheSession();
  CheckWindow(session, hParentWnd);
  ++session.report.nChannelCalls;
  session.inbox.aiNames = std::move(aiNames);
  session.inbox.diNames = std::move(diNames);
  session.inbox.channelInfo = channelInfo;
  session.inbox.bChannel = true;
}

void ReceiveChart(std::list<std::string> chartRows, int32_t nInterval, HWND hParentWnd) {
  if (CallbackInbox* pLive = CLiveCapture::Current()) {
    pLive->chartRows = std::move(chartRows);
    pLive->nInterval = nInterval;
    pLive->bChart = true;
    return;
  }
  UiSession& session = TheSession();
  CheckWindow(session, hParentWnd);
  ++session.report.nChartCalls;
  session.inbox.chartRows = std::move(chartRows);
  session.inbox.nInterval = nInterval;
  session.inbox.bChart = true;
}
