// Writes a BrowseReport as JSON, so that tests and scripts can check what reached the library.
#include "viewer/batch/browse_record.h"

#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace {

// Lets ArrayOf treat a list of plain strings like the lists of structs.
Json::Value ToJson(const std::string& str) { return Json::Value(str); }

Json::Value ToJson(const GroupEntry& group) {
  Json::Value entry;
  entry["code"] = group.strCode;
  entry["desc"] = group.strDesc;
  entry["number"] = group.nNumber;
  return entry;
}

Json::Value ToJson(const AnalogueEntry& ai) {
  Json::Value entry;
  entry["name"] = ai.strName;
  // The float widens to a double, so a limit of 0.1 is written as about 0.1000000015; compare with
  // a tolerance.
  entry["min"] = ai.fMin;
  entry["max"] = ai.fMax;
  return entry;
}

// Declared before ArrayOf, which must see every overload; defined after it, since it uses it.
Json::Value ToJson(const WaveformOutcome& wave);

Json::Value ToJson(const ChartOutcome& chart) {
  Json::Value entry;
  entry["channel"] = chart.strChannel;
  entry["channelType"] = chart.nChannelType;
  // The cast names one of Json::Value's integer types; a plain size_t may match none of its
  // constructors exactly and make the call ambiguous.
  entry["samples"] = Json::UInt64(chart.nSamples);
  entry["missing"] = Json::UInt64(chart.nMissing);
  // A chart without values has no min and max keys at all, so a reader can tell that from a range
  // of 0 to 0.
  if (chart.bHasRange) {
    entry["min"] = chart.dMin;
    entry["max"] = chart.dMax;
  }
  entry["colour"] = chart.strColour;
  // An empty name means that the chart was not written. The reason in strError is not part of the
  // record.
  entry["file"] = chart.strFile;
  return entry;
}

// A JSON array with one element per item, in order.
template <typename T>
Json::Value ArrayOf(const std::vector<T>& items) {
  // Created as an array so that an empty list is written as [] and not as null.
  Json::Value array(Json::arrayValue);
  for (const T& item : items) array.append(ToJson(item));
  return array;
}

Json::Value ToJson(const WaveformOutcome& wave) {
  Json::Value entry;
  entry["channelType"] = wave.nChannelType;
  entry["requested"] = ArrayOf(wave.requested);
  entry["answered"] = wave.bAnswered;
  entry["interval"] = wave.nInterval;
  entry["rows"] = Json::UInt64(wave.nRows);
  return entry;
}

Json::Value DialogPart(const BrowseReport& report) {
  Json::Value dialog;
  // JSON has no pointers, so the window handle is written as an unsigned number.
  dialog["hwnd"] = Json::UInt64(reinterpret_cast<uintptr_t>(report.placement.hParentWnd));
  dialog["x"] = report.placement.x;
  dialog["y"] = report.placement.y;
  dialog["width"] = report.placement.width;
  dialog["height"] = report.placement.height;
  dialog["entryPoints"] = report.bEntryPoints;
  dialog["gridLineVisible"] = report.nGridLineVisible;
  dialog["bkColor"] = report.strBkColor;
  dialog["chartColors"] = ArrayOf(report.chartColours);
  dialog["fileNames"] = ArrayOf(report.initialFiles);
  dialog["groups"] = ArrayOf(report.groups);
  return dialog;
}

Json::Value ChannelPart(const BrowseReport& report) {
  Json::Value channels;
  channels["answered"] = report.bChannelsAnswered;
  channels["aiNames"] = ArrayOf(report.aiNames);
  channels["diNames"] = ArrayOf(report.diNames);
  channels["startTime"] = report.strStartTime;
  channels["sampleCount"] = report.nSampleCount;
  channels["ai"] = ArrayOf(report.analogues);
  return channels;
}

// The group, files, channels, waveforms and charts are those of the latest round, since ClearRound
// drops the earlier ones. The dialog part and the callback counts cover the whole dialog.
Json::Value RecordOf(const BrowseReport& report) {
  Json::Value root;
  root["dialog"] = DialogPart(report);
  root["group"] = report.strGroup;
  root["filesQueried"] = report.bFilesQueried;
  root["files"] = ArrayOf(report.files);
  root["file"] = report.strFile;
  root["channels"] = ChannelPart(report);
  root["unknownChannels"] = ArrayOf(report.unknownChannels);
  root["waveforms"] = ArrayOf(report.waveforms);
  root["charts"] = ArrayOf(report.charts);
  root["chartFolder"] = report.strChartFolder;
  root["notes"] = ArrayOf(report.notes);
  Json::Value calls;
  calls["UpdateFRFileList"] = report.nFileListCalls;
  calls["UpdateChannel"] = report.nChannelCalls;
  calls["UpdateChart"] = report.nChartCalls;
  calls["foreignWindow"] = report.nForeignWindowCalls;
  root["callbacks"] = calls;
  root["closed"] = report.bClosed;
  // Present only after the dialog was closed, so a handle of 0 is not mistaken for a dialog still
  // open.
  if (report.bClosed) root["closedHwnd"] = Json::UInt64(report.closedWindow);
  return root;
}

}  // namespace

bool WriteBrowseRecord(const BrowseReport& report, const std::string& strPath, std::string& strError) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;  // names stay readable; the library's texts are UTF-8
  // The record is built beside its target and renamed at the end, so a reader of strPath never
  // finds half a record. Being in the same folder also keeps the rename within one file system.
  std::string strTmp = strPath + ".tmp";
  {
    std::ofstream out(strTmp, std::ios::binary | std::ios::trunc);
    std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(RecordOf(report), &out);
    out << '\n';
    out.close();
    // Tested after close, because buffered bytes may reach the disk only then and a full disk
    // would show no earlier. A file that could not be opened is caught here too, as the stream
    // stays failed.
    if (!out) {
      strError = "cannot write " + strTmp;
      std::remove(strTmp.c_str());
      return false;
    }
  }
  // Until this succeeds, an earlier record at strPath is untouched.
  if (std::rename(strTmp.c_str(), strPath.c_str()) != 0) {
    strError = "cannot rename " + strTmp + " to " + strPath;
    std::remove(strTmp.c_str());
    return false;
  }
  return true;
}
