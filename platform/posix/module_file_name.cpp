// GetModuleFileNameA for the host executable (POSIX: the link /proc/self/exe).
#include <unistd.h>

#include <cstring>

#include "platform/win_api.h"

// Only the host executable is known here (hModule null); for another module it answers 0.
// A path longer than the buffer is cut to nSize - 1 characters and nSize is answered.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  if (hModule != nullptr || lpFilename == nullptr || nSize == 0) return 0;
  char szPath[4096];
  ssize_t nLength = readlink("/proc/self/exe", szPath, sizeof(szPath));
  if (nLength <= 0 || static_cast<size_t>(nLength) >= sizeof(szPath)) {
    lpFilename[0] = '\0';
    return 0;
  }
  DWORD nCopy = static_cast<DWORD>(nLength) < nSize ? static_cast<DWORD>(nLength) : nSize - 1;
  std::memcpy(lpFilename, szPath, nCopy);
  lpFilename[nCopy] = '\0';
  return static_cast<DWORD>(nLength) < nSize ? nCopy : nSize;
}
