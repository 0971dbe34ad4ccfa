// MultiByteToWideChar and WideCharToMultiByte for CP_UTF8 and CP_ACP, on iconv.
//
// The ANSI code page (CP_ACP) is the code set of the locale that the environment names
// (LC_ALL, LC_CTYPE, LANG), looked up without touching the process's own locale. The
// environment variable FR_ANSI_CODEPAGE overrides it: an iconv code-set name ("GBK",
// "ISO-8859-1") or a Windows code-page number ("936" reads as CP936, "65001" as UTF-8).
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/last_error.h"
#include "platform/win_api.h"

namespace {

const char* const kUtf16 = "UTF-16LE";
const char* const kAscii = "ANSI_X3.4-1968";
const char16_t kReplacement = 0xFFFD;

bool IsAllDigits(const char* psz) {
  if (*psz == '\0') return false;
  for (; *psz; ++psz) {
    if (*psz < '0' || *psz > '9') return false;
  }
  return true;
}

// The code set written in a locale name such as "zh_CN.GBK@euro"; empty when it names none.
std::string CodeSetOfLocaleName(const char* pszName) {
  const char* pszDot = pszName ? std::strchr(pszName, '.') : nullptr;
  if (pszDot == nullptr) return std::string();
  std::string strCodeSet(pszDot + 1);
  return strCodeSet.substr(0, strCodeSet.find('@'));
}

// The locale name the environment gives for character classification, as setlocale reads it.
const char* EnvironmentCtypeLocale() {
  for (const char* pszVar : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* pszValue = std::getenv(pszVar);
    if (pszValue != nullptr && *pszValue != '\0') return pszValue;
  }
  return nullptr;
}

// The code set named by the setting or the environment's locale, before it is checked.
std::string ConfiguredAnsiCodeSet() {
  const char* pszSetting = std::getenv("FR_ANSI_CODEPAGE");
  if (pszSetting != nullptr && *pszSetting != '\0') {
    if (!IsAllDigits(pszSetting)) return pszSetting;
    if (std::strcmp(pszSetting, "65001") == 0) return "UTF-8";
    return std::string("CP") + pszSetting;
  }
  locale_t hLocale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (hLocale != static_cast<locale_t>(nullptr)) {
    std::string strCodeSet = nl_langinfo_l(CODESET, hLocale);
    freelocale(hLocale);
    return strCodeSet;
  }
  // The named locale is not installed: take the code set its name spells out.
  std::string strCodeSet = CodeSetOfLocaleName(EnvironmentCtypeLocale());
  return strCodeSet.empty() ? kAscii : strCodeSet;
}

// The ANSI code set; one that iconv does not know falls back to ASCII, so that ASCII text still
// converts and every other character becomes the default character.
std::string AnsiCodeSet() {
  std::string strCodeSet = ConfiguredAnsiCodeSet();
  iconv_t cd = iconv_open(strCodeSet.c_str(), kUtf16);
  if (cd == reinterpret_cast<iconv_t>(-1)) return kAscii;
  iconv_close(cd);
  return strCodeSet;
}

bool CodeSetOf(UINT CodePage, std::string& strCodeSet) {
  if (CodePage == CP_UTF8) {
    strCodeSet = "UTF-8";
  } else if (CodePage == CP_ACP) {
    strCodeSet = AnsiCodeSet();
  } else {
    return false;
  }
  return true;
}

// iconv from one code set to another, calling onBadInput(in, inLeft, out) for every input
// sequence it cannot convert; that handler appends its replacement and answers how many input
// bytes to skip, 0 to stop. Answers false when the conversion cannot be opened.
template <typename OnBadInput>
bool Convert(const char* pszTo, const char* pszFrom, const char* pIn, size_t nIn, std::string& out,
             OnBadInput onBadInput) {
  iconv_t cd = iconv_open(pszTo, pszFrom);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* pInNext = const_cast<char*>(pIn);
  size_t nInLeft = nIn;
  char chunk[1024];
  while (nInLeft > 0) {
    char* pOut = chunk;
    size_t nOutLeft = sizeof chunk;
    size_t nResult = iconv(cd, &pInNext, &nInLeft, &pOut, &nOutLeft);
    int nErrno = errno;
    out.append(chunk, static_cast<size_t>(pOut - chunk));
    if (nResult != static_cast<size_t>(-1) || nErrno == E2BIG) continue;
    size_t nSkip = onBadInput(pInNext, nInLeft, out);
    if (nSkip == 0 || nSkip > nInLeft) break;
    pInNext += nSkip;
    nInLeft -= nSkip;
  }
  char* pOut = chunk;
  size_t nOutLeft = sizeof chunk;
  iconv(cd, nullptr, nullptr, &pOut, &nOutLeft);  // the closing shift sequence, if any
  out.append(chunk, static_cast<size_t>(pOut - chunk));
  iconv_close(cd);
  return true;
}

void AppendUtf16(std::string& out, char16_t ch) {
  out.push_back(static_cast<char>(ch & 0xFF));
  out.push_back(static_cast<char>(ch >> 8));
}

// Bytes of the UTF-16 code point at pIn: 4 for a surrogate pair, else 2.
size_t Utf16PointSize(const char* pIn, size_t nLeft) {
  auto unitAt = [pIn](size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(pIn[i]) | (static_cast<unsigned char>(pIn[i + 1]) << 8));
  };
  if (nLeft >= 4 && unitAt(0) >= 0xD800 && unitAt(0) <= 0xDBFF && unitAt(2) >= 0xDC00 && unitAt(2) <= 0xDFFF) {
    return 4;
  }
  return nLeft >= 2 ? 2 : nLeft;
}

