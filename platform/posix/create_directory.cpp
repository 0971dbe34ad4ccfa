// CreateDirectoryA: one folder level (POSIX mkdir; the umask decides the mode).
#include <sys/stat.h>

#include "platform/win_api.h"

BOOL CreateDirectoryA(LPCSTR lpPathName, LPVOID /*lpSecurityAttributes*/) {
  if (lpPathName == nullptr || lpPathName[0] == '\0') return FALSE;
  return mkdir(lpPathName, 0777) == 0 ? TRUE : FALSE;
}
