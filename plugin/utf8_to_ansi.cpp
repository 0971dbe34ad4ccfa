// Utf8ToAnsi: a UTF-8 text in the system's ANSI code page, through UTF-16 as the system converts.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win_api.h"
#include "plugin/fr_queries.h"

namespace {

// The text as UTF-16 code units with their terminator; empty when it cannot be decoded.
std::vector<WCHAR> DecodeUtf8(const char* pszUtf8) {
  int nWide = MultiByteToWideChar(CP_UTF8, 0, pszUtf8, -1, nullptr, 0);
  if (nWide <= 0) return {};
  std::vector<WCHAR> wide(static_cast<size_t>(nWide) + 1, 0);
  MultiByteToWideChar(CP_UTF8, 0, pszUtf8, -1, wide.data(), nWide);
  return wide;
}

// The first nUnits code units (-1: up to the terminator) in the ANSI code page.
std::string EncodeAnsi(const WCHAR* pWide, int nUnits) {
  int nAnsi = WideCharToMultiByte(CP_ACP, 0, pWide, nUnits, nullptr, 0, nullptr, nullptr);
  if (nAnsi <= 0) return std::string();
  std::vector<char> ansi(static_cast<size_t>(nAnsi) + 1, 0);
  WideCharToMultiByte(CP_ACP, 0, pWide, nUnits, ansi.data(), nAnsi, nullptr, nullptr);
  return std::string(ansi.data(), strnlen(ansi.data(), static_cast<size_t>(nAnsi)));
}

// The code units of the character at pWide: two for a surrogate pair, else one.
int CharacterUnits(const WCHAR* pWide) {
  return pWide[0] >= 0xD800 && pWide[0] <= 0xDBFF && pWide[1] >= 0xDC00 && pWide[1] <= 0xDFFF ? 2 : 1;
}

}  // namespace

std::string Utf8ToAnsi(const char* pszUtf8) {
  if (pszUtf8 == nullptr) return std::string();
  std::vector<WCHAR> wide = DecodeUtf8(pszUtf8);
  return wide.empty() ? std::string() : EncodeAnsi(wide.data(), -1);
}

std::string Utf8ToAnsiWithin(const char* pszUtf8, size_t nMaxBytes) {
  std::string strAnsi = Utf8ToAnsi(pszUtf8);
  if (strAnsi.size() <= nMaxBytes) return strAnsi;
  // Character by character, as long as each one's encoding still fits.
  std::vector<WCHAR> wide = DecodeUtf8(pszUtf8);
  size_t nUnits = 0;
  size_t nBytes = 0;
  while (nUnits < wide.size() && wide[nUnits] != 0) {
    int nCharUnits = CharacterUnits(&wide[nUnits]);
    std::string strChar = EncodeAnsi(&wide[nUnits], nCharUnits);
    if (strChar.empty() || nBytes + strChar.size() > nMaxBytes) break;
    nBytes += strChar.size();
    nUnits += static_cast<size_t>(nCharUnits);
  }
  return nUnits == 0 ? std::string() : EncodeAnsi(wide.data(), static_cast<int>(nUnits));
}
