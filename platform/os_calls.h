// The system calls that file rotation and the named mutex depend on, routed through a table that
// tests can change so that a rename, a delete, an open or an allocation fails on demand.
#pragma once

typedef void (*FR_SYSCALL_PTR)();

// Replaces the call named pszName ("open", "rename", "unlink", "mkdir", "openat", "fallocate",
// "linkat", "unlinkat"); a null pNewFunc restores the system's own. The replacement has the
// signature of the FrOs function below that makes the call, which is the POSIX one except that
// "rename" must refuse to replace an existing target and "fallocate" sets errno. Answers 0, or -1
// for an unknown name.
// Change the table only while no other thread uses the platform layer.
int FrSetSystemCall(const char* pszName, FR_SYSCALL_PTR pNewFunc);
// The function now in place for pszName; null for an unknown name.
FR_SYSCALL_PTR FrGetSystemCall(const char* pszName);

// The calls through the table, as the platform layer makes them. Each answers as POSIX does:
// a descriptor or 0 on success, -1 with errno set on failure.
int FrOsOpen(const char* pszPath, int nFlags, int nMode);
int FrOsRename(const char* pszFrom, const char* pszTo);
int FrOsUnlink(const char* pszPath);
int FrOsMkdir(const char* pszPath, int nMode);
int FrOsOpenAt(int fdFolder, const char* pszPath, int nFlags, int nMode);
// Takes the file's blocks from nOffset for nLength bytes (posix_fallocate), but answers -1 with
// errno set on failure, as the other calls do.
int FrOsAllocate(int fd, long long nOffset, long long nLength);
int FrOsLinkAt(int fdFromFolder, const char* pszFrom, int fdToFolder, const char* pszTo);
int FrOsUnlinkAt(int fdFolder, const char* pszPath);
