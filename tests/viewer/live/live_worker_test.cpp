// The live viewer's threads: one query at a time, CloseDialog waits for the running one, one
// server per window, and many page requests at once (the sanitizer build runs this too).
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <thread>

#include "live_harness.h"
#include "support/loopback_socket.h"

namespace {

const HWND kWindow = reinterpret_cast<HWND>(0x1001);
const HWND kOtherWindow = reinterpret_cast<HWND>(0x2002);

class LiveWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.Loaded()) << "cannot load " << FR_UILIB_PATH;
    ui.AddGroup("G1", "Line 1 recorder", 1);
    ui.answers.filesByGroup["G1"] = {"a.cfg", "b.cfg"};
    ui.AddAnalogue("UA", -1, 1);
    ui.answers.channelInfo.sampleCount = 2;
    ui.answers.rowByChannel = {{"UA", "0.5,-0.5"}};
  }

  CLiveHarness ui;
};

// Every start is followed by its own end before the next start.
void ExpectNoOverlap(const std::vector<std::string>& events) {
  ASSERT_EQ(events.size() % 2, 0u);
  for (size_t i = 0; i < events.size(); i += 2) {
    ASSERT_EQ(events[i][0], '+') << i;
    EXPECT_EQ(events[i + 1], "-" + events[i].substr(1)) << i;
  }
}

const char* const kRequests[][2] = {
    {"api/files", "{\"group\":\"G1\"}"},
    {"api/channels", "{\"group\":\"G1\",\"file\":\"a.cfg\"}"},
    {"api/waveform", "{\"group\":\"G1\",\"file\":\"b.cfg\",\"channels\":[\"UA\"],\"type\":0}"},
};

TEST_F(LiveWorker, QueriesOfRequestsSentTogetherRunOneAtATime) {
  LiveAddress address;
  ASSERT_TRUE(ui.Show(kWindow, address));
  ui.Hold();
  std::vector<std::thread> clients;
  std::atomic<int> nAnswered{0};
  for (int i = 0; i < 6; ++i) {
    clients.emplace_back([&, i] {
      if (Post(address, address.Root() + kRequests[i % 3][0], kRequests[i % 3][1]).nStatus == 200) ++nAnswered;
    });
  }
  ui.WaitForHeldQuery();  // one query is inside the plug-in; the others are on their way or queued
  ui.Open();
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(nAnswered.load(), 6);
  EXPECT_EQ(ui.Queries(), 6u);
  EXPECT_EQ(ui.MostAtOnce(), 1);
  ExpectNoOverlap(ui.Events());
}

TEST_F(LiveWorker, CloseDialogWaitsForTheRunningQueryAndNothingCallsThePlugInAfterIt) {
  LiveAddress address;
  ASSERT_TRUE(ui.Show(kWindow, address));
  ui.Hold();
  HttpAnswer held;
  std::thread client([&] { held = Post(address, address.Root() + kRequests[2][0], kRequests[2][1]); });
  ui.WaitForHeldQuery();
  HttpAnswer queued;  // behind the held query: never runs once CloseDialog has begun
  std::thread second([&] { queued = Post(address, address.Root() + kRequests[0][0], kRequests[0][1]); });
  std::atomic<bool> bClosed{false};
  std::string strClosed;
  std::thread closer([&] {
    strClosed = ui.Close(kWindow);
    bClosed = true;
  });
  // The server stops taking connections first; CloseDialog then waits for the query.
  while (!Gone(address)) std::this_thread::yield();
  EXPECT_FALSE(bClosed.load()) << "CloseDialog returned while a query was inside the plug-in";
  ui.Open();
  closer.join();
  client.join();
  second.join();
  if (queued.nStatus != 0) {  // 0: the server had stopped before it took the connection
    EXPECT_EQ(queued.nStatus, 200);
    EXPECT_FALSE(queued.Json()["delivered"].asBool()) << queued.strBody;
    EXPECT_NE(queued.Json()["message"].asString().find("closing"), std::string::npos) << queued.strBody;
  }
  EXPECT_EQ(ui.Events(), (std::vector<std::string>{"+waveform b.cfg", "-waveform b.cfg"}));
  EXPECT_EQ(held.nStatus, 200) << "the request under way still gets its answer";
  EXPECT_EQ(held.headers["content-type"], "application/octet-stream");
  EXPECT_NE(strClosed.find("live viewer in window 0x1001 closed after 1 queries"), std::string::npos) << strClosed;
  EXPECT_EQ(Post(address, address.Root() + kRequests[0][0], kRequests[0][1]).nStatus, 0);
  EXPECT_EQ(ui.Queries(), 1u);
}

