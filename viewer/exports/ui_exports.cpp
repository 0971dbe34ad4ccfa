// The five exports of the user-interface library, C linkage, as the plug-in looks them up.
#include <cstdio>
#include <exception>
#include <list>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/module_export.h"
#include "platform/ui_contract.h"
#include "viewer/batch/browse_flow.h"
#include "viewer/batch/browse_record.h"
#include "viewer/batch/browse_summary.h"
#include "viewer/exports/host_stopping.h"
#include "viewer/live/live_host_hook.h"
#include "viewer/live/live_registry.h"
#include "viewer/batch/terminal_chooser.h"
#include "viewer/exports/ui_output.h"
#include "viewer/exports/ui_session.h"
#include "viewer/exports/viewer_closed_hook.h"

extern "C" {
// The definitions further down take their C linkage and export attribute from these declarations,
// so a definition whose parameters differ would become a separate C++ overload. The lists are
// passed by value as std::list, so caller and library must agree on the C++ standard library's
// layout.
FR_EXPORT void ShowDialog(UI_PARAM* pParam, FR_GROUP_TABLE* pGroupTable, std::list<std::string> fileNames,
                          std::list<std::string> chartColors, int32_t gridLineVisible, const char* bkColor,
                          CPlugFaultRecord* pPlug);
FR_EXPORT void CloseDialog(HWND hParentWnd);
FR_EXPORT void UpdateFRFileList(std::list<std::string> fileNames, HWND hParentWnd);
FR_EXPORT void UpdateChannel(std::list<std::string> aiNames, std::list<std::string> diNames,
                             FR_CHANNEL_INFO channelInfo, HWND hParentWnd);
FR_EXPORT void UpdateChart(std::list<std::string> chartRows, int32_t interval, HWND hParentWnd);
// The host's optional hook, not one of the plug-in's.
FR_EXPORT void SetViewerClosedHook(PFN_VIEWERCLOSED pfnClosed, void* pContext);
FR_EXPORT int BrowseReadSomething(HWND hParentWnd);
}

// A lookup by name checks no types. These assertions turn a signature that drifts from the
// contract's function pointer types into a compile error instead of a corrupted call.
static_assert(std::is_same<decltype(&ShowDialog), PFN_SHOWDIALOG>::value, "ShowDialog signature");
static_assert(std::is_same<decltype(&CloseDialog), PFN_CLOSEDIALOG>::value, "CloseDialog signature");
static_assert(std::is_same<decltype(&UpdateFRFileList), PFN_UPDATEFRFILELIST>::value, "UpdateFRFileList signature");
static_assert(std::is_same<decltype(&UpdateChannel), PFN_UPDATECHANNEL>::value, "UpdateChannel signature");
static_assert(std::is_same<decltype(&UpdateChart), PFN_UPDATECHART>::value, "UpdateChart signature");
static_assert(std::is_same<decltype(&SetViewerClosedHook), PFN_SETVIEWERCLOSEDHOOK>::value,
              "SetViewerClosedHook signature");

namespace {

// Where the record goes and whether to print; kept from ShowDialog for CloseDialog.
std::string g_strRecordPath;
// Only the batch path of ShowDialog sets these two; the live path returns before it.
bool g_bQuiet = false;

// The live viewer: the dialog is served to a browser and ShowDialog returns at once.
void ShowLive(const BrowseOptions& opts, UI_PARAM* pParam, FR_GROUP_TABLE* pGroupTable,
              const std::list<std::string>& fileNames, const std::list<std::string>& chartColors,
              int32_t gridLineVisible, const char* bkColor, CPlugFaultRecord* pPlug) {
  // The live path fills no batch report, so the option warnings go straight to standard error.
  for (const std::string& strWarning : opts.warnings) std::fprintf(stderr, "faultRecorduid: %s\n", strWarning.c_str());
  LiveDialogData data;
  data.pParam = pParam;
  data.pGroupTable = pGroupTable;
  // The list pointers refer to ShowDialog's by-value parameters, which end when that call returns.
  data.pFileNames = &fileNames;
  data.pChartColors = &chartColors;
  data.gridLineVisible = gridLineVisible;
  data.pszBkColor = bkColor;
  data.pPlug = pPlug;
  data.units = opts.units;
  ShowLiveDialog(data, opts.nLivePort);
}

void SaveRecord(const BrowseReport& report) {
  // An empty path means that no record is wanted. A failed write is only reported, and the browse
  // goes on.
  if (g_strRecordPath.empty()) return;
  std::string strError;
  if (!WriteBrowseRecord(report, g_strRecordPath, strError))
    std::fprintf(stderr, "faultRecorduid: %s\n", strError.c_str());
}

// Runs rounds until the chooser is done; the record is saved after each round. Later rounds
// draw into subfolders, so that they do not overwrite the charts of the first.
void Browse(UiSession& session, const BrowseOptions& opts) {
  CEnvironmentChooser envChooser(opts);
  CTerminalChooser termChooser(opts, stdin, UiOutput());
  // The cast gives both branches of the conditional a common type. Both choosers are built each
  // time, and they live until the last round ends.
  IBrowseChooser& chooser = opts.bInteractive ? static_cast<IBrowseChooser&>(termChooser) : envChooser;
  BrowseOptions roundOpts = opts;
  int nRound = 1;
  // The first round runs without a look at pending signals. After each round a pending stop signal
  // ends the loop before BrowseAgain, so a host that is stopping is not held up by a prompt.
  do {
    // Built from opts and not from roundOpts, so the names do not nest: with the folder "charts"
    // the second round draws into "charts/round2" and the third into "charts/round3".
    if (nRound > 1) roundOpts.strChartFolder = opts.strChartFolder + "/round" + std::to_string(nRound);
    ++nRound;
    RunBrowseRound(session, roundOpts, chooser);
    if (!opts.bQuiet) PrintRoundSummary(session.report, UiOutput());
    // Saved before the next question, so the record is on disk while the chooser waits for the
    // operator.
    SaveRecord(session.report);
  } while (!HostAskedToStop() && chooser.BrowseAgain());
}

// Nothing may be thrown back into the plug-in: every export ends here on an exception.
void ReportException(const char* pszExport) {
  try {
    // Throws the exception being handled once more to learn its type. This works only when called
    // from inside a catch block; with no exception in flight a bare throw ends the process.
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "faultRecorduid: %s failed: %s\n", pszExport, e.what());
  } catch (...) {
    std::fprintf(stderr, "faultRecorduid: %s failed\n", pszExport);
  }
}

}  // namespace

