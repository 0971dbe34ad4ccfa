// The callback runs outside the lock, so that a host may register again from another thread
// meanwhile; a window closed before any registration waits for the first one.
#include "tools/uilib/live/live_host_hook.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct CHook {
  std::mutex mutex;
  PFN_VIEWERCLOSED pfnClosed = nullptr;
  void* pContext = nullptr;
  std::vector<HWND> untold;
};

CHook& Hook() {
  static CHook hook;
  return hook;
}

}  // namespace

void RegisterViewerClosedHook(PFN_VIEWERCLOSED pfnClosed, void* pContext) {
  CHook& hook = Hook();
  std::vector<HWND> untold;
  {
    std::lock_guard<std::mutex> lock(hook.mutex);
    hook.pfnClosed = pfnClosed;
    hook.pContext = pContext;
    if (pfnClosed != nullptr) untold.swap(hook.untold);
  }
  for (HWND hWnd : untold) pfnClosed(hWnd, pContext);
}

void TellHostViewerClosed(HWND hParentWnd) {
  CHook& hook = Hook();
  PFN_VIEWERCLOSED pfnClosed;
  void* pContext;
  {
    std::lock_guard<std::mutex> lock(hook.mutex);
    pfnClosed = hook.pfnClosed;
    pContext = hook.pContext;
    if (pfnClosed == nullptr) hook.untold.push_back(hParentWnd);
  }
  if (pfnClosed != nullptr) pfnClosed(hParentWnd, pContext);
}

void ForgetViewerClosed(HWND hParentWnd) {
  CHook& hook = Hook();
  std::lock_guard<std::mutex> lock(hook.mutex);
  hook.untold.erase(std::remove(hook.untold.begin(), hook.untold.end(), hParentWnd), hook.untold.end());
}
