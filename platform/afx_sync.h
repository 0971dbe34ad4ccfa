// The window framework's locks: the named mutex, system-wide for the processes of one user, its
// scoped lock, and the critical section that keeps the threads of one process apart.
#pragma once
#include "platform/win_types.h"

// A mutex named lpszName is shared by every process of the same user that opens that name, and
// serialises the threads of one process as well. When its holder dies, the next waiter gets it.
// Unlike the framework's, it is not recursive: a thread that holds it and waits again gets FALSE.
// A forked child shares it with its parent: it waits while a thread of the parent holds it.
class CMutex {
 public:
  explicit CMutex(BOOL bInitiallyOwn = FALSE, LPCSTR lpszName = nullptr, LPVOID lpsaAttribute = nullptr);
  ~CMutex();
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  // Waits at most dwTimeout milliseconds (INFINITE: no limit); TRUE when this thread now holds it.
  BOOL Lock(DWORD dwTimeout = INFINITE);
  // FALSE when the calling thread does not hold the mutex.
  BOOL Unlock();

  // The system mutex; null when it could not be created, and every Lock then fails at once.
  HANDLE m_hObject;
};

// Holds a CMutex for a scope; the destructor releases what Lock acquired.
class CSingleLock {
 public:
  explicit CSingleLock(CMutex* pObject, BOOL bInitialLock = FALSE);
  ~CSingleLock();
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;

  BOOL Lock(DWORD dwTimeout = INFINITE);
  BOOL Unlock();
  BOOL IsLocked() const { return m_bAcquired; }

 private:
  CMutex* m_pObject;
  BOOL m_bAcquired;
};

// A lock for the threads of one process. Unlike the framework's, it is not recursive. A child
// forked while another thread held it finds it free: that thread does not exist in the child.
class CCriticalSection {
 public:
  CCriticalSection();
  ~CCriticalSection();
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;

  // FALSE only when the lock could not be set up; the caller then goes on unguarded.
  BOOL Lock();
  BOOL Unlock();

 private:
  void* m_pState;
};
