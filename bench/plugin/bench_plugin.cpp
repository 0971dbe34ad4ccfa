// bench_plugin: GetFRFileDetail end to end over 127.0.0.1 against the floor of the same work.
//
// The query: request, a reply of real numbers (32 x 20,000, and a long recording of 96 x 300,000),
// strict parse, rows, UpdateChart. The floor: a bare libcurl transfer of the same request and
// reply plus a strict JsonCpp parse and release of the whole text. Query and floor take turns;
// prints the ratio of each pair's times with its spread, the peak heap of one query, and for the
// long recording a whole host run (a fresh process that loads the module and runs the query once),
// in turn with the floor: its time against the floor's and its peak memory against the reply.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <httplib.h>
#include <json/json.h>
#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/heap_peak.h"
#include "bench/support/paired_ratio.h"
#include "platform/qp_plugin_core.h"
#include "platform/ui_contract.h"
#include "platform/win_api.h"
#include "plugin/faultrecordplug.h"
#include "tests/support/temp_root.h"
#include "tests/support/waveform_reply.h"

namespace {

struct BENCH_CASE {
  const char* szName;
  int nChannels;
  int nSamples;
  bool bHostRun;  // the long case: pairs within a time budget, a host run
};

const BENCH_CASE kCases[] = {{"32x20000", 32, 20000, false}, {"96x300000", 96, 300000, true}};
// Seconds that each ratio of the long case may take; its first three pairs are taken in any case.
const double kLongBudgetSeconds = 60;
const BENCH_CASE* g_pCase = &kCases[0];
const char kRequestBody[] =
    "{\"channelList\":[\"Ua\"],\"channeltype\":0,\"fileName\":\"F1\",\"groupName\":\"G1\",\"type\":"
    "\"ALL\"}\n";

// The server runs in a child process, so that neither its time nor its memory counts here.
struct SERVER_PROCESS {
  pid_t pid = -1;
  int nPort = 0;
};

SERVER_PROCESS StartServer(const std::string& strReply) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  SERVER_PROCESS server;
  server.pid = fork();
  if (server.pid == 0) {
    close(fds[0]);
    httplib::Server svr;
    svr.Post("/getFileInfo",
             [&](const httplib::Request&, httplib::Response& res) { res.set_content(strReply, "application/json"); });
    int nPort = svr.bind_to_any_port("127.0.0.1");
    if (write(fds[1], &nPort, sizeof nPort) != sizeof nPort) _exit(1);
    close(fds[1]);
    svr.listen_after_bind();
    _exit(0);
  }
  close(fds[1]);
  if (read(fds[0], &server.nPort, sizeof server.nPort) != sizeof server.nPort) std::abort();
  close(fds[0]);
  return server;
}

size_t g_nReplyBytes = 0;
SERVER_PROCESS g_server;
CPlugFaultRecord* g_pPlug = nullptr;
PFN_GETFRFILEDETAIL g_pfnGetFRFileDetail = nullptr;
std::unique_ptr<CTempRoot> g_pRoot;

// A platform root naming the server, with the plug-in's log on, and one plug-in object whose
// user-interface library is benchui.dll.
void SetUpPlugIn() {
  g_pRoot = std::make_unique<CTempRoot>("frbench");
  if (g_pRoot->Path().empty()) std::abort();
  std::filesystem::create_directories(g_pRoot->Path() / "log");
  if (!g_pRoot->WriteCfg("FaultRecordSet.ini",
                         "[General]\nIP=127.0.0.1\nPort=" + std::to_string(g_server.nPort) + "\nTimeout=30\n") ||
      !g_pRoot->WriteCfg("debug.ini", "[FAULTRECORD]\nDebugFlag=1\nDebugLevel=3\n")) {
    std::abort();
  }

  std::string strLib = std::string(FR_BENCH_LIB_DIR) + "/libfaultrecord.so";
  void* pModule = dlopen(strLib.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (pModule == nullptr) std::abort();
  auto pfnCreate = reinterpret_cast<PFN_CREATEPLUGIN>(dlsym(pModule, "CreatePlugIn"));
  g_pfnGetFRFileDetail = reinterpret_cast<PFN_GETFRFILEDETAIL>(dlsym(pModule, "GetFRFileDetail"));
  g_pPlug = static_cast<CPlugFaultRecord*>(pfnCreate("bench"));
  g_pPlug->m_hUILib = LoadLibraryA((std::string(FR_BENCH_LIB_DIR) + "/benchui.dll").c_str());
  if (g_pPlug->m_hUILib == nullptr) std::abort();
}

int g_nStdout = -1;
int g_nDevNull = -1;

// The request client prints every reply to standard output, as it should; here that output goes
// to /dev/null, so that a terminal's speed does not count.
void RunQuery() {
  std::fflush(stdout);
  dup2(g_nDevNull, STDOUT_FILENO);
  g_pfnGetFRFileDetail("F1", "G1", {"Ua"}, 0, g_pPlug);
  std::fflush(stdout);
  dup2(g_nStdout, STDOUT_FILENO);
  if (g_pPlug->m_chartDataList.size() != static_cast<size_t>(g_pCase->nChannels)) std::abort();
}

size_t AppendBody(char* pData, size_t nSize, size_t nCount, void* pBody) {
  static_cast<std::string*>(pBody)->append(pData, nSize * nCount);
  return nSize * nCount;
}

// The floor: one easy transfer of the same request on a fresh connection, then a strict parse.
void RunFloor() {
  std::string strBody;
  curl_slist* pHeaders = curl_slist_append(nullptr, "Content-Type: application/json;charset=utf-8");
  pHeaders = curl_slist_append(pHeaders, "Accept:");
  pHeaders = curl_slist_append(pHeaders, "Expect:");
  CURL* h = curl_easy_init();
  std::string strUrl = "http://127.0.0.1:" + std::to_string(g_server.nPort) + "/getFileInfo";
  curl_easy_setopt(h, CURLOPT_URL, strUrl.c_str());
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, kRequestBody);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, pHeaders);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &strBody);
  curl_easy_perform(h);
  curl_easy_cleanup(h);
  curl_slist_free_all(pHeaders);

  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string strErrors;
  if (!reader->parse(strBody.data(), strBody.data() + strBody.size(), &root, &strErrors)) std::abort();
  benchmark::DoNotOptimize(root);
}

}  // namespace

