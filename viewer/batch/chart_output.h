// Turns the rows of one waveform answer into chart files in the chart folder.
#pragma once
#include <list>
#include <map>
#include <string>
#include <vector>

#include "viewer/batch/browse_report.h"

// What every chart of a browse shares: the display settings and the recording's time base.
struct ChartContext {
  std::string strFolder;
  std::vector<std::string> chartColours;
  bool bGrid = true;
  std::string strBkColor;
  std::string strStartTime;
  double dIntervalUnitSeconds = 1e-6;
  std::map<std::string, std::string> units;
};

// Draws one chart per row, paired by position with the channels asked for, and appends an
// outcome per chart to report.charts (whose count numbers the charts and picks their colours).
void DrawWaveformCharts(const WaveformOutcome& wave, const std::list<std::string>& rows, const ChartContext& ctx,
                        BrowseReport& report);

// "NN_<channel>.svg": the channel's letters, digits and "-", each run of other bytes as one "_".
std::string ChartFileName(size_t nNumber, const std::string& strChannel);
