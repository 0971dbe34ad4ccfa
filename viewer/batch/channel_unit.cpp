// Finds a channel's unit in the operator's table or in the channel's own name.
#include "viewer/batch/channel_unit.h"

#include "viewer/batch/browse_options.h"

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

}  // namespace

std::map<std::string, std::string> ParseUnitTable(const std::string& strList) {
  std::map<std::string, std::string> units;
  for (const std::string& strPair : SplitNameList(strList)) {
    size_t nEq = strPair.find('=');
    if (nEq == std::string::npos) continue;
    std::string strName = TrimSpaces(strPair.substr(0, nEq));
    if (!strName.empty()) units[strName] = TrimSpaces(strPair.substr(nEq + 1));
  }
  return units;
}

std::string ChannelUnit(const std::string& strName, const std::map<std::string, std::string>& units) {
  auto it = units.find(strName);
  if (it != units.end()) return it->second;
  return BracketedUnit(strName);
}
