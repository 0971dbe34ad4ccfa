// CReadConf: INI lookups that follow the Windows profile rules, read afresh at every call.
#include "platform/read_conf.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const char kBlanks[] = " \t\r\v\f";

// The text without leading and trailing blanks.
std::string TrimBlanks(const std::string& strText) {
  size_t nFirst = strText.find_first_not_of(kBlanks);
  if (nFirst == std::string::npos) return std::string();
  size_t nLast = strText.find_last_not_of(kBlanks);
  return strText.substr(nFirst, nLast - nFirst + 1);
}

// True when both names are equal, ASCII letters compared without regard to case.
bool SameName(const std::string& strName, const char* pszWanted) {
  size_t nLen = std::strlen(pszWanted);
  if (strName.size() != nLen) return false;
  for (size_t i = 0; i < nLen; ++i) {
    unsigned char a = static_cast<unsigned char>(strName[i]);
    unsigned char b = static_cast<unsigned char>(pszWanted[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

// A value in matching single or double quotes without them, as the profile functions give it.
std::string Unquote(const std::string& strValue) {
  if (strValue.size() >= 2 && (strValue.front() == '"' || strValue.front() == '\'') &&
      strValue.back() == strValue.front()) {
    return strValue.substr(1, strValue.size() - 2);
  }
  return strValue;
}

// Strips a UTF-8 byte-order mark, which editors put in front of the first line.
void StripByteOrderMark(std::string& strLine) {
  if (strLine.compare(0, 3, "\xEF\xBB\xBF") == 0) strLine.erase(0, 3);
}

// Finds key in section; answers false when the file, the section or the key is missing.
bool FindProfileValue(const char* pszFile, const char* pszSection, const char* pszKey,
                      std::string& strValue) {
  if (pszFile == nullptr || pszSection == nullptr || pszKey == nullptr) return false;
  std::ifstream file(pszFile, std::ios::binary);
  if (!file) return false;

  bool bInSection = false;
  bool bFirstLine = true;
  std::string strLine;
  while (std::getline(file, strLine)) {
    if (bFirstLine) StripByteOrderMark(strLine);
    bFirstLine = false;
    std::string strText = TrimBlanks(strLine);
    if (strText.empty() || strText[0] == ';') continue;
    if (strText[0] == '[') {
      size_t nClose = strText.find(']');
      if (nClose != std::string::npos) {
        bInSection = SameName(TrimBlanks(strText.substr(1, nClose - 1)), pszSection);
      }
      continue;
    }
    size_t nEquals = strText.find('=');
    if (!bInSection || nEquals == std::string::npos) continue;
    if (!SameName(TrimBlanks(strText.substr(0, nEquals)), pszKey)) continue;
    strValue = Unquote(TrimBlanks(strText.substr(nEquals + 1)));
    return true;
  }
  return false;
}

// Leading decimal digits with an optional sign, clamped to the 32-bit range; 0 without digits.
long ParseLong(const std::string& strText) {
  size_t i = 0;
  bool bNegative = false;
  if (i < strText.size() && (strText[i] == '+' || strText[i] == '-')) bNegative = strText[i++] == '-';
  int64_t nValue = 0;
  for (; i < strText.size() && std::isdigit(static_cast<unsigned char>(strText[i])); ++i) {
    nValue = nValue * 10 + (strText[i] - '0');
    if (nValue > static_cast<int64_t>(INT32_MAX) + 1) nValue = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (bNegative) nValue = -nValue;
  if (nValue > INT32_MAX) nValue = INT32_MAX;
  return static_cast<long>(nValue);
}

}  // namespace

size_t CReadConf::ReadStringTo(const char* pszSection, const char* pszKey, char* pszValue,
                               size_t nSize, const char* pszFile, const char* pszDefault) {
  std::string strValue;
  if (!FindProfileValue(pszFile, pszSection, pszKey, strValue)) strValue = pszDefault ? pszDefault : "";
  size_t nCopy = strValue.size() < nSize ? strValue.size() : nSize - 1;
  std::memcpy(pszValue, strValue.data(), nCopy);
  pszValue[nCopy] = '\0';
  return strValue.size();
}

long CReadConf::ReadLong(const char* pszSection, const char* pszKey, const char* pszFile,
                         const char* pszDefault) {
  std::string strValue;
  if (!FindProfileValue(pszFile, pszSection, pszKey, strValue) || strValue.empty()) {
    strValue = TrimBlanks(pszDefault ? pszDefault : "");
  }
  return ParseLong(strValue);
}
