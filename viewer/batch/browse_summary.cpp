// Prints what the dialog was given and what the browse found, for a person at the terminal.
#include "viewer/batch/browse_summary.h"

#include <string>

namespace {

// The names joined by ", ", with only the first nMax shown.
std::string NameList(const std::vector<std::string>& names, size_t nMax) {
  // Three names "a", "b", "c" with nMax 2 give "a, b, ... (1 more)".
  std::string strList;
  for (size_t i = 0; i < names.size() && i < nMax; ++i) {
    if (i > 0) strList += ", ";
    strList += names[i];
  }
  // The subtraction is made only when there are more names than nMax, so the unsigned result
  // cannot wrap.
  if (names.size() > nMax) strList += ", ... (" + std::to_string(names.size() - nMax) + " more)";
  return strList.empty() ? "(none)" : strList;
}

// The two channel counts are the lengths of the name lists, while the lines below come from the
// channel record, so their number may differ from the analogue count.
void PrintChannels(const BrowseReport& report, std::FILE* pOut) {
  std::fprintf(pOut, "channels of %s: %zu analogue, %zu digital, %u samples from %s\n", report.strFile.c_str(),
               report.aiNames.size(), report.diNames.size(), report.nSampleCount,
               report.strStartTime.empty() ? "(no start time)" : report.strStartTime.c_str());
  for (const AnalogueEntry& ai : report.analogues) {
    std::fprintf(pOut, "  %-20s %12g .. %g\n", ai.strName.c_str(), static_cast<double>(ai.fMin),
                 static_cast<double>(ai.fMax));
  }
  // The temporary string from NameList lives until the end of the full statement, so its c_str()
  // is valid throughout the call.
  if (!report.diNames.empty()) std::fprintf(pOut, "  digital: %s\n", NameList(report.diNames, 16).c_str());
}

void PrintCharts(const BrowseReport& report, std::FILE* pOut) {
  for (const WaveformOutcome& wave : report.waveforms) {
    // Any type other than 1 is printed as analogue.
    const char* pszType = wave.nChannelType == 1 ? "digital" : "analogue";
    if (wave.bAnswered) {
      std::fprintf(pOut, "waveform of %zu %s channels: interval %d, %zu rows\n", wave.requested.size(), pszType,
                   wave.nInterval, wave.nRows);
    } else {
      std::fprintf(pOut, "waveform of %zu %s channels: no answer\n", wave.requested.size(), pszType);
    }
  }
  for (size_t i = 0; i < report.charts.size(); ++i) {
    const ChartOutcome& chart = report.charts[i];
    // The text stands when the chart has no range. Two numbers printed by %g with six digits take
    // well under 64 bytes, and snprintf bounds them in any case.
    char szRange[64] = "no values";
    if (chart.bHasRange) std::snprintf(szRange, sizeof(szRange), "%g .. %g", chart.dMin, chart.dMax);
    // The number runs on from 1 over all the charts of the round, analogue and digital together.
    std::fprintf(pOut, "  chart %2zu %-16s %zu samples (%zu missing), %s, colour %s -> %s\n", i + 1,
                 chart.strChannel.c_str(), chart.nSamples, chart.nMissing, szRange, chart.strColour.c_str(),
                 chart.strFile.empty() ? "not written" : chart.strFile.c_str());
  }
}

}  // namespace

// Prints only what TakeDialogData stored, so it can be called before any round has run.
void PrintDialogSummary(const BrowseReport& report, std::FILE* pOut) {
  const UI_PARAM& ui = report.placement;
  std::fprintf(pOut, "faultRecorduid: dialog in window %#lx at (%d,%d), %d x %d\n",
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ui.hParentWnd)), ui.x, ui.y, ui.width, ui.height);
  std::fprintf(pOut, "display: grid lines %s, background %s, chart colours %s\n",
               report.nGridLineVisible ? "on" : "off", report.strBkColor.c_str(),
               report.chartColours.empty() ? "(none, built-in palette)" : NameList(report.chartColours, 12).c_str());
  std::fprintf(pOut, "recorder groups (%zu):\n", report.groups.size());
  for (const GroupEntry& group : report.groups) {
    std::fprintf(pOut, "  %4d  %-12s %s\n", group.nNumber, group.strCode.c_str(), group.strDesc.c_str());
  }
  std::fprintf(pOut, "files of the first group (%zu): %s\n", report.initialFiles.size(),
               NameList(report.initialFiles, 8).c_str());
  // Output to a file or a pipe is buffered; the flush brings the text out now instead of when the
  // buffer fills.
  std::fflush(pOut);
}

void PrintRoundSummary(const BrowseReport& report, std::FILE* pOut) {
  // The group is empty when the round ended before one was chosen. With a group but no file, the
  // line shows "(none)" and the notes give the cause.
  if (!report.strGroup.empty()) {
    std::fprintf(pOut, "browsing group %s%s, file %s\n", report.strGroup.c_str(),
                 report.bFilesQueried ? " (files asked for)" : "",
                 report.strFile.empty() ? "(none)" : report.strFile.c_str());
  }
  // Without an answer the counts would print as zeros, as if the file had no channels.
  if (report.bChannelsAnswered) PrintChannels(report, pOut);
  if (!report.unknownChannels.empty()) {
    std::fprintf(pOut, "not in this file: %s\n", NameList(report.unknownChannels, 16).c_str());
  }
  PrintCharts(report, pOut);
  if (!report.charts.empty()) std::fprintf(pOut, "charts in %s\n", report.strChartFolder.c_str());
  // The notes come last, so that the causes of anything absent above stand together at the end.
  for (const std::string& strNote : report.notes) std::fprintf(pOut, "note: %s\n", strNote.c_str());
  std::fflush(pOut);
}
