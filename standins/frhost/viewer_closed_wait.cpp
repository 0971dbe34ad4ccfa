// The hook is found by its export name among whatever is loaded (see loaded_export.h).
#include "standins/frhost/viewer_closed_wait.h"

#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "standins/frhost/loaded_export.h"
#include "viewer/exports/viewer_closed_hook.h"

namespace {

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
  const CLoadedExport found = FindLoadedExport(FRUI_SET_VIEWER_CLOSED_HOOK);
  if (found.pfnExport == nullptr) return false;
  m_hLibrary = found.hLibrary;
  m_pfnSetHook = found.pfnExport;
  reinterpret_cast<PFN_SETVIEWERCLOSEDHOOK>(m_pfnSetHook)(&OnViewerClosed, &m_fdClosed);
  return true;
}
