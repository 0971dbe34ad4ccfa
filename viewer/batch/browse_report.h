// Everything one browse met: what the dialog was given, what each query answered, what was drawn.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui_contract.h"

struct GroupEntry {
  std::string strCode;
  std::string strDesc;
  int32_t nNumber = 0;
};

struct AnalogueEntry {
  std::string strName;  // as stored in the channel record, at most 63 bytes
  float fMin = 0;
  float fMax = 0;
};

struct WaveformOutcome {
  int32_t nChannelType = 0;  // 0 analogue, 1 digital
  std::vector<std::string> requested;
  bool bAnswered = false;  // UpdateChart arrived
  int32_t nInterval = 0;
  size_t nRows = 0;
};

struct ChartOutcome {
  std::string strChannel;
  int32_t nChannelType = 0;
  size_t nSamples = 0;
  size_t nMissing = 0;
  bool bHasRange = false;
  double dMin = 0;
  double dMax = 0;
  std::string strColour;  // "r,g,b"
  std::string strFile;    // the SVG written, "" when writing failed
  std::string strError;
};

struct BrowseReport {
  // What ShowDialog was given.
  UI_PARAM placement = {};
  bool bEntryPoints = false;
  int32_t nGridLineVisible = 0;
  std::string strBkColor;
  std::vector<std::string> chartColours;
  std::vector<GroupEntry> groups;
  std::vector<std::string> initialFiles;

  // The browse.
  std::string strGroup;
  bool bFilesQueried = false;  // files of another group than the first were asked for
  std::vector<std::string> files;
  std::string strFile;
  bool bChannelsAnswered = false;
  std::vector<std::string> aiNames;
  std::vector<std::string> diNames;
  std::vector<AnalogueEntry> analogues;
  std::string strStartTime;
  uint32_t nSampleCount = 0;
  std::vector<std::string> unknownChannels;
  std::vector<WaveformOutcome> waveforms;
  std::vector<ChartOutcome> charts;
  std::string strChartFolder;
  std::vector<std::string> notes;  // problems met on the way, in words

  // Callbacks as they arrived, over the whole dialog.
  int nFileListCalls = 0;
  int nChannelCalls = 0;
  int nChartCalls = 0;
  int nForeignWindowCalls = 0;  // callbacks whose window handle was not the dialog's

  bool bClosed = false;
  uintptr_t closedWindow = 0;
};
