// The page's search of every group, passed on by the library to a real fault-record server with
// an index on 127.0.0.1: the dialog's groups only, newest first, page after page; a request the
// library refuses and a server that cannot search, each answered in words.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <thread>

#include "live_harness.h"
#include "standins/frserver/fr_server.h"
#include "standins/samplegen/tiny_recordings.h"
#include "support/loopback_port.h"
#include "support/loopback_server.h"

namespace {

const HWND kWindow = reinterpret_cast<HWND>(0x1201);
constexpr size_t kPerGroup = 30;  // tiny recording n: n minutes after 2020-01-01, "Station <n mod 10>"

// frserver in this process, with an index of its folder in a file beside it (or none), serving
// on a free port until destroyed.
class CSearchServer {
 public:
  // The index file is passed separately so that it can lie outside the data folder the server
  // reads. With bIndex false its path is handed over all the same, but the server is to run
  // without an index.
  CSearchServer(const std::filesystem::path& dataDir, const std::filesystem::path& indexFile, bool bIndex) {
    CServerOptions options;
    options.m_strDataDir = dataDir.string();
    options.m_nPort = 0;
    options.m_nThreads = 2;
    options.m_bIndex = bIndex;
    options.m_index.strSqliteFile = indexFile.string();
    options.m_index.dSettleSeconds = 0;
    m_server = std::make_unique<CFrServer>(options);
    std::string strError;
    if (!m_server->Bind(strError)) return;
    m_nPort = m_server->Port();
    m_thread = std::thread([this] { m_server->Run(); });
    // The index is waited for after the server thread has started, for at most 120 s, so that a
    // search in a test does not meet a half-built index. Without an index the left side is true
    // and Index() is not touched. After a failed Bind this line is not reached and m_bUsable stays
    // false.
    m_bUsable = !bIndex || m_server->Index()->WaitUntilUsable(std::chrono::seconds(120));
  }
  // Stop ends Run and thereby lets the join return. The thread exists only if Bind succeeded, and
  // joining one that was not started would throw.
  ~CSearchServer() {
    m_server->Stop();
    if (m_thread.joinable()) m_thread.join();
  }
  int Port() const { return m_nPort; }
  bool Usable() const { return m_bUsable; }

 private:
  std::unique_ptr<CFrServer> m_server;
  std::thread m_thread;
  int m_nPort = 0;
  bool m_bUsable = false;
};

// Unlike a plug-in query, a search is passed on by the library itself, so no plug-in answers are
// prepared here. The fixture's server holds three groups and the dialog two, which lets a test see
// whether the library narrows the search to the dialog's groups.
class RecordingSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.Loaded()) << "cannot load " << FR_UILIB_PATH;
    std::string strError;
    // G9 is on the server, but not in the dialog's group table.
    for (const char* pszGroup : {"G1", "G2", "G9"}) {
      ASSERT_TRUE(WriteTinyRecordings(data.Path() / "data" / pszGroup, pszGroup, 0, kPerGroup, strError)) << strError;
    }
    ui.AddGroup("G1", "first", 1);
    ui.AddGroup("G2", "second", 2);
    // Started after the recordings are written, so the index that the constructor waits for covers
    // them. The index file lies beside the data folder, not in it.
    server = std::make_unique<CSearchServer>(data.Path() / "data", data.Path() / "index.sqlite", true);
    ASSERT_TRUE(server->Port() > 0 && server->Usable()) << "the server's index was not built";
    ui.PointServerAt(server->Port());
    ASSERT_TRUE(ui.Show(kWindow, address)) << "no address printed";
  }

  HttpAnswer Search(const std::string& strBody) { return Post(address, address.Root() + "api/search", strBody); }

  // The delivered rows as "group/name", in their order.
  static std::vector<std::string> Rows(const Json::Value& reply) {
    std::vector<std::string> rows;
    for (const Json::Value& row : reply["recordings"]) {
      rows.push_back(row["group"].asString() + "/" + row["fileName"].asString());
    }
    return rows;
  }

  static std::string Row(const char* pszGroup, size_t n) {
    return std::string(pszGroup) + "/" + TinyRecordingName(pszGroup, n);
  }

  CTempFolder data{"frsearch-"};
  CLiveHarness ui;
  std::unique_ptr<CSearchServer> server;
  LiveAddress address;
};

