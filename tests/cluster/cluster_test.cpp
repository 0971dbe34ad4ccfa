// Three frservers on one data folder behind HAProxy (standins/frserver/haproxy.cfg.in), as real
// processes on 127.0.0.1: the module's three queries and the viewer's details request, sent by
// the module's request client from several threads, all answer through HAProxy as one server
// answers them directly, also while one of the servers is stopped in the middle.
#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/client_load.h"
#include "support/frserver_cluster.h"
#include "support/postgres_cluster.h"
#include "support/quiet_stdout.h"
#include "support/recording_requests.h"
#include "support/temp_root.h"
#include "transport/http_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kClients = 4;
constexpr int kRounds = 3;    // each client sends every request this often
constexpr int kChannels = 4;  // of a waveform request: the first analogue ones

// True when this frserver keeps its index in PostgreSQL when asked (--index-postgresql).
bool ServerTakesPostgresIndex() {
  std::string strOutput;
  RunToEnd({FR_FRSERVER_PATH, "--help"}, {}, strOutput);
  return strOutput.find("--index-postgresql") != std::string::npos;
}

class ClusterTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string strError;
    m_recordings = WriteSampleRecordings(m_root.Path(), strError);
    ASSERT_FALSE(m_recordings.empty()) << strError;
    // The servers share the folder read-only: none of them may change it.
    fs::permissions(m_root.Path() / "data", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    std::vector<std::string> args = {"--data", (m_root.Path() / "data").string()};
    if (ServerTakesPostgresIndex()) {
      m_pIndex = std::make_unique<CPostgresCluster>();
      ASSERT_EQ(m_pIndex->Error(), "");
      args.insert(args.end(), {"--index-postgresql", m_pIndex->AdminConnection("kxmodel")});
    }
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(m_cluster.AddServer(args)) << m_cluster.Error();
    ASSERT_TRUE(m_cluster.StartProxy()) << m_cluster.Error();
  }

  void TearDown() override {
    std::error_code ec;
    fs::permissions(m_root.Path() / "data", fs::perms::owner_write, fs::perm_options::add, ec);
  }

  // The module's settings point at this port.
  void UsePort(int nPort) {
    ASSERT_TRUE(m_root.WriteCfg("FaultRecordSet.ini",
                                "[General]\nIP=127.0.0.1\nPort=" + std::to_string(nPort) + "\nTimeout=30\n"));
  }

  // The module's three requests for every recording and the viewer's details request, the
  // channel lists taken from the server's answers.
  std::vector<CRequest> MakeRequests() const { return RecordingRequests(m_recordings, true, kChannels); }

  CTempRoot m_root{"frcluster-"};
  CTempFolder m_proxyFolder{"frhaproxy-"};
  std::map<std::string, std::vector<std::string>> m_recordings;
  std::unique_ptr<CPostgresCluster> m_pIndex;
  CFrServerCluster m_cluster{FR_FRSERVER_PATH, FR_HAPROXY_PATH, FR_HAPROXY_TEMPLATE, m_proxyFolder.Path()};
};

// The answers of the requests, each sent once, as the settings point.
std::vector<std::string> SendAll(const std::vector<CRequest>& requests) {
  CQuietStdout quiet;  // the request client prints every reply
  std::vector<std::string> replies;
  for (const CRequest& request : requests) replies.push_back(Send(request));
  return replies;
}

// What kClients clients, each sending every request kRounds times, got otherwise than expected;
// fnMidway runs once a third of the requests have been answered.
std::vector<std::string> SendUnderLoad(const std::vector<CRequest>& requests, const std::vector<std::string>& expected,
                                       const std::function<void()>& fnMidway) {
  CQuietStdout quiet;
  std::vector<std::string> failures;
  CClientLoad load(requests, kClients, requests.size() * kRounds, [&](int, size_t i, const std::string& strReply) {
    if (strReply != expected[i]) {
      failures.push_back(requests[i].strName + " " + requests[i].strBody + " -> " + strReply.substr(0, 200));
    }
  });
  load.WaitForAnswers(requests.size() * kRounds * kClients / 3);
  fnMidway();
  load.Join();
  return failures;
}

TEST_F(ClusterTest, EveryAnswerThroughHaproxyIsASingleServersAlsoWhileOneServerStops) {
  UsePort(m_cluster.ServerPort(0));
  std::vector<CRequest> requests;
  {
    CQuietStdout quiet;
    requests = MakeRequests();
  }
  const std::vector<std::string> expected = SendAll(requests);
  for (size_t i = 0; i < requests.size(); ++i) {
    ASSERT_EQ(ParseJson(expected[i])["result"].asInt(), 200) << requests[i].strName << " " << requests[i].strBody;
  }

  UsePort(m_cluster.ProxyPort());
  bool bMarkedDown = false;
  const std::vector<std::string> failures = SendUnderLoad(requests, expected, [&] {
    m_cluster.StopServer(1);
    bMarkedDown = m_cluster.WaitUntilDown(1);
  });
  EXPECT_TRUE(bMarkedDown);
  std::string strUnusual;
  for (const std::string& strLine : m_cluster.ProxyLog(" 200 ")) strUnusual += "\n  " + strLine;
  EXPECT_TRUE(failures.empty()) << failures.size() << " answers differ, the first: " << failures.front()
                                << "\nHAProxy's lines of answers other than 200:" << strUnusual;
  EXPECT_EQ(m_cluster.ServerStates(), (std::vector<std::string>{"UP", "DOWN", "UP"}));

  // One server left, before the checks have seen the second one go: HAProxy sends again.
  m_cluster.StopServer(0);
  const std::vector<std::string> alone = SendAll(requests);
  for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(alone[i], expected[i]) << requests[i].strBody;
}

}  // namespace
