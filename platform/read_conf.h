// The platform's configuration-file reader: keys of INI files with the Windows profile rules.
#pragma once
#include <cstddef>

// File rules, as the Windows profile functions have them: "[section]" headers and
// "key=value" lines, blanks and tabs around names and values ignored, section and key
// names compared without regard to case, lines beginning with ";" are comments, a value
// in matching single or double quotes loses the quotes. The first matching key wins;
// sections of the same name count as one. Every call reads the file afresh.
class CReadConf {
 public:
  CReadConf() = default;
  ~CReadConf() = default;

  // Copies the value under key in section of file into value, or pszDefault (null: the
  // empty text) when the file, the section or the key is missing. Writes at most N bytes,
  // terminator included; a longer value is cut. Answers the length of the whole value,
  // so an answer of N or more tells that it was cut.
  template <size_t N>
  size_t ReadString(const char* pszSection, const char* pszKey, char (&value)[N], const char* pszFile,
                    const char* pszDefault) {
    static_assert(N > 0, "the target must hold at least the terminator");
    return ReadStringTo(pszSection, pszKey, value, N, pszFile, pszDefault);
  }

  // The value under key read as a decimal integer: leading digits with an optional sign,
  // 0 when it starts with anything else, clamped to the 32-bit range. A missing or empty
  // value reads pszDefault the same way.
  long ReadLong(const char* pszSection, const char* pszKey, const char* pszFile, const char* pszDefault);

 private:
  size_t ReadStringTo(const char* pszSection, const char* pszKey, char* pszValue, size_t nSize, const char* pszFile,
                      const char* pszDefault);
};
