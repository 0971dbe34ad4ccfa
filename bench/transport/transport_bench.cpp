// SendHttpRequest against a bare libcurl easy transfer of the same request to the same server.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/paired_ratio.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_root.h"
#include "transport/http_client.h"

// Three cases: a small round trip, a 20 MB reply, a reply that the server sends after 50 ms; each
// from pairs of client and bare transfers taken in turn.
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

[[noreturn]] void Fail(const std::string& strWhat) {
  std::cerr << "bench_transport: " << strWhat << std::endl;
  std::exit(1);
}

// A side of the pairs: transfers of strSendType timed over samples of about dSampleMs.
frbench::Side Transfers(std::string (*pfnTransfer)(const std::string&), const std::string& strSendType,
                        size_t nExpected, double dSampleMs) {
  return frbench::TimedSide(
      [=] {
        const std::string strReply = pfnTransfer(strSendType);
        if (strReply.size() != nExpected) Fail("wrong reply: " + strReply.substr(0, 80));
      },
      dSampleMs);
}

// Throughput in MB/s of the same transfers.
frbench::Side Throughput(frbench::Side timed, size_t nBytes) {
  return [timed = std::move(timed), nBytes] { return nBytes / 1e3 / timed(); };
}

struct CMeasured {
  frbench::CPairs small, large, delayed;
};

CMeasured Measure() {
  const size_t nSmall = sizeof(kSmallReply) - 1;
  CMeasured measured;
  measured.small = frbench::TakePairs(Transfers(ClientTransfer, "small", nSmall, 200),
                                      Transfers(BareTransfer, "small", nSmall, 200), frbench::ShortCase());
  measured.large = frbench::TakePairs(Throughput(Transfers(ClientTransfer, "large", kLargeSize, 200), kLargeSize),
                                      Throughput(Transfers(BareTransfer, "large", kLargeSize, 200), kLargeSize),
                                      frbench::ShortCase());
  measured.delayed = frbench::TakePairs(Transfers(ClientTransfer, "delayed", nSmall, 200),
                                        Transfers(BareTransfer, "delayed", nSmall, 200), frbench::ShortCase());
  return measured;
}

void PrintRatios(const CMeasured& measured) {
  frbench::PrintPairs("small round trip, client/bare transfer", measured.small, frbench::AtMost(1.1), "client", "bare",
                      "ms");
  frbench::PrintPairs("20 MB reply, client throughput/bare transfer", measured.large, frbench::AtLeast(0.8), "client",
                      "bare", "MB/s");
  frbench::PrintFigure("reply after 50 ms, client", frbench::SpreadOf(measured.delayed.a), frbench::AtMost(60), " ms",
                       "bare transfer median " + frbench::FigureText(measured.delayed.MedianB()) + " ms");
  frbench::PrintPairs("reply after 50 ms, client/bare transfer", measured.delayed, frbench::NoGoal(), "client", "bare",
                      "ms");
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

int main() {
  const std::string strLarge(kLargeSize, 'L');
  CLoopbackServer server([&strLarge](httplib::Server& svr) { AddRoutes(svr, strLarge); });
  g_nPort = server.Port();
  CTempRoot root;
  root.WriteCfg("FaultRecordSet.ini", "[General]\nIP=127.0.0.1\nPort=" + std::to_string(g_nPort) + "\nTimeout=10\n");

  // The client's diagnostics go to the C stream stdout, which glibc lets us point elsewhere
  // while the pairs run; the figures are printed once it points back.
  FILE* pRealOut = stdout;
  FILE* pNull = fopen("/dev/null", "w");
  if (pNull != nullptr) stdout = pNull;
  const CMeasured measured = Measure();
  stdout = pRealOut;
  if (pNull != nullptr) fclose(pNull);
  PrintRatios(measured);
  return 0;
}
