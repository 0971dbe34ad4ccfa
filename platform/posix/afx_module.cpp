// Extension-module registration and trace output of the window framework, for POSIX.
#include "platform/afx_module.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>

namespace {

std::mutex g_libraryMutex;

// The framework's list of library records, in order of creation. It exists only while it holds
// records, so a module unloaded after its deregistration leaves nothing behind.
std::list<CDynLinkLibrary*>* g_pLibraries = nullptr;

// Takes a record out of the list, if it is there. Called with g_libraryMutex held.
void UnlinkLibrary(CDynLinkLibrary* pLibrary) {
  if (g_pLibraries == nullptr) return;
  g_pLibraries->remove(pLibrary);
  if (g_pLibraries->empty()) {
    delete g_pLibraries;
    g_pLibraries = nullptr;
  }
}

}  // namespace

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule) {
  if (hModule == nullptr) {
    state = AFX_EXTENSION_MODULE{};
    return FALSE;
  }
  state.hModule = hModule;
  state.hResource = hModule;
  state.bInitialized = TRUE;
  return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll) {
  std::list<CDynLinkLibrary*> doomed;
  {
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    if (g_pLibraries != nullptr) {
      for (CDynLinkLibrary* pLibrary : *g_pLibraries) {
        if (bAll || pLibrary->m_hModule == state.hModule) doomed.push_back(pLibrary);
      }
    }
    for (CDynLinkLibrary* pLibrary : doomed) UnlinkLibrary(pLibrary);
  }
  for (CDynLinkLibrary* pLibrary : doomed) delete pLibrary;
  state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(bSystem) {
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  if (g_pLibraries == nullptr) g_pLibraries = new std::list<CDynLinkLibrary*>;
  g_pLibraries->push_back(this);
}

CDynLinkLibrary::~CDynLinkLibrary() {
  // A record deleted by its owner, not by the deregistration, leaves the list here.
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  UnlinkLibrary(this);
}

int AfxDynLinkLibraryCount(HMODULE hModule) {
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  int nCount = 0;
  if (g_pLibraries == nullptr) return 0;
  for (const CDynLinkLibrary* pLibrary : *g_pLibraries) {
    if (hModule == nullptr || pLibrary->m_hModule == hModule) ++nCount;
  }
  return nCount;
}

void AfxTrace(LPCSTR lpszFormat, ...) {
  const char* pszSetting = std::getenv("FR_AFX_TRACE");
  if (pszSetting == nullptr || std::strcmp(pszSetting, "1") != 0) return;
  va_list args;
  va_start(args, lpszFormat);
  std::vfprintf(stderr, lpszFormat, args);
  va_end(args);
}