namespace {

// Peak and current memory of this process from the system's own counts, in bytes.
struct PROCESS_MEMORY {
  double dPeakResident = 0;  // VmHWM
  double dPeakMapped = 0;    // VmPeak: address space, what a 32-bit process runs out of
  double dResident = 0;      // VmRSS
};

PROCESS_MEMORY ReadProcessMemory() {
  PROCESS_MEMORY memory;
  FILE* pFile = std::fopen("/proc/self/status", "r");
  if (pFile == nullptr) return memory;
  char szLine[256];
  while (std::fgets(szLine, sizeof szLine, pFile) != nullptr) {
    double dKb = 0;
    if (std::sscanf(szLine, "VmHWM: %lf kB", &dKb) == 1) memory.dPeakResident = dKb * 1024;
    if (std::sscanf(szLine, "VmPeak: %lf kB", &dKb) == 1) memory.dPeakMapped = dKb * 1024;
    if (std::sscanf(szLine, "VmRSS: %lf kB", &dKb) == 1) memory.dResident = dKb * 1024;
  }
  std::fclose(pFile);
  return memory;
}

double NowSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The host run: this program started afresh with --host-run PORT CHANNELS; it loads the module,
// runs the query once, and prints its peak memory, its memory before and after the query and
// the size of the rows the module keeps. Answers the exit status.
int HostRun(int nPort, int nChannels) {
  g_nStdout = dup(STDOUT_FILENO);
  g_nDevNull = open("/dev/null", O_WRONLY);
  g_server.nPort = nPort;
  BENCH_CASE oneCase = *g_pCase;
  oneCase.nChannels = nChannels;
  g_pCase = &oneCase;
  SetUpPlugIn();
  const double dBefore = ReadProcessMemory().dResident;
  RunQuery();
  PROCESS_MEMORY memory = ReadProcessMemory();
  double dRows = 0;
  for (const std::string& strRow : g_pPlug->m_chartDataList) dRows += strRow.capacity();
  delete g_pPlug;
  g_pRoot.reset();
  std::printf("%.0f %.0f %.0f %.0f %.0f\n", memory.dPeakResident, memory.dPeakMapped, dBefore, memory.dResident, dRows);
  return 0;
}

struct HOST_RUN {
  double dSeconds = 0;
  double dPeakResident = 0;
  double dPeakMapped = 0;
  double dBefore = 0;  // resident before the query
  double dAfter = 0;   // ... and after it
  double dRows = 0;    // the rows the module keeps
};

HOST_RUN TimeHostRun(const char* pszSelf) {
  HOST_RUN run;
  std::string strCommand = std::string(pszSelf) + " --host-run " + std::to_string(g_server.nPort) + " " +
                           std::to_string(g_pCase->nChannels);
  double dStart = NowSeconds();
  FILE* pChild = popen(strCommand.c_str(), "r");
  if (pChild == nullptr) std::abort();
  if (std::fscanf(pChild, "%lf %lf %lf %lf %lf", &run.dPeakResident, &run.dPeakMapped, &run.dBefore, &run.dAfter,
                  &run.dRows) != 5) {
    std::abort();
  }
  if (pclose(pChild) != 0) std::abort();
  run.dSeconds = NowSeconds() - dStart;
  return run;
}

// A side of the pairs: the time of one run in ms, its peak heap kept in peaks. The count starts
// once release has dropped what the previous run left.
frbench::Side TimedPeak(void (*pfnRun)(), void (*pfnRelease)(), std::vector<double>& peaks) {
  return [pfnRun, pfnRelease, &peaks] {
    double dMs = 0;
    const size_t nPeak = frbench::PeakHeapOf(pfnRelease, [&] { dMs = frbench::MsPerRun(pfnRun, 1); });
    peaks.push_back(static_cast<double>(nPeak));
    return dMs;
  };
}

void DropRows() { g_pPlug->m_chartDataList.clear(); }
void NoRelease() {}

std::vector<double> PerReply(const std::vector<double>& values) {
  std::vector<double> ratios;
  for (double d : values) ratios.push_back(d / static_cast<double>(g_nReplyBytes));
  return ratios;
}

std::string Megabytes(const char* pszWhat, const std::vector<double>& values) {
  char szText[96];
  std::snprintf(szText, sizeof szText, "%s median %.1f MB", pszWhat, frbench::SpreadOf(values).dMedian / 1048576.0);
  return szText;
}

// The host runs in turn with the floor: time, then peak memory against the reply.
void PairHostRuns(const BENCH_CASE& benchCase, const char* pszSelf) {
  std::vector<HOST_RUN> runs;
  const frbench::CPairs pairs = frbench::TakePairs(
      [&] {
        runs.push_back(TimeHostRun(pszSelf));
        return runs.back().dSeconds * 1000.0;
      },
      [] { return frbench::MsPerRun(RunFloor, 1); }, frbench::LongCase(kLongBudgetSeconds));
  const std::string strName = benchCase.szName;
  frbench::PrintPairs("host run/floor " + strName, pairs, frbench::AtMost(1.3), "host run", "floor", "ms");
  std::vector<double> peaks, mapped;
  for (const HOST_RUN& run : runs) {
    peaks.push_back(run.dPeakResident);
    mapped.push_back(run.dPeakMapped);
  }
  frbench::PrintRatio("host peak memory/reply " + strName, frbench::SpreadOf(PerReply(peaks)), frbench::AtMost(4),
                      Megabytes("peak", peaks) + ", " + Megabytes("address space", mapped));
  const HOST_RUN& last = runs.back();
  std::printf(
      "%s: host resident before the query %.1f MB, after it %.1f MB: %.1f MB more, for "
      "%.1f MB of rows that the module keeps (the library here keeps none; last host run)\n",
      benchCase.szName, last.dBefore / 1048576.0, last.dAfter / 1048576.0, (last.dAfter - last.dBefore) / 1048576.0,
      last.dRows / 1048576.0);
}

void RunCase(const BENCH_CASE& benchCase, const char* pszSelf) {
  g_pCase = &benchCase;
  {
    std::string strReply = WaveformReply(benchCase.nChannels, benchCase.nSamples, 1);
    g_nReplyBytes = strReply.size();
    g_server = StartServer(strReply);
  }  // the server child has its own copy; this process keeps none, as a host would
  malloc_trim(0);
  SetUpPlugIn();
  std::printf("=== case %s: %d channels x %d samples, reply %zu bytes (%s build)\n", benchCase.szName,
              benchCase.nChannels, benchCase.nSamples, g_nReplyBytes, sizeof(void*) == 4 ? "32-bit" : "native");
  std::fflush(stdout);

  RunQuery();  // warm-up: connection set-up paths, log file creation
  RunFloor();
  std::vector<double> queryPeaks, floorPeaks;
  const frbench::CPairs pairs =
      frbench::TakePairs(TimedPeak(RunQuery, DropRows, queryPeaks), TimedPeak(RunFloor, NoRelease, floorPeaks),
                         benchCase.bHostRun ? frbench::LongCase(kLongBudgetSeconds) : frbench::ShortCase());
  const std::string strName = benchCase.szName;
  frbench::PrintPairs("GetFRFileDetail/floor " + strName, pairs, frbench::AtMost(1.1), "GetFRFileDetail", "floor",
                      "ms");
  frbench::PrintRatio("peak heap of one query/reply " + strName, frbench::SpreadOf(PerReply(queryPeaks)),
                      frbench::NoGoal(), Megabytes("query", queryPeaks) + ", " + Megabytes("floor", floorPeaks));
  frbench::PrintRatio("peak heap of one query/floor's " + strName, frbench::CPairs{queryPeaks, floorPeaks}.Ratio(),
                      frbench::NoGoal());
  delete g_pPlug;
  g_pPlug = nullptr;
  g_pRoot.reset();

  if (benchCase.bHostRun) PairHostRuns(benchCase, pszSelf);
  kill(g_server.pid, SIGTERM);
  waitpid(g_server.pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--host-run") {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return HostRun(std::atoi(argv[2]), std::atoi(argv[3]));
  }
  g_nStdout = dup(STDOUT_FILENO);
  g_nDevNull = open("/dev/null", O_WRONLY);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // FR_BENCH_CASE=NAME runs one case only; --quick the short ones.
  const char* pszOnly = std::getenv("FR_BENCH_CASE");
  const bool bQuick = frbench::QuickRun(argc, argv);
  for (const BENCH_CASE& benchCase : kCases) {
    if (pszOnly != nullptr && std::string(pszOnly) != benchCase.szName) continue;
    if (bQuick && benchCase.bHostRun) continue;
    RunCase(benchCase, argv[0]);
  }
  curl_global_cleanup();
  return 0;
}
