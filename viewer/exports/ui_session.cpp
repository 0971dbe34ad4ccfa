// Keeps the dialog's state and takes in the answers of the update callbacks.
#include "viewer/exports/ui_session.h"

#include <utility>

#include "viewer/live/live_capture.h"

UiSession& TheSession() {
  static UiSession session;
  return session;
}

namespace {

// Where a callback's answer goes: the inbox of the live dialog's query under way on this thread,
// else the session's, the call counted in its report's *pnCalls and a foreign window noted.
CallbackInbox& InboxFor(HWND hParentWnd, int BrowseReport::*pnCalls) {
  if (CallbackInbox* pLive = CLiveCapture::Current()) return *pLive;
  UiSession& session = TheSession();
  if (hParentWnd != session.hParentWnd) ++session.report.nForeignWindowCalls;
  ++(session.report.*pnCalls);
  return session.inbox;
}

}  // namespace

void ReceiveFileList(std::list<std::string> fileNames, HWND hParentWnd) {
  CallbackInbox& inbox = InboxFor(hParentWnd, &BrowseReport::nFileListCalls);
  inbox.fileNames = std::move(fileNames);
  inbox.bFileList = true;
}

void ReceiveChannel(std::list<std::string> aiNames, std::list<std::string> diNames, const FR_CHANNEL_INFO& channelInfo,
                    HWND hParentWnd) {
  CallbackInbox& inbox = InboxFor(hParentWnd, &BrowseReport::nChannelCalls);
  inbox.aiNames = std::move(aiNames);
  inbox.diNames = std::move(diNames);
  inbox.channelInfo = channelInfo;
  inbox.bChannel = true;
}

void ReceiveChart(std::list<std::string> chartRows, int32_t nInterval, HWND hParentWnd) {
  CallbackInbox& inbox = InboxFor(hParentWnd, &BrowseReport::nChartCalls);
  inbox.chartRows = std::move(chartRows);
  inbox.nInterval = nInterval;
  inbox.bChart = true;
}
