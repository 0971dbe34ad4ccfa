// Utf8ToAnsi: a UTF-8 text in the system's ANSI code page, through UTF-16 as the system converts.
#include <string>
#include <vector>

#include "platform/win_api.h"
#include "plugin/fr_queries.h"

std::string Utf8ToAnsi(const char* pszUtf8) {
  if (pszUtf8 == nullptr) return std::string();
  int nWide = MultiByteToWideChar(CP_UTF8, 0, pszUtf8, -1, nullptr, 0);
  if (nWide <= 0) return std::string();
  std::vector<WCHAR> wide(static_cast<size_t>(nWide) + 1, 0);
  MultiByteToWideChar(CP_UTF8, 0, pszUtf8, -1, wide.data(), nWide);

  int nAnsi = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  if (nAnsi <= 0) return std::string();
  std::vector<char> ansi(static_cast<size_t>(nAnsi) + 1, 0);
  WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi.data(), nAnsi, nullptr, nullptr);
  return std::string(ansi.data());
}