// With 30 recordings per group, station 3 belongs to numbers 3, 13 and 23, so G1 and G2 together
// have six hits. A limit of 4 splits them into pages of four and two. The capitals in the request
// check that letter case does not matter.
TEST_F(RecordingSearch, AStationIsFoundInTheDialogsGroupsNewestFirstPageByPage) {
  HttpAnswer answer = Search("{\"text\":\"STATION 3\",\"limit\":4}");
  ASSERT_EQ(answer.nStatus, 200) << answer.strBody;
  Json::Value reply = answer.Json();
  ASSERT_TRUE(reply["delivered"].asBool()) << reply;
  // Equal start times: the group in descending order first, as the server orders them.
  EXPECT_EQ(Rows(reply), (std::vector<std::string>{Row("G2", 23), Row("G1", 23), Row("G2", 13), Row("G1", 13)}));
  const Json::Value& first = reply["recordings"][0];
  EXPECT_EQ(first["station"].asString(), "Station 3");
  EXPECT_EQ(first["device"].asString(), "Device 2");
  // Recording 23 starts 23 minutes after midnight. Only the 19 characters down to the second are
  // compared, so the number of decimals is left open.
  EXPECT_EQ(first["startTime"].asString().substr(0, 19), "2020-01-01 00:23:00");
  ASSERT_TRUE(reply["next"].isString()) << reply;

  // The next page repeats the text and limit and adds the token from the page before. The token is
  // opaque, so it is quoted as JSON instead of being pasted between quotes.
  answer = Search(
      "{\"text\":\"STATION 3\",\"limit\":4,\"after\":" + Json::valueToQuotedString(reply["next"].asCString()) + "}");
  reply = answer.Json();
  ASSERT_TRUE(reply["delivered"].asBool()) << answer.strBody;
  EXPECT_EQ(Rows(reply), (std::vector<std::string>{Row("G2", 3), Row("G1", 3)})) << "G9 is no group of the dialog";
  // A null "next" marks the last page; a text means that more rows follow.
  EXPECT_TRUE(reply["next"].isNull()) << reply;
}

TEST_F(RecordingSearch, GroupsAndTimesBoundTheSearch) {
  struct Case {
    const char* pszBody;
    std::vector<std::string> rows;
  };
  // The second row keeps minute 28 only, since 27 lies before 00:27:30 and 29 after 00:28:59.5.
  // Naming G2 twice must not double its row. The fourth row mixes the accepted forms: a "T" or a
  // space as separator, and a time without seconds or with nine decimals.
  const Case cases[] = {
      {"{\"text\":\"station 3\",\"groups\":[\"G1\"]}", {Row("G1", 23), Row("G1", 13), Row("G1", 3)}},
      {"{\"from\":\"2020-01-01 00:27:30\",\"to\":\"2020-01-01 00:28:59.5\"}", {Row("G2", 28), Row("G1", 28)}},
      // A day as "to" reaches to its end, so it may end after a "from" of the same day.
      {"{\"from\":\"2020-01-01 00:29:00\",\"to\":\"2020-01-01\",\"groups\":[\"G2\",\"G2\"]}", {Row("G2", 29)}},
      {"{\"from\":\"2020-01-01T00:28\",\"to\":\"2020-01-01 00:28:00.000000001\"}", {Row("G2", 28), Row("G1", 28)}},
      {"{\"text\":\"no such station\"}", {}},
  };
  for (const Case& c : cases) {
    const HttpAnswer answer = Search(c.pszBody);
    const Json::Value reply = answer.Json();
    ASSERT_TRUE(reply["delivered"].asBool()) << c.pszBody << ": " << answer.strBody;
    EXPECT_EQ(Rows(reply), c.rows) << c.pszBody;
    EXPECT_TRUE(reply["next"].isNull()) << c.pszBody;
  }
  // 1000 is the highest limit accepted, far above the 2 x 30 = 60 rows expected, so one page holds
  // them.
  const Json::Value all = Search("{\"limit\":1000}").Json();
  EXPECT_EQ(all["recordings"].size(), 2 * kPerGroup) << "every recording of G1 and G2, none of G9";
}

TEST_F(RecordingSearch, ABadSearchIsRefusedInWords) {
  struct Case {
    std::string strBody;
    int nStatus;
    const char* pszMessage;
  };
  // Several rows lie just past a bound: limits of 0 and 1001, 257 bytes of text against 256, 4097
  // bytes of "after" against 4096, ten decimals against nine, and hour 24. G9 gets 404 although
  // the server has it, because only the dialog's groups count.
  const Case cases[] = {
      {"", 400, "not a JSON object"},
      {"[\"G1\"]", 400, "not a JSON object"},
      {"{\"text\":\"a\"} trailing", 400, "not a JSON object"},
      {"{\"limit\":0}", 400, "\"limit\" must be a whole number from 1 to 1000"},
      {"{\"limit\":1001}", 400, "\"limit\" must be a whole number from 1 to 1000"},
      {"{\"limit\":\"5\"}", 400, "\"limit\" must be"},
      {"{\"limit\":2.5}", 400, "\"limit\" must be"},
      {"{\"text\":5}", 400, "\"text\" must be a text"},
      {"{\"text\":\"" + std::string(257, 'x') + "\"}", 400, "at most 256 bytes"},
      {"{\"text\":\"a\\u0000b\"}", 400, "without zero bytes"},
      {"{\"from\":\"2026-13-01\"}", 400, "\"from\" must be a time"},
      {"{\"to\":\"yesterday\"}", 400, "\"to\" must be a time"},
      {"{\"from\":\"2026-03-01 10:00:00.1234567890\"}", 400, "\"from\" must be a time"},
      {"{\"from\":\"2026-03-01 10\"}", 400, "\"from\" must be a time \"YYYY-MM-DD[ HH:MM[:SS[.fffffffff]]]\""},
      {"{\"from\":\"2026-03-01 24:00\"}", 400, "\"from\" must be a time"},
      {"{\"from\":\"2026-03-01 10:00:00.\"}", 400, "\"from\" must be a time"},
      {"{\"to\":\"2026-03-01x10:00\"}", 400, "\"to\" must be a time"},
      {"{\"from\":\"2026-03-02\",\"to\":\"2026-03-01 23:59:59\"}", 400, "\"from\" must not come after \"to\""},
      {"{\"groups\":\"G1\"}", 400, "\"groups\" must be a list"},
      {"{\"groups\":[\"\"]}", 400, "\"groups\" must be a list"},
      {"{\"groups\":[\"G9\"]}", 404, "no recorder group \"G9\""},
      {"{\"after\":\"" + std::string(4097, 'a') + "\"}", 400, "\"after\" must be a text of at most 4096 bytes"},
      {"{\"colour\":\"red\"}", 400, "a search has no member \"colour\""},
  };
  for (const Case& c : cases) {
    const HttpAnswer answer = Search(c.strBody);
    // Bodies are cut to 80 characters in the failure text, since two of them carry long runs of
    // filler.
    EXPECT_EQ(answer.nStatus, c.nStatus) << c.strBody.substr(0, 80);
    EXPECT_NE(answer.Json()["message"].asString().find(c.pszMessage), std::string::npos)
        << c.strBody.substr(0, 80) << ": " << answer.strBody;
  }
  // A continuation the server never gave is the server's to refuse; its words are passed on.
  const Json::Value reply = Search("{\"after\":\"not-a-token\"}").Json();
  EXPECT_FALSE(reply["delivered"].asBool()) << reply;
  EXPECT_NE(reply["message"].asString().find("not a continuation this server gave"), std::string::npos) << reply;
}

