// Asks the operator on the terminal which group, file and channels to browse.
#include "viewer/batch/terminal_chooser.h"

#include <cstdlib>

namespace {

// The channel that a token such as "a2" or "d1" names, or the token itself as a channel name.
std::string ResolveToken(const std::string& strToken, const std::vector<std::string>& aiNames,
                         const std::vector<std::string>& diNames) {
  // Numbers take precedence over names: "a2" gives aiNames[1] even if some channel is itself
  // called "a2". A lone "a" or "d" has no number and stays a name.
  if (strToken.size() >= 2 && (strToken[0] == 'a' || strToken[0] == 'd')) {
    char* pEnd = nullptr;
    long lNumber = std::strtol(strToken.c_str() + 1, &pEnd, 10);
    const std::vector<std::string>& names = strToken[0] == 'a' ? aiNames : diNames;
    // The lower bound is tested before the cast, since a negative number would turn into a huge
    // size_t. With three analogue channels "a3" passes, while "a0", "a4" and "amps" fall through
    // and are taken as names.
    if (*pEnd == '\0' && lNumber >= 1 && static_cast<size_t>(lNumber) <= names.size()) {
      return names[static_cast<size_t>(lNumber) - 1];
    }
  }
  return strToken;
}

}  // namespace

bool CTerminalChooser::ReadLine(std::string& strLine) {
  strLine.clear();
  // The prompts end without a newline, so they could stay in the buffer while fgetc waits.
  std::fflush(m_pOut);
  int ch;
  while ((ch = std::fgetc(m_pIn)) != EOF && ch != '\n') {
    if (ch != '\r') strLine += static_cast<char>(ch);
  }
  // A last line that lacks its newline still counts; only an end of input with nothing before it
  // gives false.
  return ch != EOF || !strLine.empty();
}

int CTerminalChooser::AskIndex(const char* pszWhat, size_t nCount) {
  std::string strLine;
  for (;;) {
    std::fprintf(m_pOut, "%s [1-%zu, Enter for 1, q to stop]: ", pszWhat, nCount);
    // The end of the input stops like "q"; asking again would loop forever on a closed input.
    if (!ReadLine(strLine) || strLine == "q") return -1;
    if (strLine.empty()) return 0;
    char* pEnd = nullptr;
    long lChoice = std::strtol(strLine.c_str(), &pEnd, 10);
    // The whole line must be the number, so "2x" is refused and asked again. The operator counts
    // from 1 and the caller from 0: "3" returns 2.
    if (*pEnd == '\0' && lChoice >= 1 && static_cast<size_t>(lChoice) <= nCount) {
      return static_cast<int>(lChoice - 1);
    }
    std::fprintf(m_pOut, "  \"%s\" is not a number from 1 to %zu\n", strLine.c_str(), nCount);
  }
}

int CTerminalChooser::ChooseGroup(const std::vector<GroupEntry>& groups) {
  // An empty list must not reach AskIndex, where Enter returns index 0 whatever the count.
  if (groups.empty()) return -1;
  std::fprintf(m_pOut, "Recorder groups:\n");
  for (size_t i = 0; i < groups.size(); ++i) {
    std::fprintf(m_pOut, "  %2zu) %-12s %s\n", i + 1, groups[i].strCode.c_str(), groups[i].strDesc.c_str());
  }
  return AskIndex("group", groups.size());
}

int CTerminalChooser::ChooseFile(const std::vector<std::string>& files) {
  if (files.empty()) return -1;
  std::fprintf(m_pOut, "Files:\n");
  for (size_t i = 0; i < files.size(); ++i) std::fprintf(m_pOut, "  %2zu) %s\n", i + 1, files[i].c_str());
  return AskIndex("file", files.size());
}

ChannelChoice CTerminalChooser::ChooseChannels(const std::vector<std::string>& aiNames,
                                               const std::vector<std::string>& diNames) {
  std::fprintf(m_pOut, "Channels:\n");
  for (size_t i = 0; i < aiNames.size(); ++i) std::fprintf(m_pOut, "  a%zu) %s\n", i + 1, aiNames[i].c_str());
  for (size_t i = 0; i < diNames.size(); ++i) std::fprintf(m_pOut, "  d%zu) %s\n", i + 1, diNames[i].c_str());
  std::fprintf(m_pOut,
               "channels, comma-separated (a1,d2 or names) [Enter for the first %d analogue]: ", m_opts.nAnalogueCount);
  std::string strLine;
  // Unlike AskIndex, the end of the input is no stop here: it takes the default, as Enter does.
  if (!ReadLine(strLine) || strLine.empty()) {
    ChannelChoice choice;
    choice.analogue = FirstNames(aiNames, m_opts.nAnalogueCount);
    return choice;
  }
  std::vector<std::string> wanted;
  for (const std::string& strToken : SplitNameList(strLine)) wanted.push_back(ResolveToken(strToken, aiNames, diNames));
  return ChannelsByName(wanted, aiNames, diNames);
}

bool CTerminalChooser::BrowseAgain() {
  std::fprintf(m_pOut, "browse another file? [y/N]: ");
  std::string strLine;
  // The end of the input counts as no, which ends the loop in Browse.
  return ReadLine(strLine) && (strLine == "y" || strLine == "Y");
}
