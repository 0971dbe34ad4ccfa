// The system calls that file rotation and the named mutex depend on, routed through a table that
// tests can change so that a rename, a delete or an open fails on demand.
#pragma once

typedef void (*FR_SYSCALL_PTR)();

// Replaces the call named pszName ("open", "rename", "unlink"); a null pNewFunc restores the
// system's own. The replacement has the POSIX signature of the call it replaces, except that
// "rename" must refuse to replace an existing target. Answers 0, or -1 for an unknown name.
// Change the table only while no other thread uses the platform layer.
int FrSetSystemCall(const char* pszName, FR_SYSCALL_PTR pNewFunc);
// The function now in place for pszName; null for an unknown name.
FR_SYSCALL_PTR FrGetSystemCall(const char* pszName);

// The calls through the table, as the platform layer makes them. Each answers as POSIX does:
// a descriptor or 0 on success, -1 with errno set on failure.
int FrOsOpen(const char* pszPath, int nFlags, int nMode);
int FrOsRename(const char* pszFrom, const char* pszTo);
int FrOsUnlink(const char* pszPath);
