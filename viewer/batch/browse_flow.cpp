// Walks from the recorder groups down to charts, one query at a time.
#include "viewer/batch/browse_flow.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "viewer/batch/chart_output.h"
#include "viewer/exports/host_stopping.h"
#include "viewer/live/details/query_cause.h"

namespace {

// Why the server gave the plug-in nothing for the request, in the live viewer's words: the
// server asked directly, at the address of the module's settings.
std::string ServerCause(const char* pszRequestName, const std::string& strGroup, const std::string& strFile,
                        bool bFileList) {
  // The settings are read afresh and the server is asked a second time, after the plug-in's own
  // query brought no callback. The text therefore tells how the server answers now, which need not
  // be what the plug-in met.
  const CServerAnswer answer = PostToServer(ReadServerSettings(), pszRequestName, ServerRequestBody(strGroup, strFile));
  return CauseOfAnswer(answer, strGroup, bFileList).strText;
}

// The plug-in passes its background colour setting as a zero-terminated char[24].
constexpr size_t kBkColorBytes = 24;

// QueryWaveform notes this before a query and again before drawing, so a round that asks for both
// channel types can note it twice.
const char kStopping[] = "the host is stopping: no more queries or charts";

// A fixed text field as a string: up to its first zero, never past its end.
std::string FieldText(const char* pField, size_t nWidth) { return std::string(pField, strnlen(pField, nWidth)); }

// Copies the groups out of the plug-in's table, so that the choosers and the reports work on
// strings of their own. A corrected count leaves a note but does not end the browse.
std::vector<GroupEntry> ReadGroups(const FR_GROUP_TABLE& table, std::vector<std::string>& notes) {
  std::vector<GroupEntry> groups;
  // The count comes from the plug-in and bounds the loop over a fixed array: -1 becomes 0, and a
  // count beyond the array becomes the array's size. Without the clamp the loop could read past
  // the table.
  const int32_t nCount = std::clamp(table.count, 0, static_cast<int32_t>(std::size(table.groups)));
  if (nCount != table.count) {
    notes.push_back("the group table claims " + std::to_string(table.count) + " groups; read as " +
                    std::to_string(nCount));
  }
  for (int32_t i = 0; i < nCount; ++i) {
    const FR_GROUP& group = table.groups[i];
    groups.push_back(
        {FieldText(group.code, sizeof(group.code)), FieldText(group.desc, sizeof(group.desc)), group.number});
  }
  return groups;
}

// The file list of a group other than the first, asked of the plug-in; false when no list came.
bool QueryFileList(UiSession& session, const std::string& strGroup) {
  // Only the entry point is tested here; RunBrowseRound has already returned when the table itself
  // is null.
  if (session.pGroupTable->pfnGetFRFileByGroupCode == nullptr) {
    session.report.notes.push_back("the group table has no file-list entry point");
    return false;
  }
  // The callback raises this flag while the query below is still running. It must be lowered
  // first, or an answer from an earlier query would pass for this one.
  session.inbox.bFileList = false;
  session.pGroupTable->pfnGetFRFileByGroupCode(strGroup.c_str(), session.pPlug);
  // Set before the answer is looked at: it says that the files were asked for, not that they came.
  session.report.bFilesQueried = true;
  if (!session.inbox.bFileList) {
    session.report.notes.push_back("no file list arrived for group " + strGroup + ": " +
                                   ServerCause("getFileName_list", strGroup, "", true));
    return false;
  }
  // A list that arrived but is empty still counts as success here; ChooseGroupAndFile tests for
  // that afterwards.
  session.report.files.assign(session.inbox.fileNames.begin(), session.inbox.fileNames.end());
  return true;
}

// The channels of the file; false when UpdateChannel did not arrive.
bool QueryChannels(UiSession& session) {
  // Needs strFile and strGroup in the report, so it runs after ChooseGroupAndFile. The answer goes
  // into the report, where the choosers, the charts and the record take it from.
  BrowseReport& report = session.report;
  if (session.pGroupTable->pfnGetChannelInofByFileName == nullptr) {
    report.notes.push_back("the group table has no channel-information entry point");
    return false;
  }
  // Lowered before the call for the same reason as bFileList in QueryFileList.
  session.inbox.bChannel = false;
  session.pGroupTable->pfnGetChannelInofByFileName(report.strFile.c_str(), report.strGroup.c_str(), session.pPlug);
  report.bChannelsAnswered = session.inbox.bChannel;
  if (!report.bChannelsAnswered) {
    report.notes.push_back("no channel information arrived for " + report.strFile + ": " +
                           ServerCause("getChannelInfo", report.strGroup, report.strFile, false));
    return false;
  }
  const FR_CHANNEL_INFO& info = session.inbox.channelInfo;
  report.aiNames.assign(session.inbox.aiNames.begin(), session.inbox.aiNames.end());
  report.diNames.assign(session.inbox.diNames.begin(), session.inbox.diNames.end());
  report.strStartTime = FieldText(info.startTime, sizeof(info.startTime));
  report.nSampleCount = info.sampleCount;
  report.analogues.clear();
  // The record carries its own count beside the name lists, so analogues may differ in length from
  // aiNames. The count is held to the array as in ReadGroups, but without a note.
  const int32_t nCount = std::clamp(info.aiCount, 0, static_cast<int32_t>(std::size(info.ai)));
  for (int32_t i = 0; i < nCount; ++i) {
    report.analogues.push_back({FieldText(info.ai[i].name, sizeof(info.ai[i].name)), info.ai[i].min, info.ai[i].max});
  }
  return true;
}

// Asks for the samples of the channels of one type and draws what arrives.
void QueryWaveform(UiSession& session, const std::vector<std::string>& channels, int32_t nChannelType,
                   const ChartContext& ctx) {
  BrowseReport& report = session.report;
  // Each way out of this method adds wave to the report, so a query that was skipped or not
  // answered still shows there, with bAnswered false and no rows.
  WaveformOutcome wave;
  wave.nChannelType = nChannelType;
  wave.requested = channels;
  if (session.pGroupTable->pfnGetFRFileDetail == nullptr) {
    report.notes.push_back("the group table has no waveform entry point");
    report.waveforms.push_back(wave);
    return;
  }
  if (HostAskedToStop()) {
    report.notes.push_back(kStopping);
    report.waveforms.push_back(wave);
    return;
  }
  // Lowered just before the query, so that the digital query cannot take the analogue query's
  // answer for its own.
  session.inbox.bChart = false;
  // The entry point takes the names as a std::list, built here in the order in which they were
  // chosen.
  session.pGroupTable->pfnGetFRFileDetail(report.strFile.c_str(), report.strGroup.c_str(),
                                          std::list<std::string>(channels.begin(), channels.end()), nChannelType,
                                          session.pPlug);
  wave.bAnswered = session.inbox.bChart;
  if (wave.bAnswered) {
    wave.nInterval = session.inbox.nInterval;
    wave.nRows = session.inbox.chartRows.size();
    // Asked again because the host may have begun to stop while the query ran. The rows are then
    // counted in the report but not drawn.
    if (HostAskedToStop()) {
      report.notes.push_back(kStopping);
    } else {
      DrawWaveformCharts(wave, session.inbox.chartRows, ctx, report);
    }
  } else {
    // Unlike the other two queries, this one does not ask the server for the cause; the note sends
    // the reader to the plug-in's log instead.
    report.notes.push_back(std::string("no waveform arrived for the ") + (nChannelType == 1 ? "digital" : "analogue") +
                           " channels (see the plug-in's log)");
  }
  report.waveforms.push_back(wave);
}

// Starts a round afresh: what the previous round found is dropped, the dialog data stay.
void ClearRound(BrowseReport& report) {
  // A field that a round fills must be cleared here, or it would show through when the next round
  // ends early. The notes and the callback counts are left alone and go on growing from round to
  // round.
  report.strGroup.clear();
  report.bFilesQueried = false;
  report.files.clear();
  report.strFile.clear();
  report.bChannelsAnswered = false;
  report.aiNames.clear();
  report.diNames.clear();
  report.analogues.clear();
  report.strStartTime.clear();
  report.nSampleCount = 0;
  report.unknownChannels.clear();
  report.waveforms.clear();
  report.charts.clear();
}

// Picks the group and its files; false when the browse cannot go on.
bool ChooseGroupAndFile(UiSession& session, IBrowseChooser& chooser, const BrowseOptions& opts) {
  BrowseReport& report = session.report;
  if (report.groups.empty()) {
    report.notes.push_back("the dialog got no recorder group");
    return false;
  }
  int nGroup = chooser.ChooseGroup(report.groups);
  if (nGroup < 0) {
    report.notes.push_back("no recorder group chosen" +
                           (opts.strGroup.empty() ? "" : " (FRUI_GROUP=" + opts.strGroup + " is not a group)"));
    return false;
  }
  // Stored before the files are asked for, so that the summary can name the group even when no
  // list arrives.
  report.strGroup = report.groups[static_cast<size_t>(nGroup)].strCode;
  // The dialog opens with the first group's files; any other group is asked for.
  if (nGroup == 0) {
    report.files = report.initialFiles;
  } else if (!QueryFileList(session, report.strGroup)) {
    return false;
  }
  // Catches both an empty list handed over with the dialog and one that QueryFileList received
  // empty.
  if (report.files.empty()) {
    report.notes.push_back("group " + report.strGroup +
                           " has no file: " + ServerCause("getFileName_list", report.strGroup, "", true));
    return false;
  }
  int nFile = chooser.ChooseFile(report.files);
  if (nFile < 0) {
    report.notes.push_back(
        "no file chosen" +
        (opts.strFile.empty() ? "" : " (FRUI_FILE=" + opts.strFile + " is not a file of " + report.strGroup + ")"));
    return false;
  }
  report.strFile = report.files[static_cast<size_t>(nFile)];
  return true;
}

}  // namespace

