// The interactive way to browse: lists on the terminal, the operator's choice read from standard input.
#pragma once
#include <cstdio>

#include "viewer/batch/browse_options.h"

class CTerminalChooser : public IBrowseChooser {
 public:
  CTerminalChooser(const BrowseOptions& opts, std::FILE* pIn, std::FILE* pOut)
      : m_opts(opts), m_pIn(pIn), m_pOut(pOut) {}
  int ChooseGroup(const std::vector<GroupEntry>& groups) override;
  int ChooseFile(const std::vector<std::string>& files) override;
  ChannelChoice ChooseChannels(const std::vector<std::string>& aiNames,
                               const std::vector<std::string>& diNames) override;
  bool BrowseAgain() override;

 private:
  // One line from the input without its line end; false at the end of the input.
  bool ReadLine(std::string& strLine);
  // Asks for a number from 1 to nCount (empty takes 1, "q" stops); the index, or -1.
  int AskIndex(const char* pszWhat, size_t nCount);

  const BrowseOptions& m_opts;
  std::FILE* m_pIn;
  std::FILE* m_pOut;
};
