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

// The framework's list of library records, in order of creation.
std::list<CDynLinkLibrary*>& LibraryList() {
  static std::list<CDynLinkLibrary*>* pList = new std::list<CDynLinkLibrary*>;
  return *pList;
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
    std::list<CDynLinkLibrary*>& libraries = LibraryList();
    for (auto it = libraries.begin(); it != libraries.end();) {
      if (bAll || (*it)->m_hModule == state.hModule) {
        doomed.push_back(*it);
        it = libraries.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (CDynLinkLibrary* pLibrary : doomed) delete pLibrary;
  state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(bSystem) {
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  LibraryList().push_back(this);
}

CDynLinkLibrary::~CDynLinkLibrary() {
  // Records are deleted only after they left the list (AfxTermExtensionModule); one deleted
  // directly is taken out here.
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  LibraryList().remove(this);
}

int AfxDynLinkLibraryCount(HMODULE hModule) {
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  int nCount = 0;
  for (const CDynLinkLibrary* pLibrary : LibraryList()) {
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
