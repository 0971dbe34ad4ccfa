// The live viewer's server among strangers on the same machine: connections that drip, idle,
// stop reading or hold the configured port must not keep the page, or CloseDialog, waiting.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <chrono>
#include <thread>
#include <vector>

#include "live_harness.h"
#include "support/build_slowdown.h"
#include "support/loopback_socket.h"

namespace {

using std::chrono::steady_clock;

long long MsSince(steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - start).count();
}

const HWND kWindow = reinterpret_cast<HWND>(0x1001);

size_t OpenDescriptors() {
  size_t nOpen = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) nOpen += entry.exists() ? 1 : 0;
  return nOpen;
}

// Connections opened on a port and closed with the scope.
class CSockets {
 public:
  ~CSockets() {
    for (int fd : fds) close(fd);
  }
  bool Open(int nPort, size_t nCount) {
    for (size_t i = 0; i < nCount; ++i) {
      const int fd = ConnectLoopback(nPort);
      if (fd < 0) return false;
      fds.push_back(fd);
    }
    return true;
  }
  std::vector<int> fds;
};

// Sends a byte every half second on each connection until the server cuts it off, for 20 s at most.
class CDrippers {
 public:
  CDrippers(const std::vector<int>& fds) : m_fds(fds), m_sent(fds.size(), 0), m_cut(fds.size(), false) {
    m_thread = std::thread([this] { Drip(); });
  }
  ~CDrippers() {
    m_bStop = true;
    m_thread.join();
  }
  // Waits for the end of the dripping; the most bytes one connection got to send.
  size_t MostSentAfterCut() {
    m_thread.join();
    m_thread = std::thread([] {});
    size_t nMost = 0;
    for (size_t i = 0; i < m_fds.size(); ++i) nMost = std::max(nMost, m_cut[i] ? m_sent[i] : SIZE_MAX);
    return nMost;
  }

 private:
  void Drip() {
    for (int nRound = 0; nRound < 40 && !m_bStop; ++nRound) {
      bool bAnyLeft = false;
      for (size_t i = 0; i < m_fds.size(); ++i) {
        if (m_cut[i]) continue;
        const char* pszByte = m_sent[i] == 0 ? "GET / HTTP/1.1\r\nX-Drip: " : "a";
        if (send(m_fds[i], pszByte, std::strlen(pszByte), MSG_NOSIGNAL | MSG_DONTWAIT) <= 0) {
          m_cut[i] = true;
          continue;
        }
        ++m_sent[i];
        bAnyLeft = true;
      }
      if (!bAnyLeft) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  }

  const std::vector<int> m_fds;
  std::vector<size_t> m_sent;
  std::vector<bool> m_cut;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};

class LiveStrangers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.Loaded()) << "cannot load " << FR_UILIB_PATH;
    ui.AddGroup("G1", "Line 1 recorder", 1);
    ui.answers.filesByGroup["G1"] = {"a.cfg"};
  }

  CLiveHarness ui;
};

TEST_F(LiveStrangers, DrippingAndIdleConnectionsWithoutTheSecretDoNotDelayThePage) {
  LiveAddress address;
  ASSERT_TRUE(ui.Show(kWindow, address));
  CSockets idle, dripping;
  ASSERT_TRUE(idle.Open(address.nPort, 300));
  ASSERT_TRUE(dripping.Open(address.nPort, 16));
  CDrippers drippers(dripping.fds);
  for (int nRequest = 0; nRequest < 3; ++nRequest) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the strangers settle in, then drip on
    const auto start = steady_clock::now();
    HttpAnswer answer = Post(address, address.Root() + "api/files", "{\"group\":\"G1\"}");
    const long long nWaitedMs = MsSince(start);
    EXPECT_EQ(answer.nStatus, 200) << "request " << nRequest;
    EXPECT_TRUE(answer.Json()["delivered"].asBool()) << answer.strBody;
    EXPECT_LT(nWaitedMs, 2000) << "request " << nRequest;
  }
  // Each dripping head is cut off long before it could end: 40 bytes would take 20 s.
  EXPECT_LT(drippers.MostSentAfterCut(), 20u) << "the largest value: a connection never cut";
}

