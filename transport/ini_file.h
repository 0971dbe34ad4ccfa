// The request client's own reader of key=value settings files in the configuration folder.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads one settings file below $KXROOT/cfg. Every lookup opens, scans and closes the file;
// nothing is cached and no memory is allocated. One object must not be used by two threads
// at once; separate objects share nothing.
class CIniFile {
 public:
  explicit CIniFile(const char* pszFileName);

  // The trimmed value of the first line "key=value" under the header [section], else a copy of
  // pszDefault. The pointer is valid until the next lookup on this object.
  const char* GetString(const char* pszSection, const char* pszKey, const char* pszDefault);

  // The text GetString gives, converted with strtoull in base 0.
  uint64_t GetUInt64(const char* pszSection, const char* pszKey, const char* pszDefault);

  // Forms szPath as $KXROOT/cfg/<file name>: empty when KXROOT is unset or empty or the path
  // does not fit. Returns 1 in every case.
  int GetCfgPath(const char* pszFileName);

  // Cuts blanks and carriage returns from both ends in place; returns the first kept
  // character, or null for a text of length 0.
  static char* TrimBlanks(char* pszText);

 private:
  const char* CopyValue(const char* pszText);

  char szPath[256];
  char szValue[1024];
};
