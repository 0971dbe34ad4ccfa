// The framework's file objects CFile and CStdioFile on POSIX descriptors.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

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
  if (nOpenFlags & CFile::modeNoTruncate) {
    nFlags |= O_APPEND;
  } else if (nOpenFlags & CFile::modeCreate) {
    nFlags |= O_TRUNC;
  }
  if (nOpenFlags & CFile::modeCreate) nFlags |= O_CREAT;
  return nFlags;
}

}  // namespace

CFile::~CFile() { CFile::Close(); }

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags) {
  Close();  // virtual: a CStdioFile writes out the text of the file it had open first
  if (lpszFileName == nullptr || lpszFileName[0] == '\0') return FALSE;
  m_hFile = FrOsOpen(lpszFileName, PosixOpenFlags(nOpenFlags), 0666);
  if (m_hFile < 0) return FALSE;
  // A folder is no file: reading one would let rotation measure it and move it aside.
  struct stat st;
  if (fstat(m_hFile, &st) != 0 || S_ISDIR(st.st_mode)) {
    Close();
    return FALSE;
  }
  return TRUE;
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

void CStdioFile::Close() {
  Flush();
  CFile::Close();
}

void CStdioFile::WriteString(LPCSTR lpsz) {
  if (m_hFile < 0 || lpsz == nullptr) return;
  for (size_t nLength = std::strlen(lpsz); nLength > 0;) {
    if (m_nBuffered == sizeof(m_achBuffer)) Flush();
    size_t nTake = std::min(nLength, sizeof(m_achBuffer) - m_nBuffered);
    std::memcpy(m_achBuffer + m_nBuffered, lpsz, nTake);
    m_nBuffered += nTake;
    lpsz += nTake;
    nLength -= nTake;
  }
}

// Writes out the buffer; what the file refuses is dropped.
void CStdioFile::Flush() {
  size_t nDone = 0;
  while (m_hFile >= 0 && nDone < m_nBuffered) {
    ssize_t nWritten = write(m_hFile, m_achBuffer + nDone, m_nBuffered - nDone);
    if (nWritten < 0 && errno == EINTR) continue;
    if (nWritten <= 0) break;
    nDone += static_cast<size_t>(nWritten);
  }
  m_nBuffered = 0;
}
