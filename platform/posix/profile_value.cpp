// FindProfileValue: the Windows profile-file rules, in one place for every INI reader of the layer.
#include "platform/posix/profile_value.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::string Trimmed(const std::string& strText) {
  size_t nFirst = strText.find_first_not_of(kProfileBlanks);
  if (nFirst == std::string::npos) return std::string();
  size_t nLast = strText.find_last_not_of(kProfileBlanks);
  return strText.substr(nFirst, nLast - nFirst + 1);
}

// ASCII only, so that the locale of the host cannot change which key is found.
bool SameName(const std::string& strName, const char* pszWanted) {
  size_t nLength = std::strlen(pszWanted);
  if (strName.size() != nLength) return false;
  for (size_t i = 0; i < nLength; ++i) {
    unsigned char a = static_cast<unsigned char>(strName[i]);
    unsigned char b = static_cast<unsigned char>(pszWanted[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

std::string Unquoted(const std::string& strValue) {
  if (strValue.size() >= 2 && (strValue.front() == '"' || strValue.front() == '\'') &&
      strValue.back() == strValue.front()) {
    return strValue.substr(1, strValue.size() - 2);
  }
  return strValue;
}

// One line without its line feed; false at the end. A last line without a line feed counts.
bool ReadLine(FILE* pFile, std::string* pLine) {
  pLine->clear();
  int ch;
  while ((ch = getc_unlocked(pFile)) != EOF && ch != '\n') pLine->push_back(static_cast<char>(ch));
  return ch != EOF || !pLine->empty();
}

}  // namespace

bool FindProfileValue(const char* pszFile, const char* pszSection, const char* pszKey, std::string* pValue) {
  if (pszFile == nullptr || pszSection == nullptr || pszKey == nullptr) return false;
  // "e": a process the host starts meanwhile must not inherit the descriptor.
  // Closed on every path, also when a long line runs out of memory.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(pszFile, "re"), &std::fclose);
  if (!file) return false;
  FILE* pFile = file.get();
  bool bFound = false;
  bool bInSection = false;
  bool bFirstLine = true;
  std::string strLine;
  while (!bFound && ReadLine(pFile, &strLine)) {
    if (bFirstLine && strLine.compare(0, 3, "\xEF\xBB\xBF") == 0) strLine.erase(0, 3);
    bFirstLine = false;
    std::string strText = Trimmed(strLine);
    if (strText.empty() || strText[0] == ';') continue;
    if (strText[0] == '[') {
      size_t nClose = strText.find(']');
      if (nClose != std::string::npos) {
        bInSection = SameName(Trimmed(strText.substr(1, nClose - 1)), pszSection);
      }
      continue;
    }
    size_t nEquals = strText.find('=');
    if (!bInSection || nEquals == std::string::npos) continue;
    if (!SameName(Trimmed(strText.substr(0, nEquals)), pszKey)) continue;
    *pValue = Unquoted(Trimmed(strText.substr(nEquals + 1)));
    bFound = true;
  }
  return bFound;
}