void TakeDialogData(UiSession& session, const UI_PARAM* pParam, FR_GROUP_TABLE* pGroupTable,
                    const std::list<std::string>& fileNames, const std::list<std::string>& chartColors,
                    int32_t gridLineVisible, const char* pszBkColor, CPlugFaultRecord* pPlug) {
  BrowseReport& report = session.report;
  // Resets the report and the inbox before anything is filled in, since ReadGroups below already
  // adds notes. The reference stays valid because the object is assigned to, not replaced.
  report = BrowseReport();
  session.inbox = CallbackInbox();
  session.pGroupTable = pGroupTable;
  session.pPlug = pPlug;
  // Without a parameter block the placement stays zeroed, and the session's parent window is taken
  // from that zeroed placement.
  if (pParam != nullptr) report.placement = *pParam;
  session.hParentWnd = report.placement.hParentWnd;
  if (pGroupTable != nullptr) {
    report.groups = ReadGroups(*pGroupTable, report.notes);
    // True only when all three queries can be made. It is for the report; each query still tests
    // its own entry point.
    report.bEntryPoints = pGroupTable->pfnGetFRFileByGroupCode != nullptr &&
                          pGroupTable->pfnGetChannelInofByFileName != nullptr &&
                          pGroupTable->pfnGetFRFileDetail != nullptr;
  }
  report.initialFiles.assign(fileNames.begin(), fileNames.end());
  report.chartColours.assign(chartColors.begin(), chartColors.end());
  report.nGridLineVisible = gridLineVisible;
  report.strBkColor = pszBkColor != nullptr ? FieldText(pszBkColor, kBkColorBytes) : "";
}

