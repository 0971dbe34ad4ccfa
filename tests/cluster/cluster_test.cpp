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

#include "standins/samplegen/sample_set.h"
#include "support/compact_json.h"
#include "support/frserver_cluster.h"
#include "support/postgres_cluster.h"
#include "support/quiet_stdout.h"
#include "support/temp_root.h"
#include "transport/http_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kClients = 4;
constexpr int kRounds = 3;    // each client sends every request this often
constexpr int kChannels = 4;  // of a waveform request: the first analogue ones

struct CRequest {
  std::string strName;
  std::string strBody;
};

Json::Value Parse(const std::string& strText) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string strErrors;
  std::unique_ptr<Json::CharReader> pReader(builder.newCharReader());
  if (!pReader->parse(strText.data(), strText.data() + strText.size(), &root, &strErrors)) return Json::Value();
  return root;
}

std::string Send(const CRequest& request) {
  std::string strReply;
  SendHttpRequest(request.strName, request.strBody, strReply);
  return strReply;
}

// True when this frserver keeps its index in PostgreSQL when asked (--index-postgresql).
bool ServerTakesPostgresIndex() {
  std::string strOutput;
  RunToEnd({FR_FRSERVER_PATH, "--help"}, {}, strOutput);
  return strOutput.find("--index-postgresql") != std::string::npos;
}

class ClusterTest : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> written;
    std::string strError;
    ASSERT_TRUE(WriteSampleSet(m_root.Path() / "data", m_root.Path() / "kxmodel.db", written, strError)) << strError;
    for (const std::string& strPath : written) {
      const fs::path path(strPath);
      if (path.extension() == ".cfg" || path.extension() == ".cff") {
        m_recordings[path.parent_path().filename().string()].push_back(path.filename().string());
      }
    }
    ASSERT_FALSE(m_recordings.empty());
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
  std::vector<CRequest> MakeRequests() {
    std::vector<CRequest> requests;
    for (const auto& [strGroup, files] : m_recordings) {
      Json::Value list;
      list["groupName"] = strGroup;
      list["type"] = "ALL";
      requests.push_back({"getFileName_list", CompactJson(list)});
      for (const std::string& strFile : files) {
        Json::Value info = list;
        info["fileName"] = strFile;
        requests.push_back({"getChannelInfo", CompactJson(info)});
        const Json::Value channels = Parse(Send(requests.back()));
        requests.push_back({"getRecordInfo", CompactJson(info)});
        Json::Value detail = info;
        detail["channeltype"] = 0;
        for (const Json::Value& ai : channels["aiList"]) {
          if (detail["channelList"].size() < kChannels) detail["channelList"].append(ai["name"]);
        }
        requests.push_back({"getFileInfo", CompactJson(detail)});
      }
    }
    return requests;
  }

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
  const size_t nTotal = requests.size() * kRounds * kClients;
  std::mutex mutex;
  std::condition_variable progress;
  size_t nDone = 0;
  std::vector<std::string> failures;
  std::vector<std::thread> clients;
  for (int nClient = 0; nClient < kClients; ++nClient) {
    clients.emplace_back([&, nClient] {
      for (int nRound = 0; nRound < kRounds; ++nRound) {
        for (size_t k = 0; k < requests.size(); ++k) {
          const size_t i = (k + nClient * 7) % requests.size();  // the clients ask in different orders
          const std::string strReply = Send(requests[i]);
          std::lock_guard<std::mutex> lock(mutex);
          if (strReply != expected[i]) {
            failures.push_back(requests[i].strName + " " + requests[i].strBody + " -> " + strReply.substr(0, 200));
          }
          ++nDone;
          progress.notify_all();
        }
      }
    });
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    progress.wait(lock, [&] { return nDone >= nTotal / 3; });
  }
  fnMidway();
  for (std::thread& client : clients) client.join();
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
    ASSERT_EQ(Parse(expected[i])["result"].asInt(), 200) << requests[i].strName << " " << requests[i].strBody;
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
