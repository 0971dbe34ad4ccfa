// bench_live: the live viewer from the page's channel request (with the recording's details, which
// the library asks frserver for itself) to the waveform drawn, in chromium over frhost --stay and
// frserver, against the plug-in's own waveform query (GetFRFileDetail into a user-interface
// library that drops the rows) for the same channels of the same recording.
// Page and query take turns; prints the ratio of each pair with its spread for 32 channels x 20,000
// samples and 8 x 200,000, and for a fault recording of 32 x 20,000 whose five three-phase sets
// the page's fault summary works through before it counts the recording drawn; and for a long
// recording (96 x 200,000, one drawing a sample) the same ratio and the host's peak memory from
// the page's request to the drawn waveform against the reply's size, and its memory after each
// drawing. Then the page's list of 100,000 recordings: from the library's answer to the rows
// painted, and a click on one.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <httplib.h>

#include "bench/support/paired_ratio.h"
#include "platform/qp_plugin_core.h"
#include "platform/ui_contract.h"
#include "platform/win_api.h"
#include "plugin/faultrecordplug.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_root.h"

namespace {

struct CCase {
  const char* szName;  // of the benchmark and of the recording below the group's folder
  int nChannels;
  int nSamples;
  int nRuns;         // of each side of a pair, its sample their mean
  bool bFault;       // written by fr_fault_recordings --large: sets of UA..IC, then auxiliaries
  bool bHostMemory;  // the long case: pairs within a time budget, the host's memory around each drawing
};
const CCase kCases[] = {{"32x20000", 32, 20000, 3, false, false},
                        {"8x200000", 8, 200000, 3, false, false},
                        {"32x20000-fault", 32, 20000, 3, true, false},
                        // A 20 s recording at 10 kHz: the server writes its values as texts of
                        // up to 9 digits, so that 96 x 300,000 would pass the request client's
                        // 256 MiB reply limit.
                        {"96x200000", 96, 200000, 1, false, true}};
// Seconds that the long case's pairs may take; its first three are taken in any case.
const double kLongBudgetSeconds = 90;
const char kGroup[] = "FR01";
// A group of 100,000 recordings for the page's list, opened after kGroup each time.
const char kListGroup[] = "FR02";
constexpr int kListRecordings = 100000;
constexpr int kListRepetitions = 5;

std::string RecordingFile(const CCase& c) { return std::string("BENCH_") + c.szName + ".cfg"; }

std::list<std::string> ChannelNames(const CCase& c) {
  std::list<std::string> names;
  if (!c.bFault) {
    for (int k = 1; k <= c.nChannels; ++k) names.push_back("S" + std::to_string(k) + " (V)");
    return names;
  }
  for (int nSet = 1; 6 * nSet <= c.nChannels; ++nSet) {
    for (const char* szName : {"UA", "UB", "UC", "IA", "IB", "IC"})
      names.push_back("L" + std::to_string(nSet) + " " + szName);
  }
  for (int k = static_cast<int>(names.size()) + 1; k <= c.nChannels; ++k) names.push_back("AUX" + std::to_string(k));
  return names;
}

[[noreturn]] void Fail(const std::string& strWhat) {
  std::fprintf(stderr, "bench_live: %s\n", strWhat.c_str());
  std::exit(1);
}

std::unique_ptr<CTempRoot> g_pRoot;
CChildProcess g_server, g_host, g_driver;
CPlugFaultRecord* g_pPlug = nullptr;
PFN_GETFRFILEDETAIL g_pfnGetFRFileDetail = nullptr;
int g_nStdout = -1, g_nDevNull = -1;
int g_nServerPort = 0;

void Run(const std::vector<std::string>& argv) {
  std::string strOutput;
  if (RunToEnd(argv, {}, strOutput) != 0) Fail(argv[0] + " failed: " + strOutput);
}

// Sample data and the recordings of the cases below the root, frserver on a free port.
void StartServer() {
  g_pRoot = std::make_unique<CTempRoot>("frbenchlive");
  const std::filesystem::path root = g_pRoot->Path();
  if (root.empty()) Fail("no temporary root");
  std::filesystem::create_directories(root / "log");
  Run({FR_BENCH_SAMPLEGEN, "--data", (root / "data").string()});
  for (const CCase& c : kCases) {
    const std::string strBase = (root / "data" / kGroup / ("BENCH_" + std::string(c.szName))).string();
    if (c.bFault) Run({FR_BENCH_FAULTGEN, "--large", strBase, std::to_string(c.nChannels), std::to_string(c.nSamples)});
    else
      Run({FR_BENCH_SINEGEN, strBase, std::to_string(c.nChannels), std::to_string(c.nSamples),
           c.bHostMemory ? "10000" : "4000"});
  }
  Run({FR_BENCH_MANYGEN, (root / "data" / kListGroup).string(), std::to_string(kListRecordings)});
  // Line data for the fault recording's first circuit, so that the page locates its fault.
  std::ofstream((root / "data" / "lines.ini").string())
      << "[" << kGroup << "/Line 1]\nlength_km = 100\nr1 = 0.03\nx1 = 0.3\nr0 = 0.1\nx0 = 1.0\n";
  // The index goes with the root, not below $HOME.
  if (!g_server.StartTalking({FR_BENCH_FRSERVER, "--data", (root / "data").string(), "--listen", "127.0.0.1", "--port",
                              "0", "--index", (root / "index.sqlite").string()},
                             {}, true))
    Fail("frserver does not start");
  std::string strPort;
  if (!g_server.ReadLine(strPort)) Fail("frserver reported no port");
  g_server.Drain();
  g_nServerPort = std::atoi(strPort.c_str());
  if (!g_pRoot->WriteCfg("FaultRecordSet.ini", "[General]\nIP=127.0.0.1\nPort=" + strPort + "\nTimeout=120\n") ||
      !g_pRoot->WriteCfg("debug.ini", "[FAULTRECORD]\nDebugFlag=1\nDebugLevel=3\n")) {
    Fail("cannot write the settings");
  }
}

// frhost with the library in live mode, and the browser driver on its address.
void StartViewer() {
  if (!g_host.StartTalking({FR_BENCH_FRHOST, "--library", FR_BENCH_LIB_DIR "/libfaultrecord.so", "--stay"},
                           {{"FRUI_LIVE", "1"}, {"FR_ANSI_CODEPAGE", "UTF-8"}}, true))
    Fail("frhost does not start");
  std::string strLine, strUrl;
  while (strUrl.empty() && g_host.ReadLine(strLine)) {
    size_t nAt = strLine.find("live viewer at http://");
    if (nAt != std::string::npos) strUrl = strLine.substr(nAt + 15);
  }
  if (strUrl.empty()) Fail("frhost printed no address");
  // The request client prints every reply body; draining it keeps the host from waiting on the pipe.
  g_host.Drain();
  if (!g_driver.StartTalking({FR_BENCH_NODE, FR_BENCH_DRIVER, strUrl}, {{"FR_NODE_MODULES", FR_BENCH_NODE_MODULES}},
                             false))
    Fail("the browser driver does not start");
}

// The plug-in object in this process, with the library that drops the rows.
void SetUpPlugIn() {
  void* pModule = dlopen(FR_BENCH_LIB_DIR "/libfaultrecord.so", RTLD_NOW | RTLD_LOCAL);
  if (pModule == nullptr) Fail("cannot load the plug-in");
  auto pfnCreate = reinterpret_cast<PFN_CREATEPLUGIN>(dlsym(pModule, "CreatePlugIn"));
  g_pfnGetFRFileDetail = reinterpret_cast<PFN_GETFRFILEDETAIL>(dlsym(pModule, "GetFRFileDetail"));
  g_pPlug = static_cast<CPlugFaultRecord*>(pfnCreate("bench"));
  g_pPlug->m_hUILib = LoadLibraryA(FR_BENCH_LIB_DIR "/benchui.dll");
  if (g_pPlug->m_hUILib == nullptr) Fail("cannot load benchui.dll");
}

// The request client prints each reply; here to /dev/null, so a terminal's speed does not count.
void RunQuery(const CCase& c) {
  std::fflush(stdout);
  dup2(g_nDevNull, STDOUT_FILENO);
  g_pfnGetFRFileDetail(RecordingFile(c).c_str(), kGroup, ChannelNames(c), 0, g_pPlug);
  std::fflush(stdout);
  dup2(g_nStdout, STDOUT_FILENO);
  if (g_pPlug->m_chartDataList.size() != static_cast<size_t>(c.nChannels)) Fail("the query gave no rows");
}

struct CPageTimes {
  double dDrawnMs = 0.0;     // from the page's channel request to the last chart drawn
  double dReplyMs = 0.0;     // the drawing's part until the waveform replies were read
  double dChannelsMs = 0.0;  // the channel request, details included
  double dAnalysisMs = 0.0;  // the fault analysis after the charts were drawn
  double dLocationMs = 0.0;  // the distance computation of the fault location (NaN when none ran)
};

CPageTimes DrawInPage(const CCase& c) {
  std::string strAnswer;
  if (!g_driver.Ask(std::string(kGroup) + " " + RecordingFile(c), strAnswer)) Fail("the browser driver ended");
  CPageTimes times;
  char* pEnd = nullptr;
  times.dDrawnMs = std::strtod(strAnswer.c_str(), &pEnd);
  times.dReplyMs = std::strtod(pEnd, &pEnd);
  times.dChannelsMs = std::strtod(pEnd, &pEnd);
  times.dAnalysisMs = std::strtod(pEnd, &pEnd);
  times.dLocationMs = std::strtod(pEnd, nullptr);
  if (pEnd == strAnswer.c_str() || !(times.dDrawnMs > 0)) Fail("the page did not draw: " + strAnswer);
  return times;
}

// The host: the child of this process running frhost.
pid_t HostPid() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string strPid, strComm, strState;
    pid_t nParent = 0;
    if (stat >> strPid >> strComm >> strState >> nParent && nParent == getpid() && strComm == "(frhost)") {
      return static_cast<pid_t>(std::atoi(strPid.c_str()));
    }
  }
  Fail("no frhost among the children");
}

