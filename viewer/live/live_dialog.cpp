// Brings a live dialog's parts up in order and down in the reverse one.
#include "viewer/live/live_dialog.h"

#include "viewer/batch/browse_flow.h"
#include "viewer/live/http/live_secret.h"

namespace {

UiSession DialogOf(const LiveDialogData& data) {
  UiSession dialog;
  static const std::list<std::string> kNone;
  TakeDialogData(dialog, data.pParam, data.pGroupTable, data.pFileNames ? *data.pFileNames : kNone,
                 data.pChartColors ? *data.pChartColors : kNone, data.gridLineVisible, data.pszBkColor, data.pPlug);
  return dialog;
}

}  // namespace

CLiveDialog::CLiveDialog(const LiveDialogData& data, std::function<void(const CLiveDialog&)> fnClosedByPage)
    : m_dialog(DialogOf(data)),
      m_api(m_dialog, m_worker, data.units),
      m_fnClosedByPage(std::move(fnClosedByPage)),
      m_server(m_api, [this] {
        if (m_fnClosedByPage) m_fnClosedByPage(*this);
      }) {}

CLiveDialog::~CLiveDialog() { Stop(); }

bool CLiveDialog::Start(int nPort, std::string& strError) {
  std::string strSecret = MakeLiveSecret();
  if (strSecret.empty()) {
    strError = "the system's random source gave no secret";
    return false;
  }
  return m_server.Start(nPort, strSecret, strError);
}

void CLiveDialog::Stop() {
  // Waiting and later requests are refused ("closing") before the server stops taking new ones,
  // so that no request queued behind the running query can run once the close has begun; then
  // the running query ends, and every handler has written its answer.
  m_worker.BeginStop();
  m_server.BeginStop();
  m_worker.Stop();
  m_server.Join();
}
