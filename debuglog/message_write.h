// One message's hold on the log file: the named mutex and the file, given up in the order that
// keeps the message whole and the lock short.
#pragma once
#include "platform/afx_file.h"
#include "platform/afx_sync.h"

// The text goes out to the file while the lock is held; the descriptor is closed only after the
// lock is released, since the close changes nothing that another writer could see.
class CMessageWrite {
 public:
  explicit CMessageWrite(CMutex* pMutex) : m_lock(pMutex) {}
  ~CMessageWrite() {
    m_file.Flush();
    m_lock.Unlock();
  }
  CMessageWrite(const CMessageWrite&) = delete;
  CMessageWrite& operator=(const CMessageWrite&) = delete;

  CSingleLock m_lock;
  CStdioFile m_file;
};
