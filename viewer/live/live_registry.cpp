// Keeps the dialogs by window. A dialog is stopped outside the registry's lock, since stopping
// waits for a running query. The page's Close stops its dialog on a thread of its own (the
// server's thread cannot wait for itself), which CloseDialog and the library's unloading join.
#include "viewer/live/live_registry.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "viewer/live/live_host_hook.h"
#include "viewer/exports/ui_output.h"

namespace {

struct CRegistry {
  ~CRegistry() { JoinClosers(); }

  void JoinClosers() {
    std::vector<std::thread> finishing;
    {
      std::lock_guard<std::mutex> lock(mutex);
      finishing.swap(closers);
    }
    for (std::thread& closer : finishing) closer.join();
  }

  std::mutex mutex;
  std::map<HWND, std::unique_ptr<CLiveDialog>> dialogs;
  std::set<HWND> closedByPage;  // until the host's CloseDialog for the window
  std::vector<std::thread> closers;
};

CRegistry& Registry() {
  static CRegistry registry;
  return registry;
}

// The window's dialog, when it is pDialog (or any, for null).
std::unique_ptr<CLiveDialog> TakeDialog(HWND hWnd, const CLiveDialog* pDialog = nullptr) {
  CRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.dialogs.find(hWnd);
  if (it == registry.dialogs.end() || (pDialog != nullptr && it->second.get() != pDialog)) return nullptr;
  std::unique_ptr<CLiveDialog> pTaken = std::move(it->second);
  registry.dialogs.erase(it);
  if (pDialog != nullptr) registry.closedByPage.insert(hWnd);
  return pTaken;
}

unsigned long WindowValue(HWND hWnd) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hWnd)); }

void PrintClosed(HWND hWnd, const CLiveDialog& dialog) {
  std::fprintf(UiOutput(), "faultRecorduid: live viewer in window %#lx closed after %zu queries\n", WindowValue(hWnd),
               dialog.QueriesRun());
  std::fflush(UiOutput());
}

// The dialog may have been closed or replaced meanwhile: then there is nothing to do.
void CloseFromPage(HWND hWnd, const CLiveDialog* pDialog) {
  std::unique_ptr<CLiveDialog> pTaken = TakeDialog(hWnd, pDialog);
  if (!pTaken) return;
  pTaken->Stop();
  PrintClosed(hWnd, *pTaken);
  pTaken.reset();
  // A launch in the window while this one ended: the host's viewer there is open, no news to tell.
  CRegistry& registry = Registry();
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.closedByPage.count(hWnd) == 0) return;
  }
  TellHostViewerClosed(hWnd);
}

void ClosedByPage(const CLiveDialog& dialog) {
  CRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  try {
    registry.closers.emplace_back(CloseFromPage, dialog.Window(), &dialog);
  } catch (const std::exception& e) {  // no thread to be had: the dialog stays until CloseDialog
    std::fprintf(stderr, "faultRecorduid: the live viewer in window %#lx cannot close: %s\n",
                 WindowValue(dialog.Window()), e.what());
  }
}

}  // namespace

void ShowLiveDialog(const LiveDialogData& data, int nPort) {
  auto pDialog = std::make_unique<CLiveDialog>(data, &ClosedByPage);
  const HWND hWnd = pDialog->Window();
  if (std::unique_ptr<CLiveDialog> pEarlier = TakeDialog(hWnd)) {
    pEarlier->Stop();
    std::fprintf(UiOutput(), "faultRecorduid: live viewer in window %#lx replaced after %zu queries\n",
                 WindowValue(hWnd), pEarlier->QueriesRun());
  }
  std::string strError;
  if (!pDialog->Start(nPort, strError)) {
    std::fprintf(stderr, "faultRecorduid: the live viewer for window %#lx cannot start: %s\n", WindowValue(hWnd),
                 strError.c_str());
    return;
  }
  std::fprintf(UiOutput(), "faultRecorduid: live viewer at %s\n", pDialog->Address().c_str());
  std::fflush(UiOutput());
  CRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.closedByPage.erase(hWnd);
  registry.dialogs[hWnd] = std::move(pDialog);
}

bool CloseLiveDialog(HWND hParentWnd) {
  CRegistry& registry = Registry();
  std::unique_ptr<CLiveDialog> pDialog = TakeDialog(hParentWnd);
  if (!pDialog) {
    // Closed by its page: once its closer has ended, nothing calls the plug-in any more.
    registry.JoinClosers();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.closedByPage.erase(hParentWnd) == 0) return false;
    ForgetViewerClosed(hParentWnd);
    return true;
  }
  pDialog->Stop();
  PrintClosed(hParentWnd, *pDialog);
  return true;
}
