// The framework's directory search CFileFind, for one literal name (POSIX).
#include <sys/stat.h>

#include "platform/afx_file.h"

BOOL CFileFind::FindFile(LPCSTR pstrName, DWORD /*dwUnused*/) {
  Close();
  struct stat st;
  // The entry itself, as a directory search lists it: a symbolic link counts even when dangling.
  if (pstrName == nullptr || pstrName[0] == '\0' || lstat(pstrName, &st) != 0) return FALSE;
  m_bFound = TRUE;
  m_bDirectory = S_ISDIR(st.st_mode) ? TRUE : FALSE;
  m_nLength = static_cast<ULONGLONG>(st.st_size);
  return TRUE;
}

BOOL CFileFind::FindNextFile() { return FALSE; }

void CFileFind::Close() {
  m_bFound = FALSE;
  m_bDirectory = FALSE;
  m_nLength = 0;
}

BOOL CFileFind::IsDirectory() const { return m_bFound && m_bDirectory; }

ULONGLONG CFileFind::GetLength() const { return m_bFound ? m_nLength : 0; }
