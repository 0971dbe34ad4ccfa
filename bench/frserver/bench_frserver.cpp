// frserver answering getFileInfo for a large recording, against the floor of the same work:
// reading the data file and formatting every value as the reply's texts, in the same run; and
// getFileName_list over a group of many recordings, against the folder listed once.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "bench/support/median_reporter.h"
#include "tools/comtrade/comtrade_writer.h"
#include "tools/frserver/fr_server.h"

namespace fs = std::filesystem;

namespace {

constexpr int kChannels = 32;
constexpr size_t kSamples = 100000;

// The factor a of channel c in units of 0.0001.
int64_t FactorUnits(int c) { return 123 + c; }

// The large recording: 32 sine channels with decimal factors, 2013 BINARY, in a temporary folder.
class CBigRecording {
 public:
  CBigRecording() {
    std::string strTemplate = (fs::temp_directory_path() / "frbench-XXXXXX").string();
    m_root = mkdtemp(&strTemplate[0]);
    fs::create_directory(m_root / "BIG");
    CComtradeRecording rec;
    rec.m_config.m_rates = {{10000, static_cast<int64_t>(kSamples)}};
    for (int c = 0; c < kChannels; ++c) {
      CAnalogChannel channel;
      channel.m_nIndex = c + 1;
      channel.m_strName = "CH" + std::to_string(c + 1);
      channel.m_dA = FactorUnits(c) / 10000.0;  // a short decimal, as recorders write them
      rec.m_config.m_analogs.push_back(channel);
      std::vector<double> values(kSamples);
      for (size_t s = 0; s < kSamples; ++s) values[s] = 350.0 * std::sin(0.0314159 * s + c);
      rec.m_analogValues.push_back(values);
      m_channels.push_back(channel.m_strName);
    }
    rec.m_nSamples = kSamples;
    std::string strError;
    if (!WriteComtrade(rec, m_root / "BIG" / "big", CWriteOptions(), strError)) std::fprintf(stderr, "%s\n", strError.c_str());
  }
  ~CBigRecording() {
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  const fs::path& Root() const { return m_root; }
  fs::path DataFile() const { return m_root / "BIG" / "big.dat"; }
  std::string Request() const {
    std::string strBody = "{\"channelList\":[";
    for (size_t i = 0; i < m_channels.size(); ++i) strBody += (i ? ",\"" : "\"") + m_channels[i] + "\"";
    return strBody + "],\"channeltype\":0,\"fileName\":\"big.cfg\",\"groupName\":\"BIG\",\"type\":\"ALL\"}\n";
  }

 private:
  fs::path m_root;
  std::vector<std::string> m_channels;
};

const CBigRecording& Big() {
  static const CBigRecording big;
  return big;
}

constexpr int kListedRecordings = 2000;

// A group of many small recordings, as a recorder's folder fills over the years.
class CManyRecordings {
 public:
  CManyRecordings() {
    std::string strTemplate = (fs::temp_directory_path() / "frbench-list-XXXXXX").string();
    m_root = mkdtemp(&strTemplate[0]);
    fs::create_directory(m_root / "MANY");
    const char kCfg[] = "S,D,1999\n1,1A,0D\n1,VA,A,,kV,1,0,0,-32767,32767,1,1,P\n50\n1\n1000,1\n"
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
void BM_Floor_ReadAndFormat(benchmark::State& state) {
  const fs::path path = Big().DataFile();
  size_t nBytes = 0;
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    const std::string strData((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t nRowSize = 8 + 2 * kChannels;
    std::string strOut;
    strOut.reserve(kChannels * kSamples * 12);
    char szText[32];
    for (int c = 0; c < kChannels; ++c) {
      const int64_t nUnits = FactorUnits(c);
      for (size_t s = 0; s < kSamples; ++s) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(strData.data()) + s * nRowSize + 8 + 2 * c;
        const int16_t nRaw = static_cast<int16_t>(p[0] | (p[1] << 8));
        strOut += '"';
        strOut.append(szText, std::to_chars(szText, szText + 32, static_cast<double>(nRaw * nUnits) / 1e4).ptr);
        strOut += "\",";
      }
    }
    nBytes = strOut.size();
    benchmark::DoNotOptimize(strOut.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nBytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kChannels * kSamples));
}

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

// The reply built without HTTP, the recording kept in memory: what the transport adds shows.
void BM_Handler_GetFileInfo_Cached(benchmark::State& state) {
  CServerSettings settings;
  CRequestHandlers handlers(Big().Root(), settings);
  const std::string strRequest = Big().Request();
  size_t nBytes = 0;
  for (auto _ : state) {
    const CReply reply = handlers.Answer("getFileInfo", strRequest);
    if (reply.m_nResult != 200) {
      state.SkipWithError("getFileInfo failed");
      break;
    }
    nBytes = reply.m_strBody.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nBytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kChannels * kSamples));
}

void BM_Server_GetFileInfo_ReadEachTime(benchmark::State& state) { ServeAndMeasure(state, 0); }
void BM_Server_GetFileInfo_Cached(benchmark::State& state) { ServeAndMeasure(state, 4); }

BENCHMARK(BM_Floor_ReadAndFormat)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Handler_GetFileInfo_Cached)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Server_GetFileInfo_ReadEachTime)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Server_GetFileInfo_Cached)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Floor_ListFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Handler_GetFileNameList)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);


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
  benchmark::Shutdown();
  return 0;
}
