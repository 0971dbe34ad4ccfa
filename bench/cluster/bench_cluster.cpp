// bench_cluster: requests per second of a mix of channel and waveform requests through HAProxy
// (standins/frserver/haproxy.cfg.in) to one frserver and to three, in one run. Each frserver is
// held to one core of its own (taskset), as if each had a small machine; HAProxy has two more,
// the clients the rest. Prints the medians of five rounds each and their ratio (goal: three
// servers at least 2.5 x one), and how many cores the machine has.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "tests/support/child_process.h"
#include "tests/support/frserver_cluster.h"
#include "tests/support/temp_root.h"

namespace {

constexpr int kRecordings = 6;
constexpr int kChannels = 8;
constexpr int kSamples = 20000;
constexpr int kClients = 24;
constexpr int kRequestsPerRound = 1200;
constexpr int kRounds = 5;
constexpr int kCoresPerServer = 1;
const char kGroup[] = "FR01";

[[noreturn]] void Fail(const std::string& strWhat) {
  std::fprintf(stderr, "bench_cluster: %s\n", strWhat.c_str());
  std::exit(1);
}

std::string RecordingName(int k) { return "BENCH_MIX_" + std::to_string(k) + ".cfg"; }

// Half channel requests, half waveforms of every channel, over the recordings in turn.
struct CRequest {
  std::string strPath, strBody;
};
std::vector<CRequest> Mix() {
  std::vector<CRequest> mix;
  std::string strChannels;
  for (int c = 1; c <= kChannels; ++c) strChannels += (c > 1 ? ",\"S" : "\"S") + std::to_string(c) + " (V)\"";
  for (int k = 0; k < kRecordings; ++k) {
    const std::string strFile = "\"fileName\":\"" + RecordingName(k) + "\",\"groupName\":\"" + kGroup + "\"";
    mix.push_back({"/getChannelInfo", "{" + strFile + ",\"type\":\"ALL\"}"});
    mix.push_back(
        {"/getFileInfo", "{\"channelList\":[" + strChannels + "],\"channeltype\":0," + strFile + ",\"type\":\"ALL\"}"});
  }
  return mix;
}

// Requests per second of kRequestsPerRound requests from kClients clients through the port.
double RequestsPerSecond(int nPort, const std::vector<CRequest>& mix) {
  std::atomic<int> next{0}, failed{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&] {
      httplib::Client client("127.0.0.1", nPort);
      client.set_keep_alive(true);
      client.set_read_timeout(60, 0);
      for (int i = next++; i < kRequestsPerRound; i = next++) {
        const CRequest& request = mix[static_cast<size_t>(i) % mix.size()];
        auto res = client.Post(request.strPath.c_str(), request.strBody, "application/json;charset=utf-8");
        if (!res || res->status != 200) ++failed;
      }
    });
  }
  for (std::thread& client : clients) client.join();
  const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (failed > 0) Fail(std::to_string(failed.load()) + " requests failed");
  return kRequestsPerRound / dSeconds;
}

std::string Cores(int nFirst, int nCount) { return std::to_string(nFirst) + "-" + std::to_string(nFirst + nCount - 1); }

// HAProxy in front of nServers frservers, each on cores of its own.
std::unique_ptr<CFrServerCluster> StartCluster(int nServers, const std::filesystem::path& data,
                                               const std::filesystem::path& folder) {
  auto pCluster = std::make_unique<CFrServerCluster>(FR_BENCH_FRSERVER, FR_BENCH_HAPROXY, FR_BENCH_TEMPLATE, folder);
  for (int i = 0; i < nServers; ++i) {
    const std::vector<std::string> launcher = {FR_BENCH_TASKSET, "-c", Cores(i * kCoresPerServer, kCoresPerServer)};
    if (!pCluster->AddServer({"--data", data.string(), "--threads", "8"}, launcher)) Fail(pCluster->Error());
  }
  if (!pCluster->StartProxy({FR_BENCH_TASKSET, "-c", Cores(3 * kCoresPerServer, 2)})) Fail(pCluster->Error());
  return pCluster;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main() {
  const unsigned nCores = std::thread::hardware_concurrency();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  if (CPU_COUNT(&allowed) < 3 * kCoresPerServer + 4) Fail("too few cores for three servers and HAProxy");
  CTempFolder root("frbenchcluster-");
  const std::filesystem::path data = root.Path() / "data";
  std::filesystem::create_directories(data / kGroup);
  std::string strOutput;
  for (int k = 0; k < kRecordings; ++k) {
    const std::string strBase = (data / kGroup / RecordingName(k)).replace_extension().string();
    if (RunToEnd({FR_BENCH_SINEGEN, strBase, std::to_string(kChannels), std::to_string(kSamples), "4000"}, {},
                 strOutput) != 0) {
      Fail("fr_sine_recording failed: " + strOutput);
    }
  }
  const std::vector<CRequest> mix = Mix();
  std::vector<double> one, three;
  {
    CTempFolder folder1("frbenchproxy1-"), folder3("frbenchproxy3-");
    auto pOne = StartCluster(1, data, folder1.Path());
    auto pThree = StartCluster(3, data, folder3.Path());
    RequestsPerSecond(pOne->ProxyPort(), mix);  // warm-up: each server's cache of the recordings
    RequestsPerSecond(pThree->ProxyPort(), mix);
    // The rounds take turns, so that load from elsewhere on the machine meets both alike.
    for (int nRound = 0; nRound < kRounds; ++nRound) {
      one.push_back(RequestsPerSecond(pOne->ProxyPort(), mix));
      three.push_back(RequestsPerSecond(pThree->ProxyPort(), mix));
    }
  }
  std::printf("machine: %u cores (%d usable here); each frserver on %d cores of its own, HAProxy on 2\n", nCores,
              CPU_COUNT(&allowed), kCoresPerServer);
  std::printf(
      "mix of channel and waveform (%d x %d) requests, %d clients: 1 server median %.1f requests/s, "
      "3 servers median %.1f requests/s\n",
      kChannels, kSamples, kClients, Median(one), Median(three));
  std::printf("ratio 3 servers/1 server: %.2f (goal at least 2.5)\n", Median(three) / Median(one));
  return 0;
}
