// The window framework's extension-module registration and its trace output.
#pragma once
#include "platform/win_types.h"

// Registration state of one extension module, kept by the module itself.
struct AFX_EXTENSION_MODULE {
  BOOL bInitialized;
  HMODULE hModule;
  HMODULE hResource;
};

// Registers the module instance hModule as an extension module. Answers FALSE, and leaves
// the state unregistered, for a null instance.
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);

// Deregisters the module: deletes the library records of this module (bAll: of every module).
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

// The framework's per-module library record, through which it finds a module's classes and
// resources. Created on the heap; the framework keeps it in its list of modules and deletes it
// when the module is deregistered.
class CDynLinkLibrary {
 public:
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
  virtual ~CDynLinkLibrary();
  CDynLinkLibrary(const CDynLinkLibrary&) = delete;
  CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;

  HMODULE m_hModule;
  HMODULE m_hResource;
  BOOL m_bSystem;
};

// Number of library records the framework holds for hModule (null: for every module).
int AfxDynLinkLibraryCount(HMODULE hModule);

// printf-like output to the debugger. Here: to standard error when the environment
// variable FR_AFX_TRACE is 1, otherwise nowhere.
void AfxTrace(LPCSTR lpszFormat, ...) __attribute__((format(printf, 1, 2)));

#define TRACE0(sz) AfxTrace("%s", sz)
