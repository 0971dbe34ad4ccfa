// Keeps the dialogs by window. A dialog is stopped outside the registry's lock, since stopping
// waits for a running query.
#include "tools/uilib/live/live_registry.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Holds the started live dialogs by window handle, at most one for each window. ShowLiveDialog and
// CloseLiveDialog both remove a dialog through TakeDialog, which passes its ownership out under
// the lock, and stop it afterwards. A new dialog enters the map only once its Start has succeeded.
struct CRegistry {
  std::mutex mutex;
  std::map<HWND, std::unique_ptr<CLiveDialog>> dialogs;
};

CRegistry& Registry() {
  static CRegistry registry;
  return registry;
}

// Null when the window has no dialog. When two threads close the same window, just one of them
// gets the dialog to stop.
std::unique_ptr<CLiveDialog> TakeDialog(HWND hWnd) {
  CRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.dialogs.find(hWnd);
  if (it == registry.dialogs.end()) return nullptr;
  std::unique_ptr<CLiveDialog> pDialog = std::move(it->second);
  registry.dialogs.erase(it);
  return pDialog;
}

unsigned long WindowValue(HWND hWnd) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hWnd)); }

}  // namespace

void ShowLiveDialog(const LiveDialogData& data, int nPort) {
  auto pDialog = std::make_unique<CLiveDialog>(data);
  const HWND hWnd = pDialog->Window();
  // The earlier dialog is stopped and destroyed before Start below; if that Start fails, the
  // window is left without a dialog.
  if (std::unique_ptr<CLiveDialog> pEarlier = TakeDialog(hWnd)) {
    pEarlier->Stop();
    std::printf("faultRecorduid: live viewer in window %#lx replaced after %zu queries\n", WindowValue(hWnd),
                pEarlier->QueriesRun());
  }
  std::string strError;
  if (!pDialog->Start(nPort, strError)) {
    std::fprintf(stderr, "faultRecorduid: the live viewer for window %#lx cannot start: %s\n", WindowValue(hWnd),
                 strError.c_str());
    return;
  }
  std::printf("faultRecorduid: live viewer at %s\n", pDialog->Address().c_str());
  // Stdout into a pipe or file is normally fully buffered, so the address could otherwise stay
  // unseen while the viewer runs.
  std::fflush(stdout);
  CRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.dialogs[hWnd] = std::move(pDialog);
}

bool CloseLiveDialog(HWND hParentWnd) {
  std::unique_ptr<CLiveDialog> pDialog = TakeDialog(hParentWnd);
  if (!pDialog) return false;
  pDialog->Stop();
  std::printf("faultRecorduid: live viewer in window %#lx closed after %zu queries\n", WindowValue(hParentWnd),
              pDialog->QueriesRun());
  std::fflush(stdout);
  return true;
}
