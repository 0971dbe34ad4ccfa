// frserver answering getFileInfo for a large recording, against the floor of the same work:
// reading the data file and formatting every value as the reply's texts, in the same run;
// getFileName_list over a group of many recordings, against the folder listed once; and the
// frserver program's peak memory for a very large getFileInfo, against the reply's size.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "bench/support/median_reporter.h"
#include "standins/comtrade/comtrade_writer.h"
#include "standins/frserver/fr_server.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kChannels = 32;
constexpr size_t kSamples = 100000;
// 30 s at 10 kHz of 96 channels: a reply of about 237 MB.
constexpr int kLargeChannels = 96;
constexpr size_t kLargeSamples = 300000;

// How a large recording looks: its size, and the factor a of channel c as c's units of
// 10^-decimals; the large one's values have about five digits, as its reply is about 237 MB.
struct CShape {
  int nChannels;
  size_t nSamples;
  double dAmplitude;
  int64_t (*pfnFactorUnits)(int c);
  double dFactorDivisor;
};

const CShape kBigShape = {kChannels, kSamples, 350.0, [](int c) -> int64_t { return 123 + c; }, 1e4};
const CShape kLargeShape = {kLargeChannels, kLargeSamples, 35.0, [](int c) -> int64_t { return 12 + c % 10; }, 1e2};

