// Runs a program with a small file system of its own: a tmpfs of SIZE bytes on FOLDER, in a mount
// namespace that only this process and the program see, so nothing is left mounted when it ends.
// Root mounts it as such; any other user (or a root without the right to mount) does so in a user
// namespace of its own, mapped to the same user and group, as the kernel allows without privilege.
// A file "taken" of TAKEN bytes is written first: removing it gives space back while the program runs.
//
//   fr_small_disk SIZE TAKEN FOLDER PROGRAM [ARG...]
//
// The program is started by exec, so it keeps this process's id; the test reaches its file system
// at /proc/ID/root/FOLDER.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Refuse(const std::string& strWhat) {
  std::fprintf(stderr, "fr_small_disk: %s: %s\n", strWhat.c_str(), std::strerror(errno));
  return 125;
}

bool WriteFile(const char* pszPath, const std::string& strText) {
  const int fd = open(pszPath, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool bWritten = write(fd, strText.data(), strText.size()) == static_cast<ssize_t>(strText.size());
  return close(fd) == 0 && bWritten;
}

// A mount namespace of its own; in a user namespace mapped to this user when mounting needs one.
bool OwnMountNamespace(std::string& strFailed) {
  if (unshare(CLONE_NEWNS) == 0) return true;
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    strFailed = "no mount namespace of its own (the system allows neither mounting nor user namespaces)";
    return false;
  }
  // Without setgroups denied, an unprivileged process may not map its group.
  if (!WriteFile("/proc/self/setgroups", "deny") ||
      !WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
      !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
    strFailed = "cannot map its user into the user namespace";
    return false;
  }
  return true;
}

bool WriteTaken(const std::string& strFolder, long long nBytes) {
  const int fd = open((strFolder + "/taken").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::vector<char> block(4096, 't');
  bool bWritten = true;
  for (long long nLeft = nBytes; nLeft > 0 && bWritten;) {
    const size_t nPart = static_cast<size_t>(std::min<long long>(nLeft, static_cast<long long>(block.size())));
    bWritten = write(fd, block.data(), nPart) == static_cast<ssize_t>(nPart);
    nLeft -= static_cast<long long>(nPart);
  }
  return close(fd) == 0 && bWritten;
}

bool ParseBytes(const char* pszText, long long& nBytes) {
  char* pEnd = nullptr;
  errno = 0;
  nBytes = std::strtoll(pszText, &pEnd, 10);
  return errno == 0 && pEnd != pszText && *pEnd == '\0' && nBytes >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  long long nSize = 0, nTaken = 0;
  if (argc < 5 || !ParseBytes(argv[1], nSize) || nSize == 0 || !ParseBytes(argv[2], nTaken)) {
    std::fprintf(stderr, "usage: %s SIZE TAKEN FOLDER PROGRAM [ARG...]\n", argv[0]);
    return 2;
  }
  const std::string strFolder = argv[3];
  std::string strFailed;
  if (!OwnMountNamespace(strFailed)) return Refuse(strFailed);
  // Mounts made here must not reach the namespace this one was copied from.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Refuse("cannot make its mounts private");
  const std::string strOptions = "size=" + std::to_string(nSize) + ",mode=0700";
  if (mount("tmpfs", strFolder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, strOptions.c_str()) != 0) {
    return Refuse("cannot mount a tmpfs on " + strFolder);
  }
  if (nTaken > 0 && !WriteTaken(strFolder, nTaken)) return Refuse("cannot take " + std::to_string(nTaken) + " bytes");
  execv(argv[4], argv + 4);
  return Refuse(std::string("cannot start ") + argv[4]);
}
