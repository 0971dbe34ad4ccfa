// CDebugLog's construction and destruction.
#include "debuglog/debug_log.h"

#include <new>

#include "debuglog/bounded_text.h"
#include "platform/afx_sync.h"

CDebugLog::CDebugLog(const char* pszModule, const char* pszFileName)
    : m_pMutex(nullptr),
      m_bFirstWrite(1),
      // Used only after a successful read of the settings; set here so they are never indeterminate.
      m_nMaxFiles(512),
      m_nMaxFileSize(524288),
      m_bEnabled(0),
      m_nDebugLevel(0),
      m_bDataLog(0),
      m_nOnlyLogRTUNo(0),
      m_nDataLogType(0),
      m_nStatisticsCount(0) {
  CopyCut(m_szMutexName, sizeof(m_szMutexName), pszModule);
  AppendCut(m_szMutexName, sizeof(m_szMutexName), "_");
  AppendCut(m_szMutexName, sizeof(m_szMutexName), pszFileName);
  // A mutex that cannot be created still leaves an object whose Lock fails; writes go on unlocked
  // across processes, but the object's own lock still keeps its threads apart.
  m_pMutex = new (std::nothrow) CMutex(FALSE, m_szMutexName, nullptr);
  CopyCut(m_szModule, sizeof(m_szModule), pszModule);
  CopyCut(m_szFileName, sizeof(m_szFileName), pszFileName);
  std::memset(m_szLogDir, 0, sizeof(m_szLogDir));
  std::memset(m_szLogPath, 0, sizeof(m_szLogPath));
  m_bEnabled = LoadConfig();
}

CDebugLog::~CDebugLog() {
  if (m_pMutex != nullptr) {
    delete m_pMutex;
    m_pMutex = nullptr;
  }
}
