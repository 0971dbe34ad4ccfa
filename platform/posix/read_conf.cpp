// CReadConf: INI lookups that follow the Windows profile rules, read afresh at every call.
#include "platform/read_conf.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/posix/profile_value.h"

namespace {

// Leading decimal digits with an optional sign, clamped to the 32-bit range; 0 without digits.
long ParseLong(const char* pszText) {
  const char* p = pszText;
  bool bNegative = false;
  if (*p == '+' || *p == '-') bNegative = *p++ == '-';
  int64_t nValue = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    nValue = nValue * 10 + (*p - '0');
    if (nValue > static_cast<int64_t>(INT32_MAX) + 1) nValue = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (bNegative) nValue = -nValue;
  if (nValue > INT32_MAX) nValue = INT32_MAX;
  return static_cast<long>(nValue);
}

}  // namespace

size_t CReadConf::ReadStringTo(const char* pszSection, const char* pszKey, char* pszValue, size_t nSize,
                               const char* pszFile, const char* pszDefault) {
  std::string strValue;
  if (!FindProfileValue(pszFile, pszSection, pszKey, &strValue)) strValue = pszDefault ? pszDefault : "";
  size_t nCopy = strValue.size() < nSize ? strValue.size() : nSize - 1;
  std::memcpy(pszValue, strValue.data(), nCopy);
  pszValue[nCopy] = '\0';
  return strValue.size();
}

long CReadConf::ReadLong(const char* pszSection, const char* pszKey, const char* pszFile, const char* pszDefault) {
  std::string strValue;
  if (FindProfileValue(pszFile, pszSection, pszKey, &strValue) && !strValue.empty()) {
    return ParseLong(strValue.c_str());
  }
  // The default has had no lookup to trim it.
  const char* pszText = pszDefault ? pszDefault : "";
  return ParseLong(pszText + std::strspn(pszText, kProfileBlanks));
}