TEST_F(LiveWorker, CloseDialogDoesNotWaitForAClientThatNeverFinishesItsRequest) {
  LiveAddress address;
  ASSERT_TRUE(ui.Show(kWindow, address));
  const int fd = ConnectLoopback(address.nPort);
  ASSERT_GE(fd, 0);
  // A first request answered on the connection: a handler thread of the server now reads it.
  const std::string strFirst = "GET " + address.Root() + "api/session HTTP/1.1\r\nHost: " + address.Host() + "\r\n\r\n";
  ASSERT_TRUE(SendAll(fd, strFirst));
  ASSERT_EQ(ReadHttpRequest(fd).rfind("HTTP/1.1 200", 0), 0u);
  // Then a request that never ends: a header byte now and then, each well within the read time-out.
  ASSERT_TRUE(SendAll(fd, "GET " + address.Root() + "api/session HTTP/1.1\r\nX-Slow: "));
  constexpr int kDribbles = 40;
  std::atomic<bool> bClosed{false};
  int nDribbles = 0;
  std::thread dribbler([&] {
    for (; !bClosed && nDribbles < kDribbles && SendAll(fd, "x"); ++nDribbles) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  ui.Close(kWindow);
  bClosed = true;
  dribbler.join();
  close(fd);
  EXPECT_LT(nDribbles, kDribbles) << "CloseDialog waited for as long as the client kept sending";
  EXPECT_TRUE(Gone(address));
}

// SIGTERM counted instead of ending the test, for a scope.
class CSigtermCount {
 public:
  CSigtermCount() {
    s_nCount = 0;
    struct sigaction action = {};
    action.sa_handler = [](int) { ++s_nCount; };
    sigaction(SIGTERM, &action, &m_old);
  }
  ~CSigtermCount() { sigaction(SIGTERM, &m_old, nullptr); }
  int Count() const { return s_nCount; }

 private:
  static volatile sig_atomic_t s_nCount;
  struct sigaction m_old = {};
};
volatile sig_atomic_t CSigtermCount::s_nCount = 0;

// Waits up to 10 s for the dialog to stop serving.
bool StopsListening(const LiveAddress& address) {
  for (int i = 0; i < 1000; ++i) {
    if (Gone(address)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(LiveWorker, ThePagesCloseEndsTheSessionAndSignalsNobody) {
  CSigtermCount sigterms;
  LiveAddress address;
  ASSERT_TRUE(ui.Show(kWindow, address));
  ASSERT_EQ(Post(address, address.Root() + kRequests[0][0], kRequests[0][1]).nStatus, 200);
  EXPECT_EQ(Post(address, address.Root() + "api/close", "{}").strBody, "{\"closing\":true}");
  EXPECT_TRUE(StopsListening(address));
  // CloseDialog finds the session ended: it waits for the page's closing, and closes nothing more.
  const std::string strClosed = ui.Close(kWindow);
  EXPECT_EQ(strClosed.find("dialog in window"), std::string::npos) << strClosed;
  EXPECT_EQ(strClosed.find("closed after", strClosed.find("closed after") + 1), std::string::npos) << strClosed;
  EXPECT_EQ(sigterms.Count(), 0) << "the library signalled its own process";
  EXPECT_EQ(ui.Queries(), 1u);
}

struct CClosedWindows {
  static void Note(HWND hWnd, void* pContext) {
    auto* pSelf = static_cast<CClosedWindows*>(pContext);
    std::lock_guard<std::mutex> lock(pSelf->mutex);
    pSelf->windows.push_back(hWnd);
    pSelf->changed.notify_all();
  }
  std::vector<HWND> WaitForOne() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), [this] { return !windows.empty(); });
    return windows;
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<HWND> windows;
};

TEST_F(LiveWorker, AHostThatRegistersTheHookHearsOfThePagesClose) {
  const PFN_SETVIEWERCLOSEDHOOK pfnSetHook = ui.ViewerClosedHook();
  ASSERT_NE(pfnSetHook, nullptr);
  CSigtermCount sigterms;
  const struct {
    const char* pszWhat;
    bool bRegisterFirst;
  } cases[] = {{"registered before the Close", true}, {"registered after it", false}};
  for (const auto& c : cases) {
    CClosedWindows closed;
    LiveAddress first, second;
    if (c.bRegisterFirst) pfnSetHook(&CClosedWindows::Note, &closed);
    ASSERT_TRUE(ui.Show(kWindow, first)) << c.pszWhat;
    ASSERT_TRUE(ui.Show(kOtherWindow, second)) << c.pszWhat;
    EXPECT_EQ(Post(second, second.Root() + "api/close", "{}").nStatus, 200) << c.pszWhat;
    EXPECT_TRUE(StopsListening(second)) << c.pszWhat;
    if (!c.bRegisterFirst) pfnSetHook(&CClosedWindows::Note, &closed);
    EXPECT_EQ(closed.WaitForOne(), std::vector<HWND>{kOtherWindow}) << c.pszWhat;
    EXPECT_EQ(Get(first, first.Root() + "api/session").nStatus, 200)
        << c.pszWhat << ": the other window's viewer stays";
    pfnSetHook(nullptr, nullptr);
    ui.Close(kWindow);
    ui.Close(kOtherWindow);
  }
  EXPECT_EQ(sigterms.Count(), 0);
}

// The host frees what its callback uses once it has unregistered it (frhost closes the descriptor
// its callback writes): a call already under way must have ended by then.
struct CHeldCallback {
  static void Enter(HWND, void* pContext) {
    auto* pSelf = static_cast<CHeldCallback*>(pContext);
    std::unique_lock<std::mutex> lock(pSelf->mutex);
    pSelf->bEntered = true;
    pSelf->changed.notify_all();
    // Held until the host has unregistered, or for a bounded while when unregistering waits for it.
    pSelf->changed.wait_for(lock, std::chrono::seconds(2), [pSelf] { return pSelf->bUnregistered; });
    pSelf->bLeft = true;
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool bEntered = false;
  bool bUnregistered = false;
  bool bLeft = false;
};

TEST_F(LiveWorker, UnregisteringTheHookWaitsForACallUnderWay) {
  const PFN_SETVIEWERCLOSEDHOOK pfnSetHook = ui.ViewerClosedHook();
  ASSERT_NE(pfnSetHook, nullptr);
  CHeldCallback held;
  pfnSetHook(&CHeldCallback::Enter, &held);
  LiveAddress address;
  ASSERT_TRUE(ui.Show(kWindow, address));
  ASSERT_EQ(Post(address, address.Root() + "api/close", "{}").nStatus, 200);
  {
    std::unique_lock<std::mutex> lock(held.mutex);
    ASSERT_TRUE(held.changed.wait_for(lock, std::chrono::seconds(10), [&] { return held.bEntered; }));
  }
  pfnSetHook(nullptr, nullptr);
  {
    std::lock_guard<std::mutex> lock(held.mutex);
    EXPECT_TRUE(held.bLeft) << "the callback was still running after the host unregistered it";
    held.bUnregistered = true;
    held.changed.notify_all();
  }
  ui.Close(kWindow);
}

// The host launches again in the window while the viewer its page closed is still ending (its
// query running): the news of that Close would name the window whose new viewer is open.
TEST_F(LiveWorker, ALaunchAgainWhileTheClosedViewerEndsIsNotReportedClosed) {
  const PFN_SETVIEWERCLOSEDHOOK pfnSetHook = ui.ViewerClosedHook();
  ASSERT_NE(pfnSetHook, nullptr);
  CClosedWindows closed;
  pfnSetHook(&CClosedWindows::Note, &closed);
  LiveAddress first, second;
  ASSERT_TRUE(ui.Show(kWindow, first));
  ui.Hold();
  HttpAnswer held;
  std::thread client([&] { held = Post(first, first.Root() + kRequests[2][0], kRequests[2][1]); });
  ui.WaitForHeldQuery();
  EXPECT_EQ(Post(first, first.Root() + "api/close", "{}").nStatus, 200);
  EXPECT_TRUE(StopsListening(first));
  ASSERT_TRUE(ui.Show(kWindow, second));
  ui.Open();
  client.join();
  EXPECT_EQ(Get(second, second.Root() + "api/session").nStatus, 200);
  ui.Close(kWindow);
  ui.Close(kWindow);  // the window has no viewer now: this one waits for the first viewer's end
  pfnSetHook(nullptr, nullptr);
  std::lock_guard<std::mutex> lock(closed.mutex);
  EXPECT_TRUE(closed.windows.empty()) << "the host heard its open viewer had closed";
}

TEST_F(LiveWorker, ALaunchInAnotherWindowGetsItsOwnServer) {
  LiveAddress first;
  LiveAddress second;
  ASSERT_TRUE(ui.Show(kWindow, first));
  ASSERT_TRUE(ui.Show(kOtherWindow, second));
  EXPECT_NE(first.nPort, second.nPort);
  EXPECT_NE(first.strSecret, second.strSecret);
  EXPECT_EQ(Get(first, first.Root() + "api/session").Json()["window"].asString(), "0x1001");
  EXPECT_EQ(Get(second, second.Root() + "api/session").Json()["window"].asString(), "0x2002");
  EXPECT_EQ(Get(second, first.Root() + "api/session").nStatus, 403) << "one dialog's secret opens no other";

  ui.Close(kWindow);
  EXPECT_TRUE(Gone(first));
  EXPECT_EQ(Post(second, second.Root() + kRequests[0][0], kRequests[0][1]).Json()["delivered"].asBool(), true);
  ui.Close(kOtherWindow);
  EXPECT_TRUE(Gone(second));
}

TEST_F(LiveWorker, ALaunchInTheSameWindowReplacesItsDialog) {
  LiveAddress first;
  LiveAddress second;
  ASSERT_TRUE(ui.Show(kWindow, first));
  std::string strOutput;
  ASSERT_TRUE(ui.Show(kWindow, second, {"c.cfg"}, &strOutput));
  EXPECT_NE(strOutput.find("live viewer in window 0x1001 replaced"), std::string::npos) << strOutput;
  EXPECT_TRUE(Gone(first));
  EXPECT_NE(first.strSecret, second.strSecret);
  EXPECT_EQ(Get(second, second.Root() + "api/session").Json()["fileNames"][0].asString(), "c.cfg");
}

TEST_F(LiveWorker, TheConfiguredPortIsUsedAndABadOneFallsBackToAFreePort) {
  LiveAddress probe;
  ASSERT_TRUE(ui.Show(kWindow, probe));
  ui.Close(kWindow);  // its port is free again
  {
    CScopedEnv port("FRUI_LIVE_PORT", std::to_string(probe.nPort));
    LiveAddress address;
    ASSERT_TRUE(ui.Show(kWindow, address));
    EXPECT_EQ(address.nPort, probe.nPort);
    ui.Close(kWindow);
  }
  for (const char* pszBad : {"-1", "65536", "80x", " 8080"}) {
    CScopedEnv port("FRUI_LIVE_PORT", pszBad);
    LiveAddress address;
    EXPECT_TRUE(ui.Show(kWindow, address)) << pszBad;
    EXPECT_GT(address.nPort, 0) << pszBad;
    ui.Close(kWindow);
  }
}

TEST_F(LiveWorker, ManyPageRequestsAtOnceAllGetTheirAnswers) {
  LiveAddress first;
  LiveAddress second;
  ASSERT_TRUE(ui.Show(kWindow, first));
  ASSERT_TRUE(ui.Show(kOtherWindow, second));
  constexpr int kClients = 12;
  constexpr int kRounds = 15;
  std::atomic<int> nGood{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      const LiveAddress& address = i % 2 ? second : first;
      for (int n = 0; n < kRounds; ++n) {
        const int nKind = (i + n) % 4;
        HttpAnswer answer = nKind == 3 ? Get(address, address.Root() + "api/session")
                                       : Post(address, address.Root() + kRequests[nKind][0], kRequests[nKind][1]);
        const bool bGood = answer.nStatus == 200 && (nKind == 3   ? answer.Json()["groups"].size() == 1
                                                     : nKind == 2 ? answer.strBody.compare(0, 4, "FRW1") == 0
                                                                  : answer.Json()["delivered"].asBool());
        if (bGood) ++nGood;
      }
    });
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(nGood.load(), kClients * kRounds);
  EXPECT_EQ(ui.MostAtOnce(), 1) << "the two dialogs' workers too take turns in the plug-in";
  ExpectNoOverlap(ui.Events());
  EXPECT_EQ(ui.Queries(), static_cast<size_t>(kClients * kRounds * 3 / 4));
}

}  // namespace
