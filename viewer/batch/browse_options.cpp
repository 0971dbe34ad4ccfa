// Reads the FRUI_* environment variables and chooses the browse's group, file and channels by them.
#include "viewer/batch/browse_options.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "viewer/batch/channel_unit.h"

namespace {

// An unset variable and an empty one both give "", so callers treat them alike and fall back to
// their default.
std::string EnvText(const char* pszName) {
  const char* pszValue = std::getenv(pszName);
  return pszValue ? pszValue : "";
}

// A count of 0 to 64 from the environment; the default (and a warning) when it is not one.
int EnvCount(const char* pszName, int nDefault, std::vector<std::string>& warnings) {
  std::string strValue = EnvText(pszName);
  // Needed before strtol, which reads an empty text as 0 and stops at its end; that would pass the
  // test below as a count of 0.
  if (strValue.empty()) return nDefault;
  char* pEnd = nullptr;
  long lValue = std::strtol(strValue.c_str(), &pEnd, 10);
  // The whole text must be a number: "4x" stops at the x and gives the default, as do "-1" and
  // "65". A number too large for a long comes back as the largest long and is refused too.
  if (*pEnd != '\0' || lValue < 0 || lValue > 64) {
    warnings.push_back(std::string(pszName) + "=" + strValue + " is not a count from 0 to 64; using " +
                       std::to_string(nDefault));
    return nDefault;
  }
  return static_cast<int>(lValue);
}

// Seconds per interval unit; the default of microseconds (and a warning) for an unknown unit.
double EnvIntervalUnit(std::vector<std::string>& warnings) {
  std::string strUnit = EnvText("FRUI_INTERVAL_UNIT");
  if (strUnit.empty() || strUnit == "us") return 1e-6;
  if (strUnit == "s") return 1.0;
  if (strUnit == "ms") return 1e-3;
  if (strUnit == "ns") return 1e-9;
  warnings.push_back("FRUI_INTERVAL_UNIT=" + strUnit + " is not one of s, ms, us, ns; using us");
  return 1e-6;
}

// A TCP port from the environment; 0 (a free port, and a warning) when it is not one.
int EnvPort(const char* pszName, std::vector<std::string>& warnings) {
  std::string strValue = EnvText(pszName);
  if (strValue.empty()) return 0;
  char* pEnd = nullptr;
  long lValue = std::strtol(strValue.c_str(), &pEnd, 10);
  // strtol alone would take a sign or leading blanks, so the first character must be a digit; that
  // also rules out negative values. "8080" passes, while "+80" and "70000" give 0 and a warning.
  if (strValue[0] < '0' || strValue[0] > '9' || *pEnd != '\0' || lValue > 65535) {
    warnings.push_back(std::string(pszName) + "=" + strValue + " is not a port from 0 to 65535; using a free port");
    return 0;
  }
  return static_cast<int>(lValue);
}

bool Contains(const std::vector<std::string>& names, const std::string& strName) {
  return std::find(names.begin(), names.end(), strName) != names.end();
}

}  // namespace

std::string TrimSpaces(const std::string& strText) {
  size_t nFirst = strText.find_first_not_of(' ');
  // A text of spaces only must leave here, because substr throws when it starts at npos.
  if (nFirst == std::string::npos) return "";
  // For " Ia " the first kept index is 1 and the last is 2, so the length is 2 - 1 + 1 = 2. Tabs
  // are kept.
  return strText.substr(nFirst, strText.find_last_not_of(' ') - nFirst + 1);
}

std::vector<std::string> SplitNameList(const std::string& strList) {
  std::vector<std::string> names;
  size_t nStart = 0;
  // The last name ends at the end of the text, which sets nStart to size + 1 and stops the loop.
  // For "Ia," nStart equals the size once; substr allows that and gives an empty name, which is
  // dropped.
  while (nStart <= strList.size()) {
    size_t nComma = strList.find(',', nStart);
    if (nComma == std::string::npos) nComma = strList.size();
    std::string strName = TrimSpaces(strList.substr(nStart, nComma - nStart));
    if (!strName.empty()) names.push_back(strName);
    nStart = nComma + 1;
  }
  return names;
}