// An empty file list does not count as something read, and neither do the groups. The files,
// channels and waveforms are those of the latest round, while initialFiles lasts for the whole
// dialog.
bool BrowseReadFromServer(const BrowseReport& report) {
  const bool bWaveform = std::any_of(report.waveforms.begin(), report.waveforms.end(),
                                     [](const WaveformOutcome& waveform) { return waveform.bAnswered; });
  return !report.initialFiles.empty() || !report.files.empty() || report.bChannelsAnswered || bWaveform;
}

void RunBrowseRound(UiSession& session, const BrowseOptions& opts, IBrowseChooser& chooser) {
  BrowseReport& report = session.report;
  ClearRound(report);
  report.strChartFolder = opts.strChartFolder;
  // The query methods use the table without a test of their own, so a null one has to end the
  // round here.
  if (session.pGroupTable == nullptr) {
    report.notes.push_back("the dialog got no group table");
    return;
  }
  // The order matters: the channels are asked for by the file and group just chosen. Whichever
  // step fails has already left its note.
  if (!ChooseGroupAndFile(session, chooser, opts) || !QueryChannels(session)) return;

  ChannelChoice choice = chooser.ChooseChannels(report.aiNames, report.diNames);
  report.unknownChannels = choice.unknown;
  ChartContext ctx;
  ctx.strFolder = opts.strChartFolder;
  ctx.chartColours = report.chartColours;
  ctx.bGrid = report.nGridLineVisible != 0;
  ctx.strBkColor = report.strBkColor;
  ctx.strStartTime = report.strStartTime;
  ctx.dIntervalUnitSeconds = opts.dIntervalSeconds;
  ctx.units = opts.units;
  // Analogue (0) and digital (1) channels go in separate queries, so each type has its own
  // interval, rows and entry in the report. A type with no chosen channel is not asked for.
  if (!choice.analogue.empty()) QueryWaveform(session, choice.analogue, 0, ctx);
  if (!choice.digital.empty()) QueryWaveform(session, choice.digital, 1, ctx);
  if (choice.analogue.empty() && choice.digital.empty()) report.notes.push_back("no channel chosen to draw");
}
