// Finds the server's accepted sockets among the process's open files: the HTTP library keeps them
// to itself, and a client that sends a byte now and then would hold its handler without end.
#include "tools/uilib/live/live_connections.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

namespace {

// The file number an entry of /proc/self/fd names, or -1.
int FileNumber(const char* pszName) {
  char* pEnd = nullptr;
  const long nFd = std::strtol(pszName, &pEnd, 10);
  return pEnd != pszName && *pEnd == '\0' && nFd >= 0 ? static_cast<int>(nFd) : -1;
}

// A connected socket (the listening one has no peer) on 127.0.0.1:nPort.
bool IsConnectionTo(int fd, int nPort) {
  sockaddr_in own = {};
  socklen_t nLen = sizeof own;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&own), &nLen) != 0 || own.sin_family != AF_INET ||
      own.sin_addr.s_addr != htonl(INADDR_LOOPBACK) || ntohs(own.sin_port) != nPort) {
    return false;
  }
  sockaddr_in peer = {};
  nLen = sizeof peer;
  return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &nLen) == 0;
}

}  // namespace

void EndReadingOfConnections(int nPort) {
  DIR* pDir = opendir("/proc/self/fd");
  if (pDir == nullptr) return;
  const int nDirFd = dirfd(pDir);
  while (const dirent* pEntry = readdir(pDir)) {
    const int fd = FileNumber(pEntry->d_name);
    if (fd >= 0 && fd != nDirFd && IsConnectionTo(fd, nPort)) shutdown(fd, SHUT_RD);
  }
  closedir(pDir);
}
