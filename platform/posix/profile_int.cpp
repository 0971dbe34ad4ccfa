// GetPrivateProfileIntA: one integer key of an INI file, read as the Windows call reads it.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win_api.h"

namespace {

std::string Trimmed(const std::string& str) {
  const char* kBlank = " \t\r\n";
  size_t nBegin = str.find_first_not_of(kBlank);
  if (nBegin == std::string::npos) return std::string();
  size_t nEnd = str.find_last_not_of(kBlank);
  return str.substr(nBegin, nEnd - nBegin + 1);
}

bool SameNameIgnoringCase(const std::string& str, const char* psz) {
  size_t nLength = std::strlen(psz);
  if (str.size() != nLength) return false;
  for (size_t i = 0; i < nLength; ++i) {
    unsigned char a = static_cast<unsigned char>(str[i]);
    unsigned char b = static_cast<unsigned char>(psz[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// A value in matching quotes stands without them.
std::string Unquoted(const std::string& str) {
  if (str.size() >= 2 && (str[0] == '"' || str[0] == '\'') && str.back() == str[0]) {
    return str.substr(1, str.size() - 2);
  }
  return str;
}

// One line of the file; false at the end. Any length, with or without a final line feed.
bool ReadLine(FILE* pFile, std::string* pLine) {
  pLine->clear();
  int ch;
  while ((ch = getc_unlocked(pFile)) != EOF && ch != '\n') *pLine += static_cast<char>(ch);
  return ch != EOF || !pLine->empty();
}

// The value of the first key of that name in a section of that name; false when there is none.
bool FindValue(FILE* pFile, LPCSTR lpAppName, LPCSTR lpKeyName, std::string* pValue) {
  std::string strLine;
  bool bInSection = false;
  bool bFirstLine = true;
  while (ReadLine(pFile, &strLine)) {
    if (bFirstLine && strLine.compare(0, 3, "\xEF\xBB\xBF") == 0) strLine.erase(0, 3);
    bFirstLine = false;
    std::string strTrimmed = Trimmed(strLine);
    if (!strTrimmed.empty() && strTrimmed[0] == '[') {
      // A header without its closing bracket names no section and leaves the current one.
      size_t nClose = strTrimmed.find(']');
      if (nClose != std::string::npos) {
        bInSection = SameNameIgnoringCase(Trimmed(strTrimmed.substr(1, nClose - 1)), lpAppName);
      }
      continue;
    }
    size_t nEquals = strTrimmed.find('=');
    if (!bInSection || nEquals == std::string::npos) continue;
    if (SameNameIgnoringCase(Trimmed(strTrimmed.substr(0, nEquals)), lpKeyName)) {
      *pValue = Unquoted(Trimmed(strTrimmed.substr(nEquals + 1)));
      return true;
    }
  }
  return false;
}

// The leading decimal digits with an optional sign, wrapping as the Windows conversion does;
// no digits at all give 0.
UINT LeadingNumber(const std::string& strValue) {
  size_t i = 0;
  bool bNegative = false;
  if (i < strValue.size() && (strValue[i] == '+' || strValue[i] == '-')) bNegative = strValue[i++] == '-';
  UINT nValue = 0;
  for (; i < strValue.size() && strValue[i] >= '0' && strValue[i] <= '9'; ++i) {
    nValue = nValue * 10u + static_cast<UINT>(strValue[i] - '0');
  }
  return bNegative ? 0u - nValue : nValue;
}

}  // namespace

// An empty value counts as missing and gives nDefault, as the Windows call does.
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, int nDefault, LPCSTR lpFileName) {
  UINT nResult = static_cast<UINT>(nDefault);
  if (lpAppName == nullptr || lpKeyName == nullptr || lpFileName == nullptr) return nResult;
  FILE* pFile = std::fopen(lpFileName, "re");
  if (pFile == nullptr) return nResult;
  std::string strValue;
  if (FindValue(pFile, lpAppName, lpKeyName, &strValue) && !strValue.empty()) {
    nResult = LeadingNumber(strValue);
  }
  std::fclose(pFile);
  return nResult;
}
