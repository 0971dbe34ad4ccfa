// frserver answering getFileInfo for a large recording, against the floor of the same work:
// reading the data file and formatting every value as the reply's texts, in the same run;
// getFileName_list over a group of many recordings, against the folder listed once; and the
// frserver program's peak memory for a very large getFileInfo, against the reply's size. Each
// ratio from pairs taken in turn.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "bench/support/paired_ratio.h"
#include "standins/comtrade/comtrade_writer.h"
#include "standins/frserver/fr_server.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& strWhat) {
  std::fprintf(stderr, "bench_frserver: %s\n", strWhat.c_str());
  std::exit(1);
}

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
void FloorListFolder() {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(Many().Root() / "MANY", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ecCanonical;
    if (it->path().extension() == ".cfg") names.push_back(fs::canonical(it->path(), ecCanonical).filename().string());
  }
  std::sort(names.begin(), names.end());
  benchmark::DoNotOptimize(names.data());
}

void GetFileNameList(CRequestHandlers& handlers) {
  const CReply reply = handlers.Answer("getFileName_list", "{\"groupName\":\"MANY\",\"type\":\"ALL\"}\n");
  if (reply.m_nResult != 200) Fail("getFileName_list failed");
}

// The floor: the data file read, each 16-bit value scaled (exactly, in units of the decimal
// factor, as the reader does) and written as a quoted shortest text.
void FloorReadAndFormat(const CBigRecording& big) {
  const fs::path path = big.DataFile();
  const CShape& shape = big.Shape();
  const int nChannels = shape.nChannels;
  const size_t nSamples = shape.nSamples;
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
      strOut.append(szText,
                    std::to_chars(szText, szText + 32, static_cast<double>(nRaw * nUnits) / shape.dFactorDivisor).ptr);
      strOut += "\",";
    }
  }
  benchmark::DoNotOptimize(strOut.data());
}

// The server on a loopback port, with nCache recordings kept in memory (0: read on every
// request), asked for every channel of the big recording in turn with the floor.
frbench::CPairs PairServerWithFloor(size_t nCache, const frbench::Side& floor) {
  CServerOptions options;
  options.m_strDataDir = Big().Root().string();
  options.m_nPort = 0;
  options.m_settings.m_nCacheEntries = nCache;
  CFrServer server(options);
  std::string strError;
  if (!server.Bind(strError)) Fail(strError);
  std::thread serving([&server] { server.Run(); });
  httplib::Client client("127.0.0.1", server.Port());
  client.set_read_timeout(120, 0);
  const std::string strRequest = Big().Request();
  const frbench::Side ask = frbench::TimedSide(
      [&] {
        const auto reply = client.Post("/getFileInfo", strRequest, "application/json");
        if (!reply || reply->status != 200) Fail("getFileInfo failed");
      },
      0);
  frbench::CPairs pairs = frbench::TakePairs(ask, floor, frbench::ShortCase());
  server.Stop();
  serving.join();
  return pairs;
}

// The reply's text built without HTTP, piece by piece as the server sends it, the recording
// kept in memory: what the transport adds shows.
void ReplyWithoutHttp(CRequestHandlers& handlers, const std::string& strRequest) {
  const CReply reply = handlers.Answer("getFileInfo", strRequest);
  if (reply.m_nResult != 200 || !reply.m_writeRest) Fail("getFileInfo failed");
  reply.m_writeRest([](std::string_view piece) {
    benchmark::DoNotOptimize(piece.data());
    return true;
  });
}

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

// The whole request as a user meets it: frserver started, asked once for every channel of the
// large recording (loaded from the files, as on the first request), and stopped. Answers the
// milliseconds until the reply was read; the program's peak memory and the reply's size go to
// peaks and nReplyBytes.
double ProcessGetFileInfoLarge(std::vector<double>& peaks, size_t& nReplyBytes) {
  const std::string strRequest = Large().Request();
  const auto start = std::chrono::steady_clock::now();
  CServerProcess server(Large().Root());
  httplib::Client client("127.0.0.1", server.Port());
  client.set_read_timeout(300, 0);
  const auto reply = client.Post("/getFileInfo", strRequest, "application/json");
  if (!reply || reply->status != 200) Fail("getFileInfo of the large recording failed");
  const double dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  nReplyBytes = reply->body.size();
  peaks.push_back(static_cast<double>(server.Stop()));
  return dMs;
}

// Seconds that each ratio of the long case may take; its first three pairs are taken in any case.
const double kLongBudgetSeconds = 60;

void PairLarge() {
  std::vector<double> peaks;
  size_t nReplyBytes = 0;
  const frbench::CPairs pairs = frbench::TakePairs([&] { return ProcessGetFileInfoLarge(peaks, nReplyBytes); },
                                                   [] {
                                                     return frbench::MsPerRun([] { FloorReadAndFormat(Large()); }, 1);
                                                   },
                                                   frbench::LongCase(kLongBudgetSeconds));
  const std::string strCase = std::to_string(kLargeChannels) + " x " + std::to_string(kLargeSamples);
  frbench::PrintPairs("getFileInfo " + strCase + " by the frserver program, started and loading/floor", pairs,
                      frbench::NoGoal(), "program", "floor", "ms");
  std::vector<double> perReply;
  for (double dPeak : peaks) perReply.push_back(dPeak / static_cast<double>(nReplyBytes));
  char szDetail[160];
  std::snprintf(szDetail, sizeof szDetail, "peak median %.1f MB, reply %.1f MB, %s",
                frbench::SpreadOf(peaks).dMedian / 1e6, nReplyBytes / 1e6, ServerProgram());
  frbench::PrintRatio("frserver peak memory/reply " + strCase, frbench::SpreadOf(perReply), frbench::AtMost(2),
                      szDetail);
}

}  // namespace

int main(int argc, char** argv) {
  Big();
  Many();
  const frbench::Side floor = frbench::TimedSide([] { FloorReadAndFormat(Big()); }, 0);
  frbench::PrintPairs("getFileInfo read each time/floor", PairServerWithFloor(0, floor), frbench::AtMost(1.3),
                      "getFileInfo", "floor", "ms");
  frbench::PrintPairs("getFileInfo cached/floor", PairServerWithFloor(4, floor), frbench::AtMost(1.3), "getFileInfo",
                      "floor", "ms");
  {
    CServerSettings settings;
    CRequestHandlers handlers(Big().Root(), settings);
    const std::string strRequest = Big().Request();
    const frbench::Side reply = frbench::TimedSide([&] { ReplyWithoutHttp(handlers, strRequest); }, 0);
    frbench::PrintPairs("reply without HTTP, cached/floor", frbench::TakePairs(reply, floor, frbench::ShortCase()),
                        frbench::NoGoal(), "reply", "floor", "ms");
  }
  {
    CServerSettings settings;
    CRequestHandlers handlers(Many().Root(), settings);
    const frbench::Side list = frbench::TimedSide([&] { GetFileNameList(handlers); }, 100);
    const frbench::Side folder = frbench::TimedSide(FloorListFolder, 100);
    frbench::PrintPairs("file list of " + std::to_string(kListedRecordings) + " recordings/folder listed once",
                        frbench::TakePairs(list, folder, frbench::ShortCase()), frbench::NoGoal(), "file list",
                        "folder", "ms");
  }
  if (!frbench::QuickRun(argc, argv)) PairLarge();
  return 0;
}