// A line "Key: N kB" of the host's status, in bytes.
double HostStatus(pid_t nPid, const char* pszKey) {
  std::ifstream status("/proc/" + std::to_string(nPid) + "/status");
  std::string strLine;
  while (std::getline(status, strLine)) {
    if (strLine.compare(0, std::strlen(pszKey), pszKey) == 0)
      return std::atof(strLine.c_str() + std::strlen(pszKey) + 1) * 1024;
  }
  return 0;
}

// The peak resident size counts afresh from now.
void ResetHostPeak(pid_t nPid) {
  std::ofstream clear("/proc/" + std::to_string(nPid) + "/clear_refs");
  clear << "5";
}

// The size of the server's reply to the waveform query of the case, as the plug-in asks it.
size_t ReplyBytes(const CCase& c) {
  std::string strBody = "{\"channelList\":[";
  bool bFirst = true;
  for (const std::string& strName : ChannelNames(c)) {
    strBody += (bFirst ? "\"" : ",\"") + strName + "\"";
    bFirst = false;
  }
  strBody += std::string("],\"channeltype\":0,\"fileName\":\"") + RecordingFile(c) + "\",\"groupName\":\"" + kGroup +
             "\",\"type\":\"ALL\"}\n";
  httplib::Client client("127.0.0.1", g_nServerPort);
  client.set_read_timeout(120, 0);
  auto res = client.Post("/getFileInfo", strBody, "application/json;charset=utf-8");
  if (!res) Fail("frserver gave no reply");
  return res->body.size();
}