// A large recording: sine channels with decimal factors, 2013 BINARY, in a temporary folder.
class CBigRecording {
 public:
  explicit CBigRecording(const CShape& shape) : m_shape(shape) {
    std::string strTemplate = (fs::temp_directory_path() / "frbench-XXXXXX").string();
    m_root = mkdtemp(&strTemplate[0]);
    fs::create_directory(m_root / "BIG");
    CComtradeRecording rec;
    rec.m_config.m_rates = {{10000, static_cast<int64_t>(shape.nSamples)}};
    for (int c = 0; c < shape.nChannels; ++c) {
      CAnalogChannel channel;
      channel.m_nIndex = c + 1;
      channel.m_strName = "CH" + std::to_string(c + 1);
      channel.m_dA = shape.pfnFactorUnits(c) / shape.dFactorDivisor;  // a short decimal, as recorders write them
      rec.m_config.m_analogs.push_back(channel);
      std::vector<double> values(shape.nSamples);
      for (size_t s = 0; s < shape.nSamples; ++s) values[s] = shape.dAmplitude * std::sin(0.0314159 * s + c);
      rec.m_analogValues.push_back(std::move(values));
      m_channels.push_back(channel.m_strName);
    }
    rec.m_nSamples = shape.nSamples;
    std::string strError;
    if (!WriteComtrade(rec, m_root / "BIG" / "big", CWriteOptions(), strError))
      std::fprintf(stderr, "%s\n", strError.c_str());
  }
  ~CBigRecording() {
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  const fs::path& Root() const { return m_root; }
  fs::path DataFile() const { return m_root / "BIG" / "big.dat"; }
  const CShape& Shape() const { return m_shape; }
  std::string Request() const {
    std::string strBody = "{\"channelList\":[";
    for (size_t i = 0; i < m_channels.size(); ++i) strBody += (i ? ",\"" : "\"") + m_channels[i] + "\"";
    return strBody + "],\"channeltype\":0,\"fileName\":\"big.cfg\",\"groupName\":\"BIG\",\"type\":\"ALL\"}\n";
  }

 private:
  fs::path m_root;
  CShape m_shape;
  std::vector<std::string> m_channels;
};

const CBigRecording& Big() {
  static const CBigRecording big(kBigShape);
  return big;
}

// Made only when a benchmark asks for it: it takes a few seconds and about 300 MB to write.
const CBigRecording& Large() {
  static const CBigRecording large(kLargeShape);
  return large;
}

constexpr int kListedRecordings = 2000;

// A group of many small recordings, as a recorder's folder fills over the years.
class CManyRecordings {
 public:
  CManyRecordings() {
    std::string strTemplate = (fs::temp_directory_path() / "frbench-list-XXXXXX").string();
    m_root = mkdtemp(&strTemplate[0]);
    fs::create_directory(m_root / "MANY");
    const char kCfg[] =
        "S,D,1999\n1,1A,0D\n1,VA,A,,kV,1,0,0,-32767,32767,1,1,P\n50\n1\n1000,1\n"
        "01/02/2026,03:04:05.000000\n01/02/2026,03:04:05.000000\nASCII\n1\n";
    for (int i = 0; i < kListedRecordings; ++i) {
      const fs::path stem = m_root / "MANY" / ("rec" + std::to_string(i));
      std::ofstream(stem.string() + ".cfg") << kCfg;
      std::ofstream(stem.string() + ".dat") << "1,0,1\n";
    }
  }
  ~CManyRecordings() {
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  const fs::path& Root() const { return m_root; }

 private:
  fs::path m_root;
};

const CManyRecordings& Many() {
  static const CManyRecordings many;
  return many;
}

// The floor of a file list: the folder listed once, each entry's links resolved, names sorted.
void BM_Floor_ListFolder(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(Many().Root() / "MANY", ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code ecCanonical;
      if (it->path().extension() == ".cfg") names.push_back(fs::canonical(it->path(), ecCanonical).filename().string());
    }
    std::sort(names.begin(), names.end());
    benchmark::DoNotOptimize(names.data());
  }
}

void BM_Handler_GetFileNameList(benchmark::State& state) {
  CServerSettings settings;
  CRequestHandlers handlers(Many().Root(), settings);
  for (auto _ : state) {
    const CReply reply = handlers.Answer("getFileName_list", "{\"groupName\":\"MANY\",\"type\":\"ALL\"}\n");
    if (reply.m_nResult != 200) {
      state.SkipWithError("getFileName_list failed");
      break;
    }
  }
}

// The floor: the data file read, each 16-bit value scaled (exactly, in units of the decimal
// factor, as the reader does) and written as a quoted shortest text.
void FloorReadAndFormat(benchmark::State& state, const CBigRecording& big) {
  const fs::path path = big.DataFile();
  const CShape& shape = big.Shape();
  const int nChannels = shape.nChannels;
  const size_t nSamples = shape.nSamples;
  size_t nBytes = 0;
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    const std::string strData((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t nRowSize = 8 + 2 * nChannels;
    std::string strOut;
    strOut.reserve(nChannels * nSamples * 12);
    char szText[32];
    for (int c = 0; c < nChannels; ++c) {
      const int64_t nUnits = shape.pfnFactorUnits(c);
      for (size_t s = 0; s < nSamples; ++s) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(strData.data()) + s * nRowSize + 8 + 2 * c;
        const int16_t nRaw = static_cast<int16_t>(p[0] | (p[1] << 8));
        strOut += '"';
        strOut.append(
            szText, std::to_chars(szText, szText + 32, static_cast<double>(nRaw * nUnits) / shape.dFactorDivisor).ptr);
        strOut += "\",";
      }
    }
    nBytes = strOut.size();
    benchmark::DoNotOptimize(strOut.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nBytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nChannels * nSamples));
}

void BM_Floor_ReadAndFormat(benchmark::State& state) { FloorReadAndFormat(state, Big()); }
void BM_Floor_ReadAndFormat_Large(benchmark::State& state) { FloorReadAndFormat(state, Large()); }

// The server on a loopback port, with nCache recordings kept in memory (0: read on every request).
void ServeAndMeasure(benchmark::State& state, size_t nCache) {
  CServerOptions options;
  options.m_strDataDir = Big().Root().string();
  options.m_nPort = 0;
  options.m_settings.m_nCacheEntries = nCache;
  CFrServer server(options);
  std::string strError;
  if (!server.Bind(strError)) {
    state.SkipWithError(strError.c_str());
    return;
  }
  std::thread serving([&server] { server.Run(); });
  httplib::Client client("127.0.0.1", server.Port());
  client.set_read_timeout(120, 0);
  const std::string strRequest = Big().Request();
  size_t nBytes = 0;
  for (auto _ : state) {
    const auto reply = client.Post("/getFileInfo", strRequest, "application/json");
    if (!reply || reply->status != 200) {
      state.SkipWithError("getFileInfo failed");
      break;
    }
    nBytes = reply->body.size();
  }
  server.Stop();
  serving.join();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nBytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kChannels * kSamples));
}

// The reply's text built without HTTP, piece by piece as the server sends it, the recording
// kept in memory: what the transport adds shows.
void BM_Handler_GetFileInfo_Cached(benchmark::State& state) {
  CServerSettings settings;
  CRequestHandlers handlers(Big().Root(), settings);
  const std::string strRequest = Big().Request();
  size_t nBytes = 0;
  for (auto _ : state) {
    const CReply reply = handlers.Answer("getFileInfo", strRequest);
    if (reply.m_nResult != 200 || !reply.m_writeRest) {
      state.SkipWithError("getFileInfo failed");
      break;
    }
    nBytes = reply.m_strBody.size();
    reply.m_writeRest([&nBytes](std::string_view piece) {
      benchmark::DoNotOptimize(piece.data());
      nBytes += piece.size();
      return true;
    });
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nBytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kChannels * kSamples));
}

void BM_Server_GetFileInfo_ReadEachTime(benchmark::State& state) { ServeAndMeasure(state, 0); }
void BM_Server_GetFileInfo_Cached(benchmark::State& state) { ServeAndMeasure(state, 4); }