void ShowDialog(UI_PARAM* pParam, FR_GROUP_TABLE* pGroupTable, std::list<std::string> fileNames,
                std::list<std::string> chartColors, int32_t gridLineVisible, const char* bkColor,
                CPlugFaultRecord* pPlug) {
  try {
    BrowseOptions opts = ReadBrowseOptions();
    // The live path leaves the batch session, the record path and the quiet flag untouched.
    if (opts.bLive) {
      ShowLive(opts, pParam, pGroupTable, fileNames, chartColors, gridLineVisible, bkColor, pPlug);
      return;
    }
    UiSession& session = TheSession();
    // Kept before the browse starts, so that CloseDialog still knows them if a round ends in an
    // exception.
    g_strRecordPath = opts.strRecordPath;
    g_bQuiet = opts.bQuiet;
    TakeDialogData(session, pParam, pGroupTable, fileNames, chartColors, gridLineVisible, bkColor, pPlug);
    // The warnings go ahead of the notes already in the report, and so into the summary printed
    // next and the saved record.
    session.report.notes.insert(session.report.notes.begin(), opts.warnings.begin(), opts.warnings.end());
    if (!opts.bQuiet) PrintDialogSummary(session.report, UiOutput());
    // The whole batch browse, with all its rounds, runs inside this call; ShowDialog returns only
    // after the last one.
    Browse(session, opts);
  } catch (...) {
    ReportException("ShowDialog");
  }
}

void CloseDialog(HWND hParentWnd) {
  try {
    // The live viewer is asked first. When it takes the window, the batch session must not be
    // marked closed and its record is not written again.
    if (CloseLiveDialog(hParentWnd)) return;
    UiSession& session = TheSession();
    session.report.bClosed = true;
    session.report.closedWindow = reinterpret_cast<uintptr_t>(hParentWnd);
    if (!g_bQuiet) {
      std::fprintf(UiOutput(), "faultRecorduid: dialog in window %#lx closed\n",
                   static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hParentWnd)));
      std::fflush(UiOutput());
    }
    // Writes the record again at the same path, now with the closing and its window handle.
    SaveRecord(session.report);
  } catch (...) {
    ReportException("CloseDialog");
  }
}

void UpdateFRFileList(std::list<std::string> fileNames, HWND hParentWnd) {
  try {
    // The by-value list is moved on, not copied. InboxFor then picks the inbox: that of a live
    // query under way on this thread, else the session's, which also counts the call.
    ReceiveFileList(std::move(fileNames), hParentWnd);
  } catch (...) {
    ReportException("UpdateFRFileList");
  }
}

void UpdateChannel(std::list<std::string> aiNames, std::list<std::string> diNames, FR_CHANNEL_INFO channelInfo,
                   HWND hParentWnd) {
  try {
    ReceiveChannel(std::move(aiNames), std::move(diNames), channelInfo, hParentWnd);
  } catch (...) {
    ReportException("UpdateChannel");
  }
}

void UpdateChart(std::list<std::string> chartRows, int32_t interval, HWND hParentWnd) {
  try {
    // Chart rows can be many, so they too are moved and not copied on their way to the inbox.
    ReceiveChart(std::move(chartRows), interval, hParentWnd);
  } catch (...) {
    ReportException("UpdateChart");
  }
}

void SetViewerClosedHook(PFN_VIEWERCLOSED pfnClosed, void* pContext) { RegisterViewerClosedHook(pfnClosed, pContext); }

int BrowseReadSomething(HWND hParentWnd) {
  try {
    // There is one session for the library, so the answer is about the latest batch dialog only;
    // the handle of an earlier window gives -1.
    const UiSession& session = TheSession();
    // No batch browse in this window (the live viewer's), or none that could ask the server.
    if (session.hParentWnd != hParentWnd || session.report.groups.empty()) return -1;
    return BrowseReadFromServer(session.report) ? 1 : 0;
  } catch (...) {
    ReportException("BrowseReadSomething");
    // A failure answers like a window without a batch browse, so the host does not take it for
    // "read nothing", which is 0.
    return -1;
  }
}
