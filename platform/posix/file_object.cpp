// The framework's file objects CFile and CStdioFile on POSIX descriptors and C streams.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/afx_file.h"
#include "platform/os_calls.h"

namespace {

// The open(2) flags of the framework's open flags.
int PosixOpenFlags(UINT nOpenFlags) {
  int nFlags = O_CLOEXEC;
  if (nOpenFlags & CFile::modeReadWrite) {
    nFlags |= O_RDWR;
  } else if (nOpenFlags & CFile::modeWrite) {
    nFlags |= O_WRONLY;
  } else {
    nFlags |= O_RDONLY;
  }
  if (nOpenFlags & CFile::modeCreate) {
    nFlags |= O_CREAT;
    nFlags |= (nOpenFlags & CFile::modeNoTruncate) ? O_APPEND : O_TRUNC;
  }
  return nFlags;
}

// The fdopen mode that matches the descriptor's flags.
const char* StreamMode(UINT nOpenFlags) {
  bool bAppend = (nOpenFlags & CFile::modeCreate) && (nOpenFlags & CFile::modeNoTruncate);
  if (nOpenFlags & CFile::modeReadWrite) return bAppend ? "a+" : "r+";
  if (nOpenFlags & CFile::modeWrite) return bAppend ? "a" : "w";
  return "r";
}

}  // namespace

CFile::~CFile() { CFile::Close(); }

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags) {
  Close();
  if (lpszFileName == nullptr || lpszFileName[0] == '\0') return FALSE;
  m_hFile = FrOsOpen(lpszFileName, PosixOpenFlags(nOpenFlags), 0666);
  return m_hFile >= 0 ? TRUE : FALSE;
}

ULONGLONG CFile::GetLength() const {
  struct stat st;
  if (m_hFile < 0 || fstat(m_hFile, &st) != 0) return 0;
  return static_cast<ULONGLONG>(st.st_size);
}

void CFile::Close() {
  if (m_hFile >= 0) close(m_hFile);
  m_hFile = -1;
}

BOOL CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName) {
  if (lpszOldName == nullptr || lpszNewName == nullptr) return FALSE;
  return FrOsRename(lpszOldName, lpszNewName) == 0 ? TRUE : FALSE;
}

BOOL CFile::Remove(LPCSTR lpszFileName) {
  if (lpszFileName == nullptr) return FALSE;
  return FrOsUnlink(lpszFileName) == 0 ? TRUE : FALSE;
}

CStdioFile::~CStdioFile() { CStdioFile::Close(); }

BOOL CStdioFile::Open(LPCSTR lpszFileName, UINT nOpenFlags) {
  Close();
  if (!CFile::Open(lpszFileName, nOpenFlags)) return FALSE;
  m_pStream = fdopen(m_hFile, StreamMode(nOpenFlags));
  if (m_pStream == nullptr) {
    CFile::Close();
    return FALSE;
  }
  return TRUE;
}

void CStdioFile::Close() {
  if (m_pStream != nullptr) {
    fclose(m_pStream);  // closes the descriptor as well
    m_pStream = nullptr;
    m_hFile = -1;
  }
  CFile::Close();
}

void CStdioFile::WriteString(LPCSTR lpsz) {
  if (m_pStream != nullptr && lpsz != nullptr) fputs(lpsz, m_pStream);
}
