// The replaceable table of system calls behind rotation and the named mutex (POSIX).
#include "platform/os_calls.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// Routes a fixed set of POSIX file calls through a table of function pointers, so that one can be
// replaced while the program runs. The small adapters give each call a plain, fixed signature
// (open and openat are variadic) and the -1 with errno way of failing. FrSetSystemCall and
// FrGetSystemCall find an entry by name, while the FrOs functions reach theirs by a constant index
// and call whatever pointer it holds at that moment. The pointers are atomic, so a replacement may
// be stored while other threads make calls.
int PosixOpen(const char* pszPath, int nFlags, int nMode) { return open(pszPath, nFlags, static_cast<mode_t>(nMode)); }

// rename(2) replaces its target; the framework's move never does.
int RenameNoReplace(const char* pszFrom, const char* pszTo) {
  if (renameat2(AT_FDCWD, pszFrom, AT_FDCWD, pszTo, RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors can mean that the flag is not supported; any other, such as EEXIST for a
  // taken target, goes to the caller with errno as it is.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without RENAME_NOREPLACE: test first, as the move is made under the log's lock.
  struct stat st;
  // lstat does not follow links, so a symbolic link that points nowhere still counts as a taken
  // target.
  if (lstat(pszTo, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(pszFrom, pszTo);
}

int PosixUnlink(const char* pszPath) { return unlink(pszPath); }

int PosixMkdir(const char* pszPath, int nMode) { return mkdir(pszPath, static_cast<mode_t>(nMode)); }

int PosixOpenAt(int fdFolder, const char* pszPath, int nFlags, int nMode) {
  return openat(fdFolder, pszPath, nFlags, static_cast<mode_t>(nMode));
}

// posix_fallocate answers the error number instead of setting errno.
int PosixAllocate(int fd, long long nOffset, long long nLength) {
  // A full disk comes back as the value ENOSPC and leaves here as -1 with errno set to ENOSPC,
  // like the other calls.
  int nError = posix_fallocate(fd, static_cast<off_t>(nOffset), static_cast<off_t>(nLength));
  if (nError == 0) return 0;
  errno = nError;
  return -1;
}

int PosixLinkAt(int fdFromFolder, const char* pszFrom, int fdToFolder, const char* pszTo) {
  return linkat(fdFromFolder, pszFrom, fdToFolder, pszTo, 0);
}

// With flags 0 this removes no folder; unlinkat would need AT_REMOVEDIR for that.
int PosixUnlinkAt(int fdFolder, const char* pszPath) { return unlinkat(fdFolder, pszPath, 0); }

// pCurrent is what gets called; pDefault keeps the built-in function so that a replacement can be
// undone.
struct FR_SYSCALL {
  const char* pszName;
  std::atomic<FR_SYSCALL_PTR> pCurrent;
  FR_SYSCALL_PTR pDefault;
};

FR_SYSCALL aSyscall[] = {
    {"open", {reinterpret_cast<FR_SYSCALL_PTR>(PosixOpen)}, reinterpret_cast<FR_SYSCALL_PTR>(PosixOpen)},
    {"rename", {reinterpret_cast<FR_SYSCALL_PTR>(RenameNoReplace)}, reinterpret_cast<FR_SYSCALL_PTR>(RenameNoReplace)},
    {"unlink", {reinterpret_cast<FR_SYSCALL_PTR>(PosixUnlink)}, reinterpret_cast<FR_SYSCALL_PTR>(PosixUnlink)},
    {"mkdir", {reinterpret_cast<FR_SYSCALL_PTR>(PosixMkdir)}, reinterpret_cast<FR_SYSCALL_PTR>(PosixMkdir)},
    {"openat", {reinterpret_cast<FR_SYSCALL_PTR>(PosixOpenAt)}, reinterpret_cast<FR_SYSCALL_PTR>(PosixOpenAt)},
    {"fallocate", {reinterpret_cast<FR_SYSCALL_PTR>(PosixAllocate)}, reinterpret_cast<FR_SYSCALL_PTR>(PosixAllocate)},
    {"linkat", {reinterpret_cast<FR_SYSCALL_PTR>(PosixLinkAt)}, reinterpret_cast<FR_SYSCALL_PTR>(PosixLinkAt)},
    {"unlinkat", {reinterpret_cast<FR_SYSCALL_PTR>(PosixUnlinkAt)}, reinterpret_cast<FR_SYSCALL_PTR>(PosixUnlinkAt)},
};
// Indices into aSyscall, in the order of its rows. A row added before "mkdir" without its
// enumerator here would make FrOsMkdir call another function through the wrong type.
enum {
  SYSCALL_OPEN,
  SYSCALL_RENAME,
  SYSCALL_UNLINK,
  SYSCALL_MKDIR,
  SYSCALL_OPENAT,
  SYSCALL_FALLOCATE,
  SYSCALL_LINKAT,
  SYSCALL_UNLINKAT
};

FR_SYSCALL* FindSystemCall(const char* pszName) {
  if (pszName == nullptr) return nullptr;
  for (FR_SYSCALL& call : aSyscall) {
    if (std::strcmp(call.pszName, pszName) == 0) return &call;
  }
  return nullptr;
}

// FN must be the exact type of the stored function, as the table has erased it and the compiler
// cannot check the cast.
template <typename FN>
FN Current(int nIndex) {
  return reinterpret_cast<FN>(aSyscall[nIndex].pCurrent.load(std::memory_order_acquire));
}

}  // namespace

int FrSetSystemCall(const char* pszName, FR_SYSCALL_PTR pNewFunc) {
  FR_SYSCALL* pCall = FindSystemCall(pszName);
  if (pCall == nullptr) return -1;
  // A null pointer puts the default back. The release pairs with the acquire in Current, so a
  // thread that sees the new pointer also sees what was written before it was stored.
  pCall->pCurrent.store(pNewFunc != nullptr ? pNewFunc : pCall->pDefault, std::memory_order_release);
  return 0;
}

FR_SYSCALL_PTR FrGetSystemCall(const char* pszName) {
  FR_SYSCALL* pCall = FindSystemCall(pszName);
  return pCall != nullptr ? pCall->pCurrent.load(std::memory_order_acquire) : nullptr;
}

int FrOsOpen(const char* pszPath, int nFlags, int nMode) {
  return Current<int (*)(const char*, int, int)>(SYSCALL_OPEN)(pszPath, nFlags, nMode);
}

int FrOsRename(const char* pszFrom, const char* pszTo) {
  return Current<int (*)(const char*, const char*)>(SYSCALL_RENAME)(pszFrom, pszTo);
}

int FrOsUnlink(const char* pszPath) { return Current<int (*)(const char*)>(SYSCALL_UNLINK)(pszPath); }

int FrOsMkdir(const char* pszPath, int nMode) {
  return Current<int (*)(const char*, int)>(SYSCALL_MKDIR)(pszPath, nMode);
}

int FrOsOpenAt(int fdFolder, const char* pszPath, int nFlags, int nMode) {
  return Current<int (*)(int, const char*, int, int)>(SYSCALL_OPENAT)(fdFolder, pszPath, nFlags, nMode);
}

int FrOsAllocate(int fd, long long nOffset, long long nLength) {
  // A replacement for "fallocate" must take long long for offset and length, not off_t, to match
  // this cast.
  return Current<int (*)(int, long long, long long)>(SYSCALL_FALLOCATE)(fd, nOffset, nLength);
}

int FrOsLinkAt(int fdFromFolder, const char* pszFrom, int fdToFolder, const char* pszTo) {
  return Current<int (*)(int, const char*, int, const char*)>(SYSCALL_LINKAT)(fdFromFolder, pszFrom, fdToFolder, pszTo);
}

int FrOsUnlinkAt(int fdFolder, const char* pszPath) {
  return Current<int (*)(int, const char*)>(SYSCALL_UNLINKAT)(fdFolder, pszPath);
}
