// The window framework's file objects and directory search; failures are answered as values.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

typedef uint64_t ULONGLONG;

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareDenyNone = 0x0040,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };

  CFile() = default;
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // modeNoTruncate opens for appending (every write goes to the end), creating the file only with
  // modeCreate. Sharing is never restricted. FALSE when the file cannot be opened or is a folder.
  virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags);
  // Length in bytes; 0 when the file is not open or its length cannot be had.
  ULONGLONG GetLength() const;
  virtual void Close();
  BOOL IsOpen() const { return m_hFile >= 0; }

  // Fails when lpszNewName exists: an existing file is never replaced.
  static BOOL Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);
  // Deletes a file (not a folder).
  static BOOL Remove(LPCSTR lpszFileName);

 protected:
  int m_hFile = -1;
};

// A file written as text with the platform's own line ending ("\n" here). The text is buffered
// and goes to the file at Close, in one write as long as it fits the buffer's 8 KiB, so a log
// message reaches an appended file whole.
class CStdioFile : public CFile {
 public:
  CStdioFile() = default;
  ~CStdioFile() override;

  void Close() override;
  // Failures of the write itself are not reported; a closed file takes nothing.
  void WriteString(LPCSTR lpsz);
  // Writes out the buffered text now; Close then has nothing left to write.
  void Flush();

 private:
  char m_achBuffer[8192];
  size_t m_nBuffered = 0;
};

// Finds a file or folder of exactly the given name; the name is taken literally (no patterns).
class CFileFind {
 public:
  CFileFind() = default;
  ~CFileFind() = default;

  BOOL FindFile(LPCSTR pstrName = nullptr, DWORD dwUnused = 0);
  // Makes the found entry current; FALSE since there is never a further one.
  BOOL FindNextFile();
  void Close();
  BOOL IsDirectory() const;
  ULONGLONG GetLength() const;

 private:
  BOOL m_bFound = FALSE;
  BOOL m_bDirectory = FALSE;
  ULONGLONG m_nLength = 0;
};