// The frserver program to measure: this build's, or the one FR_BENCH_FRSERVER names (the
// 32-bit build's, say, measured by this native benchmark).
const char* ServerProgram() {
  const char* szProgram = std::getenv("FR_BENCH_FRSERVER");
  return szProgram && *szProgram ? szProgram : FR_FRSERVER_PATH;
}

// The frserver program serving a folder, its standard output read for the port it took; its
// peak memory is taken when it has ended.
class CServerProcess {
 public:
  explicit CServerProcess(const fs::path& data) {
    int nOut[2];
    if (pipe(nOut) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, nOut[1], 1);
    posix_spawn_file_actions_addclose(&actions, nOut[0]);
    const std::string strData = data.string();
    const char* argv[] = {ServerProgram(), "--data", strData.c_str(), "--port", "0", nullptr};
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(nOut[1]);
    char szLine[32] = {};
    FILE* pOut = fdopen(nOut[0], "r");
    if (pOut && fgets(szLine, sizeof szLine, pOut)) m_nPort = std::atoi(szLine);
    if (pOut) fclose(pOut);
  }
  ~CServerProcess() { Stop(); }
  int Port() const { return m_nPort; }
  // Ends the program; answers its peak resident memory in bytes (0 when it did not run). Read
  // from the program's own status: the rusage of a child spawned without a copy of the parent's
  // memory also counts the parent's peak.
  size_t Stop() {
    if (m_pid <= 0) return m_nPeakBytes;
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    for (std::string strLine; std::getline(status, strLine);) {
      if (strLine.compare(0, 7, "VmHWM:\t") == 0) m_nPeakBytes = std::strtoull(strLine.c_str() + 7, nullptr, 10) * 1024;
    }
    kill(m_pid, SIGTERM);
    int nStatus = 0;
    waitpid(m_pid, &nStatus, 0);
    m_pid = -1;
    return m_nPeakBytes;
  }

 private:
  pid_t m_pid = -1;
  int m_nPort = 0;
  size_t m_nPeakBytes = 0;
};

size_t g_nLargeReplyBytes = 0, g_nLargePeakBytes = 0;

// The whole request as a user meets it: frserver started, asked once for every channel of the
// large recording (loaded from the files, as on the first request), and stopped.
void BM_Process_GetFileInfo_Large(benchmark::State& state) {
  const std::string strRequest = Large().Request();
  for (auto _ : state) {
    CServerProcess server(Large().Root());
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(300, 0);
    const auto reply = client.Post("/getFileInfo", strRequest, "application/json");
    if (!reply || reply->status != 200) {
      state.SkipWithError("getFileInfo of the large recording failed");
      break;
    }
    g_nLargeReplyBytes = reply->body.size();
    state.PauseTiming();
    g_nLargePeakBytes = std::max(g_nLargePeakBytes, server.Stop());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLargeChannels * kLargeSamples));
}

BENCHMARK(BM_Floor_ReadAndFormat)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Handler_GetFileInfo_Cached)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Server_GetFileInfo_ReadEachTime)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Server_GetFileInfo_Cached)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Floor_ListFolder)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Handler_GetFileNameList)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// One request each: the large case is about memory, and a few seconds a run.
BENCHMARK(BM_Floor_ReadAndFormat_Large)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Process_GetFileInfo_Large)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Big();
  Many();
  CMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double dFloor = reporter.Median("BM_Floor_ReadAndFormat");
  std::printf("ratio getFileInfo read each time / floor: %.2f\n",
              reporter.Median("BM_Server_GetFileInfo_ReadEachTime") / dFloor);
  std::printf("ratio getFileInfo cached / floor: %.2f\n", reporter.Median("BM_Server_GetFileInfo_Cached") / dFloor);
  std::printf("ratio reply without HTTP, cached / floor: %.2f\n",
              reporter.Median("BM_Handler_GetFileInfo_Cached") / dFloor);
  std::printf("ratio file list of %d recordings / folder listed once: %.2f\n", kListedRecordings,
              reporter.Median("BM_Handler_GetFileNameList") / reporter.Median("BM_Floor_ListFolder"));
  if (g_nLargeReplyBytes > 0) {
    std::printf("ratio getFileInfo %d x %zu by the frserver program, started and loading / floor: %.2f\n",
                kLargeChannels, kLargeSamples,
                reporter.Median("BM_Process_GetFileInfo_Large") / reporter.Median("BM_Floor_ReadAndFormat_Large"));
    std::printf("ratio frserver peak memory / reply, %d x %zu: %.2f (peak %.1f MB, reply %.1f MB, %s)\n",
                kLargeChannels, kLargeSamples, static_cast<double>(g_nLargePeakBytes) / g_nLargeReplyBytes,
                g_nLargePeakBytes / 1e6, g_nLargeReplyBytes / 1e6, ServerProgram());
  }
  benchmark::Shutdown();
  return 0;
}
