// The framework's scoped lock CSingleLock over a CMutex.
#include "platform/afx_sync.h"

CSingleLock::CSingleLock(CMutex* pObject, BOOL bInitialLock) : m_pObject(pObject), m_bAcquired(FALSE) {
  if (bInitialLock) Lock(INFINITE);
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD dwTimeout) {
  // A repeated Lock does not take the mutex again, so a single Unlock releases it.
  if (m_bAcquired) return TRUE;
  if (m_pObject == nullptr) return FALSE;
  m_bAcquired = m_pObject->Lock(dwTimeout);
  return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
  if (!m_bAcquired) return TRUE;
  // Cleared before the release, so the destructor does not release again after an explicit Unlock.
  m_bAcquired = FALSE;
  return m_pObject->Unlock();
}
