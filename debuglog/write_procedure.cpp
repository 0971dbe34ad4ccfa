// The steps every write shares (folder, lock, rotation, open, start banner) and the rotation.
#include <cstdio>
#include <cstring>

#include "debuglog/debug_log.h"
#include "platform/afx_file.h"
#include "platform/afx_sync.h"

namespace {

const char kStartBanner[] = "\n\n\n------- New log system start -------\n";
const UINT kAppendText = CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyNone |
                         CFile::typeText;
const UINT kAppendExisting = CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyNone | CFile::typeText;

// The backup name of number nNumber: the log path, a point and at least three digits.
void FormatBackupName(char* sBacFile, int nSize, const char* pszLogPath, int nNumber) {
  std::snprintf(sBacFile, static_cast<size_t>(nSize), "%s.%03d", pszLogPath, nNumber);
}

}  // namespace

// Steps 1 to 5 of the write procedure. The caller writes its body when this answers true and
// lets the file's text go out before lock unlocks. m_bFirstWrite is cleared whether or not the
// file opened.
bool CDebugLog::BeginWrite(CSingleLock& lock, CStdioFile& file, bool bDateLine) {
  lock.Lock(INFINITE);  // without the system mutex the message is still written
  bool bOpen = OpenIfNotFull(file);
  if (!bOpen) {
    EnsureDirectory(m_szLogDir);
    RotateIfFull();
    bOpen = file.Open(m_szLogPath, kAppendText) != FALSE;
  }
  if (m_bFirstWrite) {
    m_bFirstWrite = 0;
    file.WriteString(kStartBanner);
    if (bDateLine) {
      char strTime[16];
      FormatDate(strTime, sizeof(strTime));
      file.WriteString("Date: ");
      file.WriteString(strTime);
      file.WriteString("\n");
    }
  }
  return bOpen;
}

// The common case in one open: an existing log file below MaxFileSize is opened for appending.
// A file that is missing, full or cannot be opened so takes the full procedure (folder test,
// rotation, open with creation), which then decides alone; the outcome is the same either way.
bool CDebugLog::OpenIfNotFull(CStdioFile& file) {
  if (!file.Open(m_szLogPath, kAppendExisting)) return false;
  if (static_cast<DWORD>(file.GetLength()) < static_cast<DWORD>(m_nMaxFileSize)) return true;
  file.Close();
  return false;
}

// A full file that cannot be measured, or whose move aside fails, stays in place and takes the
// message: the log may then grow past MaxFileSize, but no message that could be written is lost.
int CDebugLog::RotateIfFull() {
  if (!PathExists(m_szLogPath)) return 0;
  CFile file;
  if (!file.Open(m_szLogPath, CFile::modeRead | CFile::shareDenyNone)) return 0;
  DWORD dwLength = static_cast<DWORD>(file.GetLength());
  file.Close();
  if (dwLength < static_cast<DWORD>(m_nMaxFileSize)) return 0;
  char sBacFile[sizeof(m_szLogPath) + 16];
  if (!FindFreeBackup(sBacFile, sizeof(sBacFile), m_nMaxFiles)) {
    DeleteBackups();
    // Number 000 when every delete worked; a backup that would not go keeps its number.
    int nCount = m_nMaxFiles > 1 ? m_nMaxFiles : 1;
    if (!FindFreeBackup(sBacFile, sizeof(sBacFile), nCount)) return 0;
  }
  return CFile::Rename(m_szLogPath, sBacFile) ? 1 : 0;
}

// The first backup name among the numbers below nCount that is not taken.
bool CDebugLog::FindFreeBackup(char* sBacFile, int nSize, int nCount) {
  for (int i = 0; i < nCount; ++i) {
    FormatBackupName(sBacFile, nSize, m_szLogPath, i);
    if (!PathExists(sBacFile)) return true;
  }
  return false;
}

void CDebugLog::DeleteBackups() {
  char sBacFile[sizeof(m_szLogPath) + 16];
  for (int i = 0; i < m_nMaxFiles; ++i) {
    FormatBackupName(sBacFile, sizeof(sBacFile), m_szLogPath, i);
    CFile::Remove(sBacFile);
  }
}