// The page's parts and the host's memory, drawing by drawing.
struct CPageRecord {
  std::vector<double> reply, channels, drawing, analysis, location;
  std::vector<double> hostPeak, hostAfter;
};

// A side of the pairs: the page drawn nRuns times, the mean time; with bHostMemory the host's
// peak resident memory is counted afresh for each drawing.
frbench::Side PageSide(const CCase& c, CPageRecord& record) {
  return [&c, &record] {
    const pid_t nHost = c.bHostMemory ? HostPid() : 0;
    double dMs = 0;
    for (int nRun = 0; nRun < c.nRuns; ++nRun) {
      if (c.bHostMemory) ResetHostPeak(nHost);
      const CPageTimes times = DrawInPage(c);
      if (c.bHostMemory) {
        record.hostPeak.push_back(HostStatus(nHost, "VmHWM:"));
        record.hostAfter.push_back(HostStatus(nHost, "VmRSS:"));
      }
      dMs += times.dDrawnMs;
      record.reply.push_back(times.dReplyMs);
      record.channels.push_back(times.dChannelsMs);
      record.drawing.push_back(times.dDrawnMs - times.dChannelsMs - times.dReplyMs);
      record.analysis.push_back(times.dAnalysisMs);
      if (times.dLocationMs >= 0) record.location.push_back(times.dLocationMs);
    }
    return dMs / c.nRuns;
  };
}

double Median(const std::vector<double>& values) { return frbench::SpreadOf(values).dMedian; }

