// bench_plugin: GetFRFileDetail end to end over 127.0.0.1 against the floor of the same work.
//
// The query: request, a reply of 32 x 20,000 real numbers, strict parse, rows, UpdateChart.
// The floor: a bare libcurl transfer of the same request and reply plus a strict JsonCpp parse.
// Prints the ratio of the medians and the peak heap of one query.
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

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <new>
#include <string>

#include "bench/support/median_reporter.h"
#include "platform/qp_plugin_core.h"
#include "platform/ui_contract.h"
#include "platform/win_api.h"
#include "plugin/faultrecordplug.h"
#include "tests/support/temp_root.h"

namespace {

const int kChannels = 32;
const int kSamples = 20000;
const char kRequestBody[] =
    "{\"channelList\":[\"Ua\"],\"channeltype\":0,\"fileName\":\"F1\",\"groupName\":\"G1\",\"type\":"
    "\"ALL\"}\n";

// Heap use of this process, counted by the replaced operator new and delete below.
std::atomic<size_t> g_nHeapNow{0};
std::atomic<size_t> g_nHeapPeak{0};

void CountAllocation(void* p) {
  size_t nNow = g_nHeapNow += malloc_usable_size(p);
  size_t nPeak = g_nHeapPeak.load();
  while (nNow > nPeak && !g_nHeapPeak.compare_exchange_weak(nPeak, nNow)) {
  }
}

// Peak heap above the level at the start, while fn runs.
template <typename FN>
size_t PeakHeapOf(FN fn) {
  size_t nStart = g_nHeapNow.load();
  g_nHeapPeak = nStart;
  fn();
  return g_nHeapPeak.load() - nStart;
}

// A reply of kChannels rows of kSamples real numbers with six significant digits.
std::string MakeReply() {
  std::string strReply = "{\"result\":200,\"interval\":1,\"comDataList\":[";
  char szValue[32];
  for (int c = 0; c < kChannels; ++c) {
    strReply += c ? ",[" : "[";
    for (int s = 0; s < kSamples; ++s) {
      std::snprintf(szValue, sizeof szValue, "%s%.6g", s ? "," : "",
                    1000.0 * std::sin(0.001 * s + c) + 0.5);
      strReply += szValue;
    }
    strReply += "]";
  }
  return strReply + "]}";
}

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
    svr.Post("/getFileInfo", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(strReply, "application/json");
    });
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

std::string g_strReply;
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
  if (g_pPlug->m_chartDataList.size() != kChannels) std::abort();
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
  if (!reader->parse(strBody.data(), strBody.data() + strBody.size(), &root, &strErrors))
    std::abort();
  benchmark::DoNotOptimize(root);
}

void BM_GetFRFileDetail(benchmark::State& state) {
  for (auto _ : state) RunQuery();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_strReply.size()));
}

void BM_Floor(benchmark::State& state) {
  for (auto _ : state) RunFloor();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_strReply.size()));
}

BENCHMARK(BM_GetFRFileDetail)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

void* operator new(size_t nSize) {
  void* p = std::malloc(nSize ? nSize : 1);
  if (p == nullptr) throw std::bad_alloc();
  CountAllocation(p);
  return p;
}
void* operator new[](size_t nSize) { return operator new(nSize); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_nHeapNow -= malloc_usable_size(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

int main(int argc, char** argv) {
  g_nStdout = dup(STDOUT_FILENO);
  g_nDevNull = open("/dev/null", O_WRONLY);
  g_strReply = MakeReply();
  g_server = StartServer(g_strReply);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  SetUpPlugIn();
  std::printf("reply: %d channels x %d samples, %zu bytes\n", kChannels, kSamples,
              g_strReply.size());

  RunQuery();  // warm-up: connection set-up paths, log file creation
  size_t nQueryPeak = PeakHeapOf(RunQuery);
  size_t nFloorPeak = PeakHeapOf(RunFloor);

  benchmark::Initialize(&argc, argv);
  CMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  double dQuery = reporter.Median("BM_GetFRFileDetail");
  double dFloor = reporter.Median("BM_Floor");
  if (dQuery > 0 && dFloor > 0) {
    std::printf("GetFRFileDetail median %.1f ms, floor median %.1f ms\n", dQuery, dFloor);
    std::printf("ratio GetFRFileDetail/floor: %.2f (goal at most 1.3)\n", dQuery / dFloor);
  }
  std::printf("peak heap of one query: %.1f MB (floor: %.1f MB)\n", nQueryPeak / 1048576.0,
              nFloorPeak / 1048576.0);

  delete g_pPlug;
  kill(g_server.pid, SIGTERM);
  waitpid(g_server.pid, nullptr, 0);
  g_pRoot.reset();
  curl_global_cleanup();
  return 0;
}