TEST_F(RecordingSearch, AServerThatCannotSearchSaysWhy) {
  struct Case {
    const char* pszWhat;
    std::function<void(httplib::Server&)> fnRoutes;
    const char* pszCause;
  };
  // Four servers that differ in status and content but share one cause. The last one even returns
  // a row, but without its group the row cannot be tied to a group of the dialog, so the reply is
  // treated like that of a server that does not know the request.
  const Case cases[] = {
      {"an older frserver",
       [](httplib::Server& s) {
         s.Post(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
           res.status = 404;
           res.set_content("{\"result\":404,\"message\":\"unknown request \\\"" + req.path.substr(1) + "\\\"\"}\n",
                           "application/json");
         });
       },
       "unsupported"},
      {"another server's page",
       [](httplib::Server& s) {
         s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
           res.status = 404;
           res.set_content("<html><body>Not Found</body></html>", "text/html");
         });
       },
       "unsupported"},
      {"a server that answers every path alike",
       [](httplib::Server& s) {
         s.Post(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
           res.set_content("{\"result\":200}", "application/json");
         });
       },
       "unsupported"},
      {"rows without their group",
       [](httplib::Server& s) {
         s.Post(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
           res.set_content("{\"result\":200,\"recordings\":[{\"fileName\":\"a.cfg\"}],\"next\":null}",
                           "application/json");
         });
       },
       "unsupported"},
  };
  for (const Case& c : cases) {
    CLoopbackServer other(c.fnRoutes);
    ASSERT_GT(other.Port(), 0) << c.pszWhat;
    ui.PointServerAt(other.Port());
    const HttpAnswer answer = Search("{\"text\":\"station\"}");
    // The request itself was valid, so the status is 200 and the failure stands in the body.
    // Statuses of 400 and 404 are what the library gives for a search it refuses.
    EXPECT_EQ(answer.nStatus, 200) << c.pszWhat;
    const Json::Value reply = answer.Json();
    EXPECT_FALSE(reply["delivered"].asBool()) << c.pszWhat << ": " << reply;
    EXPECT_EQ(reply["cause"].asString(), c.pszCause) << c.pszWhat << ": " << reply;
    EXPECT_NE(reply["message"].asString().find("keeps no index"), std::string::npos) << c.pszWhat << ": " << reply;
  }

  // A real frserver without an index: it has the request, but cannot answer it.
  CSearchServer unindexed(data.Path() / "data", data.Path() / "unused.sqlite", false);
  ASSERT_GT(unindexed.Port(), 0);
  ui.PointServerAt(unindexed.Port());
  Json::Value reply = Search("{\"text\":\"station\"}").Json();
  EXPECT_FALSE(reply["delivered"].asBool()) << reply;
  // A cause of its own, apart from "unsupported": this server knows the request and says why it
  // cannot answer.
  EXPECT_EQ(reply["cause"].asString(), "index-unavailable") << reply;
  EXPECT_NE(reply["message"].asString().find("cannot answer from its index now: this server keeps no index"),
            std::string::npos)
      << reply;

  CLoopbackPort refusing(false);
  ui.PointServerAt(refusing.Port());
  // An empty object is a valid search without any bounds. It is not refused by the library but
  // sent on, and so it meets the refusing port.
  reply = Search("{}").Json();
  EXPECT_FALSE(reply["delivered"].asBool()) << reply;
  EXPECT_EQ(reply["cause"].asString(), "server-down") << reply;
}

}  // namespace