void RunCase(const CCase& c) {
  RunQuery(c);    // warm-up: the server's cache of the recording, the log file
  DrawInPage(c);  // warm-up: the page's code, the first selection of the recording
  const double dReply = c.bHostMemory ? static_cast<double>(ReplyBytes(c)) : 0;
  const double dHostBefore = c.bHostMemory ? HostStatus(HostPid(), "VmRSS:") : 0;
  CPageRecord record;
  const frbench::CPairs pairs = frbench::TakePairs(
      PageSide(c, record), [&c] { return frbench::MsPerRun([&c] { RunQuery(c); }, c.nRuns); },
      c.bHostMemory ? frbench::LongCase(kLongBudgetSeconds) : frbench::ShortCase());
  frbench::PrintPairs(std::string("page drawn/GetFRFileDetail ") + c.szName, pairs, frbench::AtMost(1.5), "page",
                      "GetFRFileDetail", "ms");
  std::vector<double> replyToQuery;
  for (size_t i = 0; i < record.reply.size() && i / c.nRuns < pairs.b.size(); ++i)
    replyToQuery.push_back(record.reply[i] / pairs.b[i / c.nRuns]);
  std::printf(
      "%s: page's parts, medians: channel request %.1f ms, Draw to the replies read %.1f ms (ratio to "
      "GetFRFileDetail %.2f), drawing after them %.1f ms, of which the analysis %.1f ms\n",
      c.szName, Median(record.channels), Median(record.reply), Median(replyToQuery), Median(record.drawing),
      Median(record.analysis));
  if (!record.location.empty()) {
    frbench::PrintFigure(std::string("fault location's distance computation ") + c.szName,
                         frbench::SpreadOf(record.location), frbench::AtMost(10), " ms");
  }
  if (!c.bHostMemory) return;
  std::vector<double> peakToReply;
  for (double dPeak : record.hostPeak) peakToReply.push_back(dPeak / dReply);
  char szDetail[200];
  std::snprintf(szDetail, sizeof szDetail,
                "reply %.1f MB, host resident before the drawings %.1f MB, peak median %.1f MB, address space %.1f MB",
                dReply / 1048576.0, dHostBefore / 1048576.0, Median(record.hostPeak) / 1048576.0,
                HostStatus(HostPid(), "VmSize:") / 1048576.0);
  frbench::PrintRatio(std::string("host peak memory/reply ") + c.szName, frbench::SpreadOf(peakToReply),
                      frbench::AtMost(4), szDetail);
  std::string strAfter;
  for (double dAfter : record.hostAfter)
    strAfter += (strAfter.empty() ? "" : ", ") + frbench::FigureText(dAfter / 1048576.0);
  std::printf("%s: host resident after each drawing: %s MB\n", c.szName, strAfter.c_str());
}

// The page's list of kListGroup: from the library's answer to the rows painted, and a click's
// answer, each repetition opening the group afresh.
void MeasureList() {
  std::vector<double> shown, click, library;
  for (int nRepetition = 0; nRepetition < kListRepetitions; ++nRepetition) {
    std::string strAnswer;
    if (!g_driver.Ask(std::string("LIST ") + kListGroup + " " + kGroup, strAnswer)) Fail("the browser driver ended");
    char* pEnd = nullptr;
    shown.push_back(std::strtod(strAnswer.c_str(), &pEnd));
    click.push_back(std::strtod(pEnd, &pEnd));
    library.push_back(std::strtod(pEnd, nullptr));
    if (pEnd == strAnswer.c_str() || !(shown.back() > 0)) Fail("the page did not show the list: " + strAnswer);
  }
  std::printf(
      "list of %d recordings: the library's answer median %.0f ms; the page from it to the rows painted "
      "median %.1f ms (goal at most 300), a click to its answer painted median %.1f ms (goal at most 50)\n",
      kListRecordings, Median(library), Median(shown), Median(click));
}

}  // namespace

int main(int argc, char** argv) {
  g_nStdout = dup(STDOUT_FILENO);
  g_nDevNull = open("/dev/null", O_WRONLY);
  StartServer();
  SetUpPlugIn();
  StartViewer();
  const bool bQuick = frbench::QuickRun(argc, argv);
  for (const CCase& c : kCases) {
    if (!bQuick || !c.bHostMemory) RunCase(c);
  }
  MeasureList();
  std::fflush(stdout);
  g_driver.CloseInput();  // its input ends: it closes the browser and exits
  g_driver.Wait();
  g_host.Stop();
  g_server.Stop();
  delete g_pPlug;
  g_pRoot.reset();
  return 0;
}
