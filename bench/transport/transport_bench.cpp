// SendHttpRequest against a bare libcurl easy transfer of the same request to the same server.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/median_reporter.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_root.h"
#include "transport/http_client.h"

// Three cases: a small round trip, a 20 MB reply, a reply that the server sends after 50 ms.
namespace {

const char kRequest[] = "{\"groupCode\":\"G1\",\"startTime\":\"2024-01-01 00:00:00\"}";
// Serves both /small and /delayed. The text is 39 bytes long, which sizeof(kSmallReply) - 1 yields
// by leaving out the terminating zero.
const char kSmallReply[] = "{\"result\":200,\"list\":[\"a.cfg\",\"b.cfg\"]}";
const size_t kLargeSize = 20 * 1024 * 1024;
const auto kServerDelay = std::chrono::milliseconds(50);

// Set in main after the server is constructed and before the benchmarks run; UrlOf reads it on
// each bare transfer.
int g_nPort = 0;

std::string UrlOf(const std::string& strSendType) {
  return "http://127.0.0.1:" + std::to_string(g_nPort) + "/" + strSendType;
}

struct BareReply {
  // The handle that performs the transfer; AppendBody asks it for the announced length.
  CURL* h;
  std::string strBody;
};

// Keeps the body as the client does: room for the announced length first, then the bytes.
size_t AppendBody(char* pData, size_t nSize, size_t nCount, void* pReply) {
  BareReply* pBare = static_cast<BareReply*>(pReply);
  // The body is empty only until the first bytes arrive, so the room is reserved once. An unknown
  // length (-1) or zero reserves nothing, and append grows the string as needed.
  if (pBare->strBody.empty()) {
    curl_off_t nLength = -1;
    curl_easy_getinfo(pBare->h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &nLength);
    if (nLength > 0) pBare->strBody.reserve(static_cast<size_t>(nLength));
  }
  pBare->strBody.append(pData, nSize * nCount);
  // libcurl treats a count that differs from what it handed over as a write error and aborts the
  // transfer.
  return nSize * nCount;
}

// The floor: one easy transfer with the client's headers, a fresh connection, no proxy.
std::string BareTransfer(const std::string& strSendType) {
  curl_slist* pHeaders = curl_slist_append(nullptr, "Content-Type: application/json;charset=utf-8");
  // A header name with nothing after its colon makes libcurl leave out the header it would
  // otherwise add itself.
  pHeaders = curl_slist_append(pHeaders, "Accept:");
  pHeaders = curl_slist_append(pHeaders, "Expect:");
  CURL* h = curl_easy_init();
  BareReply reply = {h, std::string()};
  std::string strUrl = UrlOf(strSendType);
  curl_easy_setopt(h, CURLOPT_URL, strUrl.c_str());
  // Makes the request a POST, which the routes need. libcurl keeps the pointer and does not copy
  // the text, so the text must outlive the transfer.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, kRequest);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, pHeaders);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
  // A transfer that breaks off leaves a body of the wrong size, which RoundTrip then reports.
  curl_easy_perform(h);
  curl_easy_cleanup(h);
  // The handle only points to the list and does not own it, so the list is freed after the handle
  // is gone.
  curl_slist_free_all(pHeaders);
  return reply.strBody;
}

std::string ClientTransfer(const std::string& strSendType) {
  std::string strReply;
  SendHttpRequest(strSendType, kRequest, strReply);
  return strReply;
}

// The transfer is a template argument, so client and floor run through the same loop and checks
// and differ only in the call being timed.
template <std::string (*Transfer)(const std::string&)>
void RoundTrip(benchmark::State& state, const std::string& strSendType, size_t nExpected) {
  for (auto _ : state) {
    std::string strReply = Transfer(strSendType);
    // Only the size is compared, which keeps the check cheap even for 20 MB; an error text of
    // another length stops the run and shows its first 80 characters.
    if (strReply.size() != nExpected) {
      state.SkipWithError(("wrong reply: " + strReply.substr(0, 80)).c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nExpected));
}

void BM_Small_Client(benchmark::State& s) { RoundTrip<ClientTransfer>(s, "small", sizeof(kSmallReply) - 1); }
void BM_Small_Bare(benchmark::State& s) { RoundTrip<BareTransfer>(s, "small", sizeof(kSmallReply) - 1); }
void BM_Large_Client(benchmark::State& s) { RoundTrip<ClientTransfer>(s, "large", kLargeSize); }
void BM_Large_Bare(benchmark::State& s) { RoundTrip<BareTransfer>(s, "large", kLargeSize); }
void BM_Delayed_Client(benchmark::State& s) { RoundTrip<ClientTransfer>(s, "delayed", sizeof(kSmallReply) - 1); }
void BM_Delayed_Bare(benchmark::State& s) { RoundTrip<BareTransfer>(s, "delayed", sizeof(kSmallReply) - 1); }

const int kRepetitions = 15;
// Real time matters because the delayed case mostly waits and uses little CPU time. Six benchmarks
// of 15 repetitions at 0.3 s or more take at least 27 s. The reporter needs the median aggregate,
// and PrintRatios relies on the microsecond unit.
#define FR_TRANSPORT_BENCH(fn)        \
  BENCHMARK(fn)                       \
      ->UseRealTime()                 \
      ->Unit(benchmark::kMicrosecond) \
      ->MinTime(0.3)                  \
      ->Repetitions(kRepetitions)     \
      ->ReportAggregatesOnly(true)
FR_TRANSPORT_BENCH(BM_Small_Client);
FR_TRANSPORT_BENCH(BM_Small_Bare);
FR_TRANSPORT_BENCH(BM_Large_Client);
FR_TRANSPORT_BENCH(BM_Large_Bare);
FR_TRANSPORT_BENCH(BM_Delayed_Client);
FR_TRANSPORT_BENCH(BM_Delayed_Bare);

// The names must match the benchmark functions exactly. A benchmark left out by a filter gives
// NaN, which carries through to the printed ratio.
void PrintRatios(const CMedianReporter& reporter) {
  double dSmall = reporter.Median("BM_Small_Client") / reporter.Median("BM_Small_Bare");
  // Turned round against the small case: for equal bytes, throughput is the inverse of time. With
  // 8000 us bare and 10000 us for the client the result is 0.80.
  double dLarge = reporter.Median("BM_Large_Bare") / reporter.Median("BM_Large_Client");
  double dDelayedMs = reporter.Median("BM_Delayed_Client") / 1000.0;
  double dDelayedBareMs = reporter.Median("BM_Delayed_Bare") / 1000.0;
  printf("small round trip, client / bare transfer: %.2f (goal at most 1.10)\n", dSmall);
  printf("20 MB reply, client throughput / bare transfer: %.2f (goal at least 0.80)\n", dLarge);
  printf("reply after 50 ms, client: %.1f ms (goal at most 60 ms), bare transfer: %.1f ms\n", dDelayedMs,
         dDelayedBareMs);
  printf("reply after 50 ms, client / bare transfer: %.2f\n", dDelayedMs / dDelayedBareMs);
}

// The /large handler keeps a reference to strLarge, so the string must outlive the server; main
// declares it first for that reason.
void AddRoutes(httplib::Server& svr, const std::string& strLarge) {
  svr.Post("/small",
           [](const httplib::Request&, httplib::Response& res) { res.set_content(kSmallReply, "application/json"); });
  svr.Post("/large", [&strLarge](const httplib::Request&, httplib::Response& res) {
    res.set_content(strLarge, "application/json");
  });
  svr.Post("/delayed", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(kServerDelay);
    res.set_content(kSmallReply, "application/json");
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Repetitions of client and floor interleaved, so that a busy spell of the machine hits both.
  std::vector<char*> args(argv, argv + argc);
  char szInterleave[] = "--benchmark_enable_random_interleaving=true";
  // Goes right after the program name, where Initialize starts to look for flags.
  args.insert(args.begin() + 1, szInterleave);
  int nArgs = static_cast<int>(args.size());
  benchmark::Initialize(&nArgs, args.data());
  const std::string strLarge(kLargeSize, 'L');
  CLoopbackServer server([&strLarge](httplib::Server& svr) { AddRoutes(svr, strLarge); });
  g_nPort = server.Port();
  CTempRoot root;
  // Must be written before the first client transfer, and needs the port that the server has just
  // received.
  root.WriteCfg("FaultRecordSet.ini", "[General]\nIP=127.0.0.1\nPort=" + std::to_string(g_nPort) + "\nTimeout=10\n");

  // The client's diagnostics go to the C stream stdout, which glibc lets us point elsewhere;
  // std::cout keeps its own handle on the real output and carries the report.
  FILE* pRealOut = stdout;
  FILE* pNull = fopen("/dev/null", "w");
  if (pNull != nullptr) stdout = pNull;
  CMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Restored before pNull is closed, since PrintRatios prints through stdout and must not meet a
  // closed stream.
  stdout = pRealOut;
  if (pNull != nullptr) fclose(pNull);
  // The report went through std::cout and the ratios go through printf; flushing here keeps the
  // report ahead of them.
  std::cout.flush();
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