// A connection that has shown nothing gives way to the page's once the connections reach their cap
// (256; the test keeps below a descriptor limit of 1024 with both ends in this process).
TEST_F(LiveStrangers, ThePageIsServedWhenStrangersHoldEveryConnectionThereIs) {
  LiveAddress address;
  ASSERT_TRUE(ui.Show(kWindow, address));
  CSockets idle;
  ASSERT_TRUE(idle.Open(address.nPort, 400));
  for (int nRequest = 0; nRequest < 3; ++nRequest) {
    const auto start = steady_clock::now();
    EXPECT_EQ(Get(address, address.Root() + "api/session").nStatus, 200) << nRequest;
    EXPECT_LT(MsSince(start), 2000) << nRequest;
    ASSERT_TRUE(idle.Open(address.nPort, 50));
  }
}

TEST_F(LiveStrangers, AClientThatStopsReadingALargeWaveformDoesNotHoldCloseDialog) {
  std::string strRow = "1";
  for (int i = 1; i < 400000; ++i) strRow += ",1";
  std::string strChannels;
  for (int i = 0; i < 8; ++i) {
    const std::string strName = "C" + std::to_string(i);
    ui.answers.rowByChannel[strName] = strRow;
    strChannels += (i ? ",\"" : "\"") + strName + "\"";
  }
  LiveAddress address;
  ASSERT_TRUE(ui.Show(kWindow, address));
  // 25.6 MB of answer for a client that reads none of it.
  const int fd = ConnectLoopback(address.nPort);
  ASSERT_GE(fd, 0);
  const std::string strBody = "{\"group\":\"G1\",\"file\":\"a.cfg\",\"channels\":[" + strChannels + "],\"type\":0}";
  ASSERT_TRUE(SendAll(fd, "POST " + address.Root() + "api/waveform HTTP/1.1\r\nHost: " + address.Host() +
                              "\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(strBody.size()) + "\r\n\r\n" + strBody));
  for (int i = 0; i < 2000 && ui.Events().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(ui.Events().size(), 2u) << "the query has run";
  const auto start = steady_clock::now();
  const std::string strClosed = ui.Close(kWindow);
  EXPECT_LT(MsSince(start), 3000 * kBuildSlowdown);
  EXPECT_NE(strClosed.find("closed after 1 queries"), std::string::npos) << strClosed;
  EXPECT_TRUE(Gone(address));
  close(fd);
}

// Clients of the page that reset a large answer part-way, or stop reading it, leave the server
// serving: the page's next request is answered, nothing of those answers holds CloseDialog, and
// no descriptor of theirs is left open.
TEST_F(LiveStrangers, ClientsThatResetOrStallALargeWaveformLeaveThePageServed) {
  const size_t nOpenBefore = OpenDescriptors();
  std::string strRow = "1";
  for (int i = 1; i < 400000; ++i) strRow += ",1";
  std::string strChannels;
  for (int i = 0; i < 4; ++i) {
    const std::string strName = "C" + std::to_string(i);
    ui.answers.rowByChannel[strName] = strRow;
    strChannels += (i ? ",\"" : "\"") + strName + "\"";
  }
  LiveAddress address;
  ASSERT_TRUE(ui.Show(kWindow, address));
  const std::string strBody = "{\"group\":\"G1\",\"file\":\"a.cfg\",\"channels\":[" + strChannels + "],\"type\":0}";
  const std::string strRequest = "POST " + address.Root() + "api/waveform HTTP/1.1\r\nHost: " + address.Host() +
                                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
  auto pStalled = std::make_unique<CSockets>();
  CSockets& stalled = *pStalled;
  ASSERT_TRUE(stalled.Open(address.nPort, 2));
  for (int fd : stalled.fds) ASSERT_TRUE(SendAll(fd, strRequest));
  for (int nRound = 0; nRound < 3; ++nRound) {
    const int fd = ConnectLoopback(address.nPort);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, strRequest));
    char buf[4096];
    ASSERT_GT(recv(fd, buf, sizeof buf, 0), 0) << "the answer has begun";
    const linger reset = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(fd);  // a reset mid-answer
    const auto start = steady_clock::now();
    EXPECT_EQ(Get(address, address.Root() + "api/session").nStatus, 200) << nRound;
    EXPECT_LT(MsSince(start), 2000) << nRound;
  }
  const auto start = steady_clock::now();
  const std::string strClosed = ui.Close(kWindow);
  EXPECT_LT(MsSince(start), 3000);
  EXPECT_NE(strClosed.find("closed after 5 queries"), std::string::npos) << strClosed;
  EXPECT_TRUE(Gone(address));
  pStalled.reset();
  EXPECT_EQ(OpenDescriptors(), nOpenBefore);
}

// Strangers whose heads never end, each sending 1 MiB and starting again once cut off: what a
// refused connection has sent is read and dropped only briefly, off the path that takes new
// connections, so the page's next requests are answered at once.
TEST_F(LiveStrangers, StrangersFloodingEndlessHeadsDoNotStallThePage) {
  LiveAddress address;
  ASSERT_TRUE(ui.Show(kWindow, address));
  std::atomic<bool> bStop{false};
  std::atomic<long long> nRounds{0};
  std::vector<std::thread> strangers;
  const std::string strFlood = "GET / HTTP/1.1\r\nX: " + std::string(1024 * 1024, 'a');
  for (int i = 0; i < 300; ++i) {
    strangers.emplace_back([&] {
      for (int nRound = 0; nRound < 200 && !bStop; ++nRound) {
        const int fd = ConnectLoopback(address.nPort);
        if (fd < 0) continue;
        SendAll(fd, strFlood);
        ReadUntilHangUp(fd);
        close(fd);
        ++nRounds;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the flood under way
  std::vector<long long> waitedMs;
  for (int nRequest = 0; nRequest < 30; ++nRequest) {  // spread over the flood's first seconds
    const auto start = steady_clock::now();
    EXPECT_EQ(Get(address, address.Root() + "api/session").nStatus, 200) << nRequest;
    waitedMs.push_back(MsSince(start));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  bStop = true;
  for (auto& stranger : strangers) stranger.join();
  std::sort(waitedMs.begin(), waitedMs.end());
  // Each within 2 s is asked for, and held here generously: the strangers' 300 threads share the
  // machine's cores with the server's. The starved accept this guards against kept it 7-15 s.
  EXPECT_LT(waitedMs.back(), 5000 * kBuildSlowdown) << "the slowest of the page's requests";
  EXPECT_GT(nRounds.load(), 300) << "the strangers were cut off and came back";
  std::printf("the page's answers: median %lld ms, slowest %lld ms, under %lld flood rounds\n",
              waitedMs[waitedMs.size() / 2], waitedMs.back(), nRounds.load());
}

// The listening socket that could not be bound is closed once, by its owner: a descriptor the
// process opens under the same number meanwhile is never shut down by the library.
TEST_F(LiveStrangers, ATakenPortFailsTheStartAndLeavesOtherDescriptorsAlone) {
  const int nListener = ListenLoopback(0, false);
  ASSERT_GE(nListener, 0);
  CScopedEnv port("FRUI_LIVE_PORT", std::to_string(BoundPort(nListener)));
  std::atomic<bool> bStop{false};
  std::atomic<int> nPairs{0}, nBroken{0};
  std::thread other([&] {
    while (!bStop) {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) continue;
      for (int i = 0; i < 50; ++i) std::this_thread::yield();
      char ch = 'x';
      const bool bWorks = send(pair[0], &ch, 1, MSG_NOSIGNAL) == 1 && recv(pair[1], &ch, 1, MSG_DONTWAIT) == 1 &&
                          send(pair[1], &ch, 1, MSG_NOSIGNAL) == 1 && recv(pair[0], &ch, 1, MSG_DONTWAIT) == 1;
      if (!bWorks) ++nBroken;
      ++nPairs;
      close(pair[0]);
      close(pair[1]);
    }
  });
  int nStarted = 0;
  for (int i = 0; i < 300; ++i) {
    LiveAddress address;
    if (ui.Show(kWindow, address)) ++nStarted;
  }
  bStop = true;
  other.join();
  EXPECT_EQ(nStarted, 0) << "the port is taken";
  EXPECT_GT(nPairs.load(), 0);
  EXPECT_EQ(nBroken.load(), 0) << "a descriptor of the process was shut down by the library";
  const int fd = ConnectLoopback(BoundPort(nListener));
  EXPECT_GE(fd, 0) << "the port's owner still listens";
  if (fd >= 0) close(fd);
  close(nListener);
}

}  // namespace
