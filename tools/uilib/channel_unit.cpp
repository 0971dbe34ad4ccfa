// Derives a channel's unit from its name.
#include "tools/uilib/channel_unit.h"

#include <cctype>

namespace {

// The text inside a trailing "(...)" or "[...]", or "" when the name does not end in one.
std::string BracketedUnit(const std::string& strName) {
  if (strName.size() < 3) return "";
  char chClose = strName.back();
  char chOpen = chClose == ')' ? '(' : chClose == ']' ? '[' : '\0';
  if (chOpen == '\0') return "";
  size_t nOpen = strName.rfind(chOpen);
  if (nOpen == std::string::npos || nOpen == 0 || nOpen + 2 >= strName.size()) return "";
  return strName.substr(nOpen + 1, strName.size() - nOpen - 2);
}

// True when the name is a short phase-style code: a letter, then letters, digits, "-" or "_".
bool LooksLikeSignalCode(const std::string& strName) {
  if (strName.empty() || strName.size() > 12) return false;
  for (unsigned char ch : strName) {
    if (!std::isalnum(ch) && ch != '-' && ch != '_') return false;
  }
  return true;
}

}  // namespace

std::string ChannelUnit(const std::string& strName) {
  std::string strUnit = BracketedUnit(strName);
  if (!strUnit.empty()) return strUnit;
  if (!LooksLikeSignalCode(strName)) return "";
  char chFirst = static_cast<char>(std::toupper(static_cast<unsigned char>(strName[0])));
  if (chFirst == 'I') return "A";
  if (chFirst == 'U' || chFirst == 'V') return "V";
  return "";
}
