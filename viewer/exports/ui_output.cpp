// The stream is opened on a copy of the descriptor, so that closing it never closes the host's.
#include "viewer/exports/ui_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

std::FILE* OpenNamedOutput() {
  const char* pszFd = std::getenv("FRUI_OUTPUT_FD");
  if (pszFd == nullptr || *pszFd < '0' || *pszFd > '9') return nullptr;
  char* pEnd = nullptr;
  errno = 0;
  const long nFd = std::strtol(pszFd, &pEnd, 10);
  if (errno != 0 || *pEnd != '\0' || nFd > 1 << 20 || fcntl(static_cast<int>(nFd), F_GETFD) < 0) return nullptr;
  const int nCopy = fcntl(static_cast<int>(nFd), F_DUPFD_CLOEXEC, 3);
  if (nCopy < 0) return nullptr;
  std::FILE* pOut = fdopen(nCopy, "w");
  if (pOut == nullptr) {
    close(nCopy);
    return nullptr;
  }
  setvbuf(pOut, nullptr, _IOLBF, 0);  // a prompt or an address must not wait in a buffer
  return pOut;
}

}  // namespace

std::FILE* UiOutput() {
  static std::FILE* const pOut = [] {
    std::FILE* pNamed = OpenNamedOutput();
    return pNamed != nullptr ? pNamed : stdout;
  }();
  return pOut;
}
