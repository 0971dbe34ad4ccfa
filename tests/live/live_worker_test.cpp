// The live viewer's threads: one query at a time, CloseDialog waits for the running one, one
// server per window, and many page requests at once (the sanitizer build runs this too).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "live_harness.h"
#include "support/loopback_socket.h"

namespace {

// Launches dialogs through a test harness, sends them real HTTP requests over loopback and then
// checks both the answers and the harness's record of plug-in queries. Show fills in a
// LiveAddress, whose port and root path the client threads use to reach that dialog's server.
// Tests that need a query caught midway call Hold before sending, WaitForHeldQuery once a client
// is running, and Open before joining the threads that depend on it. Results written by a plain
// thread are read only after its join, while values shared during the run are atomic.
const HWND kWindow = reinterpret_cast<HWND>(0x1001);
const HWND kOtherWindow = reinterpret_cast<HWND>(0x2002);

class LiveWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.Loaded()) << "cannot load " << FR_UILIB_PATH;
    // The data matches kRequests: G1 owns a.cfg and b.cfg, and UA is the channel the waveform
    // request names. The load test also relies on there being exactly one group.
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
  // An odd count means a query started without ending. The check also keeps events[i + 1] within
  // the vector, since ASSERT leaves this function on failure.
  ASSERT_EQ(events.size() % 2, 0u);
  for (size_t i = 0; i < events.size(); i += 2) {
    ASSERT_EQ(events[i][0], '+') << i;
    // The text after the sign must agree, so "+waveform b.cfg" has to be followed directly by
    // "-waveform b.cfg".
    EXPECT_EQ(events[i + 1], "-" + events[i].substr(1)) << i;
  }
}

// The order matters: tests pick entries by index, and the load test expects a binary answer from
// entry 2 and JSON from the other two.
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
    // The index is copied because the loop goes on changing it while the thread runs. With six
    // clients and i % 3, each kind of request is sent twice.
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
  // Waiting here makes sure the waveform request is the one inside the plug-in before the files
  // request is sent, which fixes the event list expected below.
  ui.WaitForHeldQuery();
  HttpAnswer queued;  // behind the held query: never runs once CloseDialog has begun
  std::thread second([&] { queued = Post(address, address.Root() + kRequests[0][0], kRequests[0][1]); });
  std::atomic<bool> bClosed{false};
  std::string strClosed;
  // Closing needs its own thread: it blocks until the held query ends, and this thread has to call
  // Open to let that happen.
  std::thread closer([&] {
    strClosed = ui.Close(kWindow);
    bClosed = true;
  });
  // The server stops taking connections first; CloseDialog then waits for the query.
  while (!Refused(address.nPort)) std::this_thread::yield();
  // The refused port proves that closing has begun, so a false flag here means it is waiting
  // rather than not yet started.
  EXPECT_FALSE(bClosed.load()) << "CloseDialog returned while a query was inside the plug-in";
  ui.Open();
  closer.join();
  client.join();
  second.join();
  if (queued.nStatus != 0) {  // 0: the server had stopped before it took the connection
    EXPECT_EQ(queued.nStatus, 200);
    // A request turned away by closing still answers 200; the refusal shows only in the JSON body.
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
  // Reading the whole first answer proves the connection was accepted before closing starts. rfind
  // with position 0 is a prefix test.
  ASSERT_EQ(ReadHttpRequest(fd).rfind("HTTP/1.1 200", 0), 0u);
  // Then a request that never ends: a header byte now and then, each well within the read time-out.
  ASSERT_TRUE(SendAll(fd, "GET " + address.Root() + "api/session HTTP/1.1\r\nX-Slow: "));
  // Forty bytes at 200 ms apart last about 8 seconds, so a close that waited for the client would
  // let the count reach the limit.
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
  // The descriptor is closed only after the join, because the dribbler may still be sending on it.
  close(fd);
  EXPECT_LT(nDribbles, kDribbles) << "CloseDialog waited for as long as the client kept sending";
  EXPECT_TRUE(Refused(address.nPort));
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
  // This goes to the second server's port with the first dialog's root path.
  EXPECT_EQ(Get(second, first.Root() + "api/session").nStatus, 403) << "one dialog's secret opens no other";

  ui.Close(kWindow);
  EXPECT_TRUE(Refused(first.nPort));
  EXPECT_EQ(Post(second, second.Root() + kRequests[0][0], kRequests[0][1]).Json()["delivered"].asBool(), true);
  ui.Close(kOtherWindow);
  EXPECT_TRUE(Refused(second.nPort));
}

TEST_F(LiveWorker, ALaunchInTheSameWindowReplacesItsDialog) {
  LiveAddress first;
  LiveAddress second;
  ASSERT_TRUE(ui.Show(kWindow, first));
  std::string strOutput;
  // There is no Close in between: the second Show itself has to end the first server.
  ASSERT_TRUE(ui.Show(kWindow, second, {"c.cfg"}, &strOutput));
  EXPECT_NE(strOutput.find("live viewer in window 0x1001 replaced"), std::string::npos) << strOutput;
  EXPECT_TRUE(Refused(first.nPort));
  EXPECT_NE(first.strSecret, second.strSecret);
  EXPECT_EQ(Get(second, second.Root() + "api/session").Json()["fileNames"][0].asString(), "c.cfg");
}

TEST_F(LiveWorker, TheConfiguredPortIsUsedAndABadOneFallsBackToAFreePort) {
  LiveAddress probe;
  ASSERT_TRUE(ui.Show(kWindow, probe));
  ui.Close(kWindow);  // its port is free again
  {
    // The variable must be set before Show, and the enclosing block ends its scope before the bad
    // values are tried.
    CScopedEnv port("FRUI_LIVE_PORT", std::to_string(probe.nPort));
    LiveAddress address;
    ASSERT_TRUE(ui.Show(kWindow, address));
    EXPECT_EQ(address.nPort, probe.nPort);
    ui.Close(kWindow);
  }
  // The values cover a negative number, one past the highest port 65535, trailing text and a
  // leading blank.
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
        // Kind 3 is the session request, which has no entry in kRequests. Client 5 starts with
        // kind 1 and reaches kind 3 in round 2, as (5 + 2) % 4 = 3.
        const int nKind = (i + n) % 4;
        HttpAnswer answer = nKind == 3 ? Get(address, address.Root() + "api/session")
                                       : Post(address, address.Root() + kRequests[nKind][0], kRequests[nKind][1]);
        const bool bGood = answer.nStatus == 200 &&
                           (nKind == 3 ? answer.Json()["groups"].size() == 1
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
  // Session requests run no query. Twelve consecutive clients give three of each kind per round,
  // so of 180 requests 45 are session reads and 135 reach the plug-in.
  EXPECT_EQ(ui.Queries(), static_cast<size_t>(kClients * kRounds * 3 / 4));
}

}  // namespace
