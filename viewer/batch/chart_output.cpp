// Names, draws and writes the chart files of a waveform answer.
#include "viewer/batch/chart_output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "viewer/batch/channel_unit.h"
#include "viewer/batch/chart_series.h"
#include "viewer/batch/chart_svg.h"
#include "viewer/batch/colour.h"

namespace {

// Writes the text to a temporary file and renames it into place, so no half chart is ever seen.
bool WriteWholeFile(const std::filesystem::path& path, const std::string& strText, std::string& strError) {
  // The error_code overloads turn a failure into text for strError instead of an exception. A
  // folder that already exists is no error.
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    strError = "cannot create " + path.parent_path().string() + ": " + ec.message();
    return false;
  }
  // Appending to the whole name keeps the temporary file in the target's own folder
  // ("01_IA.svg.tmp"), so the rename never has to cross file systems.
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(strText.data(), static_cast<std::streamsize>(strText.size()));
    // Closing before the test flushes the buffer, so a disk that fills up at the last moment still
    // shows in the stream state. A failed open ends here too.
    out.close();
    if (!out) {
      strError = "cannot write " + tmp.string();
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    strError = "cannot rename " + tmp.string() + ": " + ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

// Parses the row, fills the style and writes the file. If writing fails, the outcome still carries
// the sample counts and range, with strError set and strFile not assigned.
ChartOutcome DrawOneChart(const std::string& strChannel, const std::string& strRow, int32_t nChannelType,
                          double dIntervalSeconds, const ChartContext& ctx, size_t nNumber) {
  ChartSeries series = ParseChartRow(strRow);
  ChartStyle style;
  style.strChannel = strChannel;
  style.bDigital = nChannelType == 1;
  style.strUnit = style.bDigital ? "" : ChannelUnit(strChannel, ctx.units);
  style.strStartTime = ctx.strStartTime;
  style.dIntervalSeconds = dIntervalSeconds;
  style.background = BackgroundColour(ctx.strBkColor);
  // Chart numbers start at 1 but colours at index 0, so nNumber must be at least 1 or the
  // subtraction wraps.
  style.line = ChartColour(ctx.chartColours, nNumber - 1);
  style.bGrid = ctx.bGrid;

  ChartOutcome outcome;
  outcome.strChannel = strChannel;
  outcome.nChannelType = nChannelType;
  outcome.nSamples = series.values.size();
  outcome.nMissing = series.nMissing;
  outcome.bHasRange = series.bHasRange;
  outcome.dMin = series.dMin;
  outcome.dMax = series.dMax;
  outcome.strColour = RgbText(style.line);
  std::filesystem::path path = std::filesystem::path(ctx.strFolder) / ChartFileName(nNumber, strChannel);
  if (WriteWholeFile(path, RenderChartSvg(series, style), outcome.strError)) outcome.strFile = path.string();
  return outcome;
}

}  // namespace

// For number 3 and "IA (kA)", the run " (" becomes one "_" and the one left by ")" is dropped at
// the end, giving "03_IA_kA.svg". The number keeps two channels apart whose names reduce to the
// same text.
std::string ChartFileName(size_t nNumber, const std::string& strChannel) {
  char szNumber[16];
  std::snprintf(szNumber, sizeof(szNumber), "%02zu", nNumber);
  std::string strName = szNumber;
  // The cut at 48 bytes may split a UTF-8 character, which does no harm because its bytes become
  // "_" anyway.
  for (unsigned char ch : strChannel.substr(0, 48)) {
    bool bKeep = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-';
    if (bKeep) {
      if (strName.size() == 2) strName += '_';
      strName += static_cast<char>(ch);
    } else if (strName.back() != '_') {
      strName += '_';  // one "_" for a run of other bytes, so that non-ASCII names stay short
    }
  }
  // A name without a single kept byte ends as the number alone, such as "05.svg".
  if (strName.size() > 2 && strName.back() == '_') strName.pop_back();
  return strName + ".svg";
}

void DrawWaveformCharts(const WaveformOutcome& wave, const std::list<std::string>& rows, const ChartContext& ctx,
                        BrowseReport& report) {
  // An interval of 100 with a unit of 1e-6 gives 0.0001 seconds. Zero or less becomes 0.0, which
  // makes the time axis count samples.
  double dIntervalSeconds = wave.nInterval > 0 ? wave.nInterval * ctx.dIntervalUnitSeconds : 0.0;
  if (rows.size() != wave.requested.size()) {
    report.notes.push_back("the server answered " + std::to_string(rows.size()) + " rows for " +
                           std::to_string(wave.requested.size()) +
                           " channels; rows and channels are paired by position");
  }
  auto itRow = rows.begin();
  // Stops at the shorter list: three channels and two rows give two charts.
  for (size_t i = 0; i < wave.requested.size() && itRow != rows.end(); ++i, ++itRow) {
    ChartOutcome outcome = DrawOneChart(wave.requested[i], *itRow, wave.nChannelType, dIntervalSeconds, ctx,
                                        report.charts.size() + 1);
    if (!outcome.strError.empty()) report.notes.push_back(outcome.strError);
    // Appended even when the file failed, because the list's size numbers the next chart.
    report.charts.push_back(outcome);
  }
}
