// The plug-in loads the user-interface library by a name its settings give, so the host finds
// the hook by its export name among whatever is loaded, not by the library's file name.
#include "standins/frhost/viewer_closed_wait.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "viewer/exports/viewer_closed_hook.h"

namespace {

struct CFound {
  void* hLibrary = nullptr;
  void* pfnSetHook = nullptr;
};

int FindHook(dl_phdr_info* pInfo, size_t, void* pData) {
  if (pInfo->dlpi_name == nullptr || pInfo->dlpi_name[0] == '\0') return 0;
  void* hLibrary = dlopen(pInfo->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
  if (hLibrary == nullptr) return 0;
  if (void* pfnSetHook = dlsym(hLibrary, FRUI_SET_VIEWER_CLOSED_HOOK)) {
    *static_cast<CFound*>(pData) = {hLibrary, pfnSetHook};
    return 1;
  }
  dlclose(hLibrary);
  return 0;
}

// On a thread of the library: only the descriptor is touched.
void OnViewerClosed(HWND, void* pContext) {
  const uint64_t nOne = 1;
  ssize_t nIgnored = write(*static_cast<int*>(pContext), &nOne, sizeof nOne);
  (void)nIgnored;
}

}  // namespace

CViewerClosedWait::CViewerClosedWait() : m_fdClosed(eventfd(0, EFD_CLOEXEC)) {}

CViewerClosedWait::~CViewerClosedWait() {
  if (m_pfnSetHook != nullptr) reinterpret_cast<PFN_SETVIEWERCLOSEDHOOK>(m_pfnSetHook)(nullptr, nullptr);
  if (m_hLibrary != nullptr) dlclose(m_hLibrary);
  if (m_fdClosed >= 0) close(m_fdClosed);
}

bool CViewerClosedWait::Register() {
  if (m_fdClosed < 0 || m_pfnSetHook != nullptr) return m_pfnSetHook != nullptr;
  CFound found;
  dl_iterate_phdr(&FindHook, &found);
  if (found.pfnSetHook == nullptr) return false;
  m_hLibrary = found.hLibrary;
  m_pfnSetHook = found.pfnSetHook;
  reinterpret_cast<PFN_SETVIEWERCLOSEDHOOK>(m_pfnSetHook)(&OnViewerClosed, &m_fdClosed);
  return true;
}
