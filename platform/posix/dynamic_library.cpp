// LoadLibraryA, GetProcAddress and FreeLibrary on dlopen: generic POSIX code, plus the glibc
// calls that tell which object defines a symbol.
#include <dlfcn.h>
#ifdef __GLIBC__
#include <link.h>
#endif
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/posix/last_error.h"
#include "platform/win_api.h"

namespace {

// The folder of the shared object or executable that holds pCode, with a trailing "/";
// empty when it cannot be told.
std::string FolderOfModuleAt(const void* pCode) {
  Dl_info info = {};
  if (dladdr(pCode, &info) == 0 || info.dli_fname == nullptr) return std::string();
  const char* pszSlash = std::strrchr(info.dli_fname, '/');
  if (pszSlash == nullptr) return std::string();
  return std::string(info.dli_fname, pszSlash + 1);
}

bool IsFile(const std::string& strPath) {
  struct stat st = {};
  return stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Windows' answer to a failed load: 126 when the module or one it needs is missing,
// 193 when a file was found but is not a library this process can load.
DWORD LoadErrorCode(const char* pszDlError) {
  if (pszDlError != nullptr && std::strstr(pszDlError, "No such file") != nullptr) {
    return FR_ERROR_MOD_NOT_FOUND;
  }
  return FR_ERROR_BAD_EXE_FORMAT;
}

HMODULE OpenLibrary(const char* pszPath) {
  void* pHandle = dlopen(pszPath, RTLD_NOW | RTLD_LOCAL);
  if (pHandle == nullptr) {
    FrSetLastError(LoadErrorCode(dlerror()));
    return nullptr;
  }
  return static_cast<HMODULE>(pHandle);
}

// True when pSymbol lies in the object hModule names itself. dlsym also searches the objects a
// library depends on, where Windows answers only the library's own exports.
bool IsOwnSymbol(HMODULE hModule, void* pSymbol) {
#ifdef __GLIBC__
  struct link_map* pModuleMap = nullptr;
  struct link_map* pSymbolMap = nullptr;
  Dl_info info = {};
  if (dlinfo(hModule, RTLD_DI_LINKMAP, &pModuleMap) != 0) return false;
  if (dladdr1(pSymbol, &info, reinterpret_cast<void**>(&pSymbolMap), RTLD_DL_LINKMAP) == 0) {
    return false;
  }
  return pSymbolMap == pModuleMap;
#else
  (void)hModule;
  (void)pSymbol;
  return true;
#endif
}

}  // namespace

// A bare name is looked for first in the folder of the calling module, then through the
// system's library search; a name with a "/" is taken as a path.
__attribute__((noinline)) HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
  if (lpLibFileName == nullptr || *lpLibFileName == '\0') {
    FrSetLastError(FR_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (std::strchr(lpLibFileName, '/') == nullptr) {
    std::string strBeside = FolderOfModuleAt(__builtin_return_address(0)) + lpLibFileName;
    if (strBeside.size() > std::strlen(lpLibFileName) && IsFile(strBeside)) {
      return OpenLibrary(strBeside.c_str());
    }
  }
  return OpenLibrary(lpLibFileName);
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (hModule == nullptr || lpProcName == nullptr) {
    FrSetLastError(hModule == nullptr ? FR_ERROR_INVALID_HANDLE : FR_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  dlerror();
  void* pSymbol = dlsym(hModule, lpProcName);
  if (pSymbol == nullptr || !IsOwnSymbol(hModule, pSymbol)) {
    FrSetLastError(FR_ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(pSymbol);
}

BOOL FreeLibrary(HMODULE hLibModule) {
  if (hLibModule == nullptr || dlclose(hLibModule) != 0) {
    FrSetLastError(FR_ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
