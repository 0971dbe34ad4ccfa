// What to browse and where to put the charts, from the environment, and the chooser that applies it.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "viewer/batch/browse_report.h"

struct BrowseOptions {
  std::string strGroup;                      // FRUI_GROUP: group code; "" takes the first group
  std::string strFile;                       // FRUI_FILE: file name; "" takes the first file
  std::vector<std::string> channels;         // FRUI_CHANNELS: comma-separated names (UTF-8); empty: defaults
  int nAnalogueCount = 4;                    // FRUI_ANALOGUE_COUNT: default analogue channels drawn
  int nDigitalCount = 0;                     // FRUI_DIGITAL_COUNT: default digital channels drawn
  std::string strChartFolder = "fr-charts";  // FRUI_OUT
  std::string strRecordPath;                 // FRUI_RECORD: a JSON record of the browse, when set
  double dIntervalSeconds = 1e-6;            // FRUI_INTERVAL_UNIT: s, ms, us or ns; what one "interval" is
  bool bInteractive = false;                 // FRUI_INTERACTIVE=1: ask on the terminal
  bool bQuiet = false;                       // FRUI_QUIET=1: no summary on the terminal
  std::map<std::string, std::string> units;  // FRUI_UNITS: "name=unit,..."
  bool bLive = false;                        // FRUI_LIVE=1: serve the live viewer instead of browsing
  int nLivePort = 0;                         // FRUI_LIVE_PORT: its port on 127.0.0.1; 0 takes a free one
  std::vector<std::string> warnings;         // settings that were not understood
};

BrowseOptions ReadBrowseOptions();

struct ChannelChoice {
  std::vector<std::string> analogue;
  std::vector<std::string> digital;
  std::vector<std::string> unknown;  // asked for by name, but the file has no such channel
};

// Picks what the browse looks at; the flow asks it at each step.
class IBrowseChooser {
 public:
  virtual ~IBrowseChooser() = default;
  // Index into groups, or -1 to stop.
  virtual int ChooseGroup(const std::vector<GroupEntry>& groups) = 0;
  // Index into files, or -1 to stop.
  virtual int ChooseFile(const std::vector<std::string>& files) = 0;
  virtual ChannelChoice ChooseChannels(const std::vector<std::string>& aiNames,
                                       const std::vector<std::string>& diNames) = 0;
  // True to browse once more after the charts of this round.
  virtual bool BrowseAgain() = 0;
};

// Follows the options: the named group, file and channels, or the first ones.
class CEnvironmentChooser : public IBrowseChooser {
 public:
  explicit CEnvironmentChooser(const BrowseOptions& opts) : m_opts(opts) {}
  int ChooseGroup(const std::vector<GroupEntry>& groups) override;
  int ChooseFile(const std::vector<std::string>& files) override;
  ChannelChoice ChooseChannels(const std::vector<std::string>& aiNames,
                               const std::vector<std::string>& diNames) override;
  bool BrowseAgain() override { return false; }

 private:
  const BrowseOptions& m_opts;
};

// The text without the spaces at either end; "" when it holds nothing else.
std::string TrimSpaces(const std::string& strText);

// The comma-separated names of a list, blanks around each cut, empty ones dropped.
std::vector<std::string> SplitNameList(const std::string& strList);

// The first nCount names of a list.
std::vector<std::string> FirstNames(const std::vector<std::string>& names, int nCount);

// Sorts the names asked for into the file's analogue and digital channels.
ChannelChoice ChannelsByName(const std::vector<std::string>& wanted, const std::vector<std::string>& aiNames,
                             const std::vector<std::string>& diNames);