BrowseOptions ReadBrowseOptions() {
  BrowseOptions opts;
  opts.strGroup = EnvText("FRUI_GROUP");
  opts.strFile = EnvText("FRUI_FILE");
  opts.channels = SplitNameList(EnvText("FRUI_CHANNELS"));
  // The field's own initial value goes in as the default, so the defaults stand only in the
  // struct.
  opts.nAnalogueCount = EnvCount("FRUI_ANALOGUE_COUNT", opts.nAnalogueCount, opts.warnings);
  opts.nDigitalCount = EnvCount("FRUI_DIGITAL_COUNT", opts.nDigitalCount, opts.warnings);
  if (!EnvText("FRUI_OUT").empty()) opts.strChartFolder = EnvText("FRUI_OUT");
  opts.strRecordPath = EnvText("FRUI_RECORD");
  opts.dIntervalSeconds = EnvIntervalUnit(opts.warnings);
  // Only the exact text "1" switches a flag on; "true" or "yes" leaves it off.
  opts.bInteractive = EnvText("FRUI_INTERACTIVE") == "1";
  opts.bQuiet = EnvText("FRUI_QUIET") == "1";
  opts.units = ParseUnitTable(EnvText("FRUI_UNITS"));
  opts.bLive = EnvText("FRUI_LIVE") == "1";
  opts.nLivePort = EnvPort("FRUI_LIVE_PORT", opts.warnings);
  return opts;
}

std::vector<std::string> FirstNames(const std::vector<std::string>& names, int nCount) {
  // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
  // size. With 3 names and a count of 4, all 3 are taken.
  size_t nTake = std::min(names.size(), static_cast<size_t>(std::max(0, nCount)));
  return std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(nTake));
}

ChannelChoice ChannelsByName(const std::vector<std::string>& wanted, const std::vector<std::string>& aiNames,
                             const std::vector<std::string>& diNames) {
  ChannelChoice choice;
  for (const std::string& strName : wanted) {
    // The analogue list is searched first, so a name present in both lists is drawn as analogue
    // only. Names must match exactly; their order and any repeats are kept.
    if (Contains(aiNames, strName)) {
      choice.analogue.push_back(strName);
    } else if (Contains(diNames, strName)) {
      choice.digital.push_back(strName);
    } else {
      choice.unknown.push_back(strName);
    }
  }
  return choice;
}

int CEnvironmentChooser::ChooseGroup(const std::vector<GroupEntry>& groups) {
  // The caller uses any result from 0 up as an index without a further test, so an empty list must
  // give -1.
  if (groups.empty()) return -1;
  if (m_opts.strGroup.empty()) return 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].strCode == m_opts.strGroup) return static_cast<int>(i);
  }
  // A named group that is missing stops the browse rather than falling back to the first one.
  return -1;
}

int CEnvironmentChooser::ChooseFile(const std::vector<std::string>& files) {
  if (files.empty()) return -1;
  if (m_opts.strFile.empty()) return 0;
  auto it = std::find(files.begin(), files.end(), m_opts.strFile);
  return it == files.end() ? -1 : static_cast<int>(it - files.begin());
}

ChannelChoice CEnvironmentChooser::ChooseChannels(const std::vector<std::string>& aiNames,
                                                  const std::vector<std::string>& diNames) {
  // Names given by the user replace both counts, even when the file has none of them; the choice
  // then holds only unknown names.
  if (!m_opts.channels.empty()) return ChannelsByName(m_opts.channels, aiNames, diNames);
  ChannelChoice choice;
  choice.analogue = FirstNames(aiNames, m_opts.nAnalogueCount);
  choice.digital = FirstNames(diNames, m_opts.nDigitalCount);
  return choice;
}
