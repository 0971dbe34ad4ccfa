// The request client's own reader of key=value settings files in the configuration folder.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads one settings file below $KXROOT/cfg. Every lookup opens, scans and closes the file;
// nothing is cached and no memory is allocated. One object must not be used by two threads
// at once; separate objects share nothing.
// One key of a lookup of several keys in one scan: its name and default in, its value out.
struct INI_KEY {
  const char* pszKey;
  const char* pszDefault;
  char szValue[1024];
  bool bFound;  // set by the lookup: a key line gave the value
};

class CIniFile {
 public:
  explicit CIniFile(const char* pszFileName);

  // The trimmed value of the first line "key=value" under the header [section], else a copy of
  // pszDefault. The pointer is valid until the next lookup on this object.
  const char* GetString(const char* pszSection, const char* pszKey, const char* pszDefault);

  // Looks up nKeys keys of one section in one scan of the file: each key gets the value that
  // GetString would give it, and a file that cannot be read says so once per key, as that many
  // lookups would.
  void GetStrings(const char* pszSection, INI_KEY* pKeys, size_t nKeys);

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
  bool ScanFile(const char* pszSection, INI_KEY* pKeys, size_t nKeys);

  char szPath[256];
  char szValue[1024];
};
