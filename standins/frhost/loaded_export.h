// An export of whatever library is loaded: the plug-in loads the user-interface library by a name
// its settings give, so the host finds that library's optional exports by name, not by file.
#pragma once

struct CLoadedExport {
  void* hLibrary = nullptr;  // held open (dlopen) until the caller closes it; null when not found
  void* pfnExport = nullptr;
};

// The first loaded library that exports pszName, with a handle of its own on it.
CLoadedExport FindLoadedExport(const char* pszName);
