// The callback runs outside the lock, so that a host may register again from another thread
// meanwhile; a window closed before any registration waits for the first one. A registration
// waits for the calls under way, so that the host may free what its former callback used.
#include "viewer/live/live_host_hook.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

struct CHook {
  std::mutex mutex;
  PFN_VIEWERCLOSED pfnClosed = nullptr;
  void* pContext = nullptr;
  std::vector<HWND> untold;
  int nCalling = 0;
  std::condition_variable called;
};

void Call(CHook& hook, PFN_VIEWERCLOSED pfnClosed, void* pContext, HWND hWnd) {
  pfnClosed(hWnd, pContext);
  std::lock_guard<std::mutex> lock(hook.mutex);
  if (--hook.nCalling == 0) hook.called.notify_all();
}

CHook& Hook() {
  static CHook hook;
  return hook;
}

}  // namespace

void RegisterViewerClosedHook(PFN_VIEWERCLOSED pfnClosed, void* pContext) {
  CHook& hook = Hook();
  std::vector<HWND> untold;
  {
    std::unique_lock<std::mutex> lock(hook.mutex);
    hook.pfnClosed = pfnClosed;
    hook.pContext = pContext;
    hook.called.wait(lock, [&] { return hook.nCalling == 0; });
    if (pfnClosed != nullptr) untold.swap(hook.untold);
    hook.nCalling += static_cast<int>(untold.size());
  }
  for (HWND hWnd : untold) Call(hook, pfnClosed, pContext, hWnd);
}

void TellHostViewerClosed(HWND hParentWnd) {
  CHook& hook = Hook();
  PFN_VIEWERCLOSED pfnClosed;
  void* pContext;
  {
    std::lock_guard<std::mutex> lock(hook.mutex);
    pfnClosed = hook.pfnClosed;
    pContext = hook.pContext;
    if (pfnClosed == nullptr) {
      hook.untold.push_back(hParentWnd);
    } else {
      ++hook.nCalling;
    }
  }
  if (pfnClosed != nullptr) Call(hook, pfnClosed, pContext, hParentWnd);
}

void ForgetViewerClosed(HWND hParentWnd) {
  CHook& hook = Hook();
  std::lock_guard<std::mutex> lock(hook.mutex);
  hook.untold.erase(std::remove(hook.untold.begin(), hook.untold.end(), hParentWnd), hook.untold.end());
}
