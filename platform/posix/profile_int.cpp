// GetPrivateProfileIntA: one integer key of an INI file, read as the Windows call reads it.
#include <string>

#include "platform/posix/profile_value.h"
#include "platform/win_api.h"

namespace {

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

// An empty value gives nDefault too: the Windows call reads the key as a string first, and an
// empty one counts there as nothing read.
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, int nDefault, LPCSTR lpFileName) {
  std::string strValue;
  if (!FindProfileValue(lpFileName, lpAppName, lpKeyName, &strValue) || strValue.empty()) {
    return static_cast<UINT>(nDefault);
  }
  return LeadingNumber(strValue);
}