// Copies a converted text into the caller's buffer, or answers the size needed when nOut is 0.
template <typename Unit>
int DeliverConverted(const std::string& strConverted, Unit* pOut, int nOut) {
  size_t nUnits = strConverted.size() / sizeof(Unit);
  if (nUnits > 0x7FFFFFFF) {
    FrSetLastError(FR_ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (nOut == 0) return static_cast<int>(nUnits);
  if (nUnits > static_cast<size_t>(nOut)) {
    FrSetLastError(FR_ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(pOut, strConverted.data(), strConverted.size());
  return static_cast<int>(nUnits);
}

size_t Utf16Length(LPCWSTR psz) {
  size_t n = 0;
  while (psz[n] != 0) ++n;
  return n;
}

}  // namespace

int MultiByteToWideChar(UINT CodePage, DWORD /*dwFlags*/, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
  std::string strFrom;
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && lpWideCharStr == nullptr) || !CodeSetOf(CodePage, strFrom)) {
    FrSetLastError(FR_ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t nIn = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::string strWide;
  // An undecodable byte becomes U+FFFD, as Windows does without MB_ERR_INVALID_CHARS.
  bool bOpened = Convert(kUtf16, strFrom.c_str(), lpMultiByteStr, nIn, strWide,
                         [](const char*, size_t, std::string& out) {
                           AppendUtf16(out, kReplacement);
                           return size_t{1};
                         });
  if (!bOpened) {
    FrSetLastError(FR_ERROR_INVALID_PARAMETER);
    return 0;
  }
  return DeliverConverted(strWide, lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD /*dwFlags*/, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar) {
  std::string strTo;
  bool bUtf8 = CodePage == CP_UTF8;
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && lpMultiByteStr == nullptr) || !CodeSetOf(CodePage, strTo) ||
      (bUtf8 && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr))) {
    FrSetLastError(FR_ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t nUnits = cchWideChar == -1 ? Utf16Length(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  std::string strDefault = bUtf8 ? "\xEF\xBF\xBD" : (lpDefaultChar ? lpDefaultChar : "?");
  BOOL bUsedDefault = FALSE;
  std::string strNarrow;
  bool bOpened = Convert(strTo.c_str(), kUtf16, reinterpret_cast<const char*>(lpWideCharStr), nUnits * sizeof(WCHAR),
                         strNarrow, [&](const char* pIn, size_t nLeft, std::string& out) {
                           out += strDefault;
                           bUsedDefault = TRUE;
                           return Utf16PointSize(pIn, nLeft);
                         });
  if (!bOpened) {
    FrSetLastError(FR_ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = bUsedDefault;
  return DeliverConverted(strNarrow, lpMultiByteStr, cbMultiByte);
}
