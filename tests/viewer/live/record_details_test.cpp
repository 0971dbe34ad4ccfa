// The channel answer's recording details, asked by the library itself from a real fault-record
// server on 127.0.0.1, and the cause that a query which delivered nothing names.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "live_harness.h"
#include "support/loopback_server.h"
#include "tests/recordings/known_recordings.h"
#include "standins/comtrade/comtrade_writer.h"
#include "standins/frserver/fr_server.h"

namespace {

const HWND kWindow = reinterpret_cast<HWND>(0x1001);
// Tests compare detailsMessage with this text for equality, not for a part of it, so a change of
// the library's wording has to be repeated here. The same sentence is expected whatever the
// reason; the reason itself is read from detailsCause.
const char kNoDetails[] = "no recording details from the server: times from the reply's interval";

// frserver in this process, serving a data folder on a free port until destroyed.
class CInProcessServer {
 public:
  // Port 0 lets the system pick a free port, so the real number is known only after Bind and is
  // read back from the server. If Bind fails, the constructor returns early: m_nPort stays 0, no
  // thread runs, and a test notices by checking that Port() is above 0.
  explicit CInProcessServer(const std::filesystem::path& dataDir, const std::string& strListen = "127.0.0.1") {
    CServerOptions options;
    options.m_strDataDir = dataDir.string();
    options.m_strListen = strListen;
    options.m_nPort = 0;
    options.m_nThreads = 2;
    m_server = std::make_unique<CFrServer>(options);
    std::string strError;
    if (!m_server->Bind(strError)) return;
    m_nPort = m_server->Port();
    // The thread holds this pointer, so the object has to stay where it was built until the
    // destructor has joined the thread.
    m_thread = std::thread([this] { m_server->Run(); });
  }
  // Stop comes before join, because the thread is inside Run and the join would otherwise wait for
  // a server nobody ended. After a failed Bind there is no thread, and joining a std::thread that
  // was not started throws, hence the joinable check.
  ~CInProcessServer() {
    m_server->Stop();
    if (m_thread.joinable()) m_thread.join();
  }
  int Port() const { return m_nPort; }

 private:
  std::unique_ptr<CFrServer> m_server;
  std::thread m_thread;
  int m_nPort = 0;
};

// A recording whose channel names are longer than the channel record's 63 bytes, or outside ASCII.
bool WriteNamedRecording(const std::filesystem::path& basePath) {
  CComtradeRecording recording;
  CComtradeConfig& config = recording.m_config;
  config.m_strStation = "Names";
  config.m_strDevice = "N1";
  // One rate of 1000 whose last sample is number 2. It has to agree with the two values pushed for
  // each channel and with m_nSamples below.
  config.m_rates = {{1000.0, 2}};
  config.m_startTime.m_nYear = 2026;
  config.m_startTime.m_nMonth = config.m_startTime.m_nDay = 1;
  config.m_triggerTime = config.m_startTime;
  const char* const kNames[] = {"主变高压侧A相电流互感器二次绕组保护用测量通道一号", "电压 UA", "电压 UB"};
  // The three units differ on purpose: a test reads the unit in the reply to tell which of the
  // channels a name was matched to.
  const char* const kUnits[] = {"A", "kV", "V"};
  for (int i = 0; i < 3; ++i) {
    CAnalogChannel channel;
    channel.m_nIndex = i + 1;
    channel.m_strName = kNames[i];
    channel.m_strUnit = kUnits[i];
    channel.m_dMin = -32767;
    channel.m_dMax = 32767;
    config.m_analogs.push_back(channel);
    recording.m_analogValues.push_back({1.0, 2.0});
  }
  recording.m_nSamples = 2;
  CWriteOptions options;
  options.m_format = ComtradeFormat::Ascii;
  std::string strError;
  return WriteComtrade(recording, basePath, options, strError);
}

// Two sides are set up separately here. ui plays the dialog with its plug-in, whose answers a test
// fills in by hand, and a server started in the test body reads the files under data. Because the
// plug-in's answer does not depend on that server, a test can combine a good channel list with a
// server that is down, silent or of another kind.
class RecordDetails : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.Loaded()) << "cannot load " << FR_UILIB_PATH;
    std::vector<std::string> written;
    std::string strError;
    ASSERT_TRUE(WriteKnownRecordings(data.Path() / "G1", written, strError)) << strError;
    ASSERT_TRUE(WriteNamedRecording(data.Path() / "G1" / "NAMES")) << "cannot write NAMES";
    // G3 is an empty folder and G2 gets no folder at all. That is the difference between a group
    // the server knows but has no recordings for ("no-recordings") and a group it does not know
    // ("group-unknown").
    std::filesystem::create_directories(data.Path() / "G3");
    // A well-formed configuration of one analogue channel and two samples, written without its
    // data file. The server finds the recording by name but cannot read it, which gives the tests
    // their case of an unreadable recording.
    ASSERT_TRUE(data.Write("G1/no_data.cfg",
                           "S,D,1999\n1,1A,0D\n1,UA,A,,kV,1,0,0,-9,9,1,1,P\n50\n1\n1000,2\n"
                           "01/01/2026,00:00:00.000000\n01/01/2026,00:00:00.000000\nASCII\n1\n"));
    ui.AddGroup("G1", "known recordings", 1);
    ui.AddGroup("G2", "unknown to the server", 2);
    ui.AddGroup("G3", "without recordings", 3);
  }

  // Fills in address, which Channels and the direct Post calls use, so it has to run before the
  // first request. ASSERT_TRUE leaves only this helper when it fails, not the test that called it.
  void Show() { ASSERT_TRUE(ui.Show(kWindow, address)) << "no address printed"; }

  // The plug-in's channel answer: these names, in this order.
  void PlugInChannels(const std::list<std::string>& ai, const std::list<std::string>& di) {
    ui.answers.aiNames.clear();
    ui.answers.channelInfo = FR_CHANNEL_INFO();
    for (const std::string& strName : ai) ui.AddAnalogue(strName, -1.0f, 1.0f);
    ui.answers.diNames = di;
    ui.answers.channelInfo.sampleCount = 781;
  }

  // Asks for the channels as the page would and returns the parsed reply. Group and file go into
  // the JSON text without escaping, so they must not contain quotes or backslashes. The status is
  // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
  Json::Value Channels(const std::string& strGroup, const std::string& strFile) {
    HttpAnswer answer = Post(address, address.Root() + "api/channels",
                             "{\"group\":\"" + strGroup + "\",\"file\":\"" + strFile + "\"}");
    EXPECT_EQ(answer.nStatus, 200) << answer.strBody;
    return answer.Json();
  }

  // Declared first and therefore destroyed last of the members. Servers are locals of the test
  // bodies and end before the fixture does, so the folder outlives every server that reads it.
  CTempFolder data{"frdetails-"};
  CLiveHarness ui;
  LiveAddress address;
};

TEST_F(RecordDetails, ARecordingWithThreeRatesGetsItsDetailsFromTheServer) {
  CInProcessServer server(data.Path());
  ASSERT_GT(server.Port(), 0);
  ui.PointServerAt(server.Port());
  PlugInChannels({"VA", "IA", "IN"}, {"TRIP", "CB_52A"});
  Show();
  const Json::Value reply = Channels("G1", "KNOWN_3RATE_60HZ.cfg");
  ASSERT_TRUE(reply["delivered"].asBool()) << reply;
  const Json::Value& details = reply["details"];
  ASSERT_TRUE(details.isObject()) << reply;
  EXPECT_EQ(details["station"].asString(), "Lakeside 345kV");
  EXPECT_EQ(details["device"].asString(), "DFR-7");
  EXPECT_EQ(details["revision"].asInt(), 2013);
  EXPECT_EQ(details["lineFrequency"].asDouble(), 60.0);
  EXPECT_EQ(details["timeMultiplier"].asDouble(), 1.0);
  EXPECT_EQ(details["start"].asString(), "2026-04-01 12:00:00.123456789");
  EXPECT_EQ(details["trigger"].asString(), "2026-04-01 12:00:00.173456789");
  // The trigger lies 173456789 - 123456789 = 50000000 ns after the start, which is 0.05 s. The
  // comparison is exact, so an offset taken from two rounded times could miss it.
  EXPECT_EQ(details["triggerOffset"].asDouble(), 0.05);
  EXPECT_EQ(details["sampleCount"].asInt(), 781);
  // This recording is timed by its rates, so the stamps are null; the recording timed by stamps
  // has its own test below.
  EXPECT_TRUE(details["stamps"].isNull());
  // Pairs of rate and last sample number. The numbers run on through the recording instead of
  // counting per rate: 121 samples at 1200, then 601 - 121 = 480 at 4800, then 781 - 601 = 180 at
  // 600. The last one equals sampleCount.
  const double kRates[3][2] = {{1200, 121}, {4800, 601}, {600, 781}};
  ASSERT_EQ(details["rates"].size(), 3u) << details;
  for (Json::ArrayIndex i = 0; i < 3; ++i) {
    EXPECT_EQ(details["rates"][i]["rate"].asDouble(), kRates[i][0]) << i;
    EXPECT_EQ(details["rates"][i]["lastSample"].asDouble(), kRates[i][1]) << i;
  }
  ASSERT_EQ(reply["aiDetails"].size(), 3u) << reply;
  // IN is the third name the plug-in gave, and aiDetails follows that order. It is checked in full
  // because it has a circuit, a factor and offset other than 1 and 0, and secondary values.
  const Json::Value& in = reply["aiDetails"][2];
  EXPECT_EQ(in["unit"].asString(), "A");
  EXPECT_EQ(in["phase"].asString(), "N");
  EXPECT_EQ(in["circuit"].asString(), "Feeder 2");
  EXPECT_EQ(in["a"].asDouble(), 0.5);
  EXPECT_EQ(in["b"].asDouble(), 0.25);
  EXPECT_EQ(in["primary"].asDouble(), 2000.0);
  EXPECT_EQ(in["secondary"].asDouble(), 5.0);
  EXPECT_EQ(in["ps"].asString(), "S");
  EXPECT_EQ(reply["aiDetails"][0]["unit"].asString(), "kV");
  ASSERT_EQ(reply["diDetails"].size(), 2u) << reply;
  EXPECT_EQ(reply["diDetails"][0]["normal"].asInt(), 0);
  EXPECT_EQ(reply["diDetails"][1]["normal"].asInt(), 1);
  EXPECT_EQ(reply["diDetails"][1]["circuit"].asString(), "Feeder 2");
  // The message belongs to replies without details. Its absence here shows that the page is not
  // told of a fallback while it has the real times.
  EXPECT_FALSE(reply.isMember("detailsMessage")) << reply;
  // No lines.ini in the data folder: no line data, an empty list.
  EXPECT_TRUE(details["lines"].isArray() && details["lines"].empty()) << details;
}

TEST_F(RecordDetails, TheLineDataOfTheRecordingsCircuitsArePassedOn) {
  // Written before the server starts, so the test does not depend on when the server reads the
  // file. The two sections describe both ends of one line, and only the first names its remote
  // end.
  ASSERT_TRUE(data.Write("lines.ini",
                         "[G1/Feeder 2]\nname = Feeder two\nlength_km = 12.5\nr1 = 0.1\nx1 = 0.4\n"
                         "r0 = 0.3\nx0 = 1.2\nremote = G3/Feeder 2\n[G3/Feeder 2]\nlength_km = 12.5\n"
                         "r1 = 0.1\nx1 = 0.4\nr0 = 0.3\nx0 = 1.2\n"));
  CInProcessServer server(data.Path());
  ASSERT_GT(server.Port(), 0);
  ui.PointServerAt(server.Port());
  PlugInChannels({"VA", "IA", "IN"}, {"TRIP", "CB_52A"});
  Show();
  // The details are copied, not bound by reference: the reply is a temporary that ends with this
  // statement, and a reference into it would dangle.
  const Json::Value details = Channels("G1", "KNOWN_3RATE_60HZ.cfg")["details"];
  // One entry is expected although the file has two sections and both IN and CB_52A carry the
  // circuit "Feeder 2". The section of G3 belongs to another group, and a circuit shared by
  // several channels is listed once.
  ASSERT_EQ(details["lines"].size(), 1u) << details;
  const Json::Value& line = details["lines"][0];
  EXPECT_EQ(line["circuit"].asString(), "Feeder 2");
  EXPECT_EQ(line["end"].asString(), "G1/Feeder 2");
  EXPECT_EQ(line["name"].asString(), "Feeder two");
  EXPECT_EQ(line["length_km"].asDouble(), 12.5);
  EXPECT_EQ(line["x0"].asDouble(), 1.2);
  // The single text "G3/Feeder 2" from lines.ini arrives split at the slash into group and
  // circuit.
  EXPECT_EQ(line["remote"]["group"].asString(), "G3");
  EXPECT_EQ(line["remote"]["circuit"].asString(), "Feeder 2");
}

// IP=[::1], which the module takes, reaches a server that listens on the IPv6 loopback only.
TEST_F(RecordDetails, AServerOnTheIpv6LoopbackGivesTheDetails) {
  // The server takes the bare address, while the settings below write it in brackets. The library
  // has to strip or understand the brackets before it can connect.
  CInProcessServer server(data.Path(), "::1");
  ASSERT_GT(server.Port(), 0) << "cannot listen on ::1";
  const std::string strPort = std::to_string(server.Port());
  // PointServerAt is given just a port and a time-out in these tests, so settings with another
  // address are written out in full.
  ui.WriteServerSettings("[General]\nIP=[::1]\nPort=" + strPort + "\nTimeout=5\n");
  PlugInChannels({"VA", "IA", "IN"}, {"TRIP", "CB_52A"});
  Show();
  const Json::Value reply = Channels("G1", "KNOWN_3RATE_60HZ.cfg");
  ASSERT_TRUE(reply["delivered"].asBool()) << reply;
  EXPECT_FALSE(reply.isMember("detailsCause")) << reply;
  EXPECT_EQ(reply["details"]["device"].asString(), "DFR-7") << reply;
  EXPECT_EQ(reply["details"]["rates"].size(), 3u) << reply;
  // Searches the whole reply as text, so a claim that the server is down would be found in
  // whichever member it stood.
  EXPECT_EQ(reply.toStyledString().find("[::1]:" + strPort + " is down"), std::string::npos) << reply;
}

TEST_F(RecordDetails, ARecordingTimedByStampsGetsTheStampsAsRuns) {
  CInProcessServer server(data.Path());
  ui.PointServerAt(server.Port());
  PlugInChannels({"UA"}, {"TRIP"});
  Show();
  const Json::Value details = Channels("G1", "KNOWN_STAMPS.cff")["details"];
  ASSERT_TRUE(details.isObject()) << details;
  EXPECT_EQ(details["timeMultiplier"].asDouble(), 10.0);
  // The file's time multiplier is 10 and COMTRADE counts stamps in microseconds, so one unit is 10
  // x 1e-6 = 1e-5 s.
  EXPECT_EQ(details["stamps"]["unit"].asDouble(), 1e-5);
  EXPECT_EQ(details["stamps"]["first"].asInt(), 100);
  Json::Value runs;
  // The expected runs are parsed from text instead of built by hand, because comparing two
  // Json::Values also compares their number types. Parsed numbers get the types a parsed reply
  // has.
  ASSERT_TRUE(Json::Reader().parse("[[25,99],[100,50],[25,100]]", runs));
  EXPECT_EQ(details["stamps"]["runs"], runs) << details;
}

// The plug-in's names against the file's VA, IA, IN (analogue) and TRIP, CB_52A (digital).
TEST_F(RecordDetails, ThePlugInsChannelsAreMatchedByPositionAndName) {
  CInProcessServer server(data.Path());
  ui.PointServerAt(server.Port());
  struct Case {
    const char* pszWhat;
    std::list<std::string> ai, di;
    std::vector<const char*> units;  // per analogue name: the unit of its match, null for none
    std::vector<int> normals;        // per digital name: its normal state, -1 for no match
  };
  // "V?" fits VA alone and gets its unit, whereas "I?" fits both IA and IN and is left without a
  // match rather than given one of them. In "another order" the names win over the positions: IN
  // comes first in the list but third in the file, and still gets "A".
  const Case cases[] = {
      {"file order", {"VA", "IA", "IN"}, {"TRIP", "CB_52A"}, {"kV", "A", "A"}, {0, 1}},
      {"another order", {"IN", "VA"}, {"CB_52A", "TRIP"}, {"A", "kV"}, {1, 0}},
      {"one unknown", {"VA", "XX", "IN"}, {"TRIP", "NONE"}, {"kV", nullptr, "A"}, {0, -1}},
      {"more than the file", {"VA", "IA", "IN", "IX"}, {}, {"kV", "A", "A", nullptr}, {}},
      {"a lost character", {"V?", "IA"}, {"TR?P"}, {"kV", "A"}, {0}},
      {"a lost character that fits two", {"I?"}, {}, {nullptr}, {}},
  };
  for (const Case& c : cases) {
    // Each case gets a harness of its own instead of the fixture's ui, so no names, answers or
    // open dialog carry over from the case before. One group is enough, since the request names
    // only G1.
    CLiveHarness one;
    one.AddGroup("G1", "", 1);
    one.PointServerAt(server.Port());
    one.answers.channelInfo.sampleCount = 781;
    for (const std::string& strName : c.ai) one.AddAnalogue(strName, 0.0f, 1.0f);
    one.answers.diNames = c.di;
    LiveAddress oneAddress;
    ASSERT_TRUE(one.Show(kWindow, oneAddress)) << c.pszWhat;
    const Json::Value reply = Post(oneAddress, oneAddress.Root() + "api/channels",
                                   "{\"group\":\"G1\",\"file\":\"KNOWN_3RATE_60HZ.cfg\"}")
                                  .Json();
    // The arrays are as long as the plug-in's lists, not the file's: two names give two entries,
    // four names give four. A name without a match keeps its place as null, so that the page can
    // pair entries and names by index.
    ASSERT_EQ(reply["aiDetails"].size(), c.units.size()) << c.pszWhat << ": " << reply;
    for (Json::ArrayIndex i = 0; i < c.units.size(); ++i) {
      const Json::Value& entry = reply["aiDetails"][i];
      if (c.units[i] == nullptr) {
        EXPECT_TRUE(entry.isNull()) << c.pszWhat << " " << i << ": " << entry;
      } else {
        EXPECT_EQ(entry["unit"].asString(), c.units[i]) << c.pszWhat << " " << i;
      }
    }
    ASSERT_EQ(reply["diDetails"].size(), c.normals.size()) << c.pszWhat << ": " << reply;
    for (Json::ArrayIndex i = 0; i < c.normals.size(); ++i) {
      const Json::Value& entry = reply["diDetails"][i];
      // Zero is a valid normal state, so the table marks "no match" with -1 and the reply has to
      // say null, not 0.
      if (c.normals[i] < 0) {
        EXPECT_TRUE(entry.isNull()) << c.pszWhat << " " << i << ": " << entry;
      } else {
        EXPECT_EQ(entry["normal"].asInt(), c.normals[i]) << c.pszWhat << " " << i;
      }
    }
  }
}

// Names cut to the channel record's 63 bytes (inside no character) or with "?" for a character the
// host's code page lacks still find their channel.
TEST_F(RecordDetails, CutAndConvertedNamesFindTheirChannel) {
  CInProcessServer server(data.Path());
  ui.PointServerAt(server.Port());
  const std::string strLong = "主变高压侧A相电流互感器二次绕组保护用测量通道一号";
  // Guards the premise of the test: if the name were shortened to 63 bytes or fewer, there would
  // be no cut left to check.
  ASSERT_GT(strLong.size(), 63u);
  // The first 61 bytes are five characters of 3 bytes, the "A", and fifteen more characters: 15 +
  // 1 + 45 = 61. The next character would end at byte 64, past the limit of 63, so 61 is the
  // longest cut between characters. In the other names one "?" stands for a whole character, not
  // for a byte, and the last letter still tells UA from UB.
  PlugInChannels({strLong.substr(0, 61), "?? UA", "?? UB"}, {});
  Show();
  const Json::Value reply = Channels("G1", "NAMES.cfg");
  ASSERT_EQ(reply["aiDetails"].size(), 3u) << reply;
  EXPECT_EQ(reply["aiDetails"][0]["unit"].asString(), "A") << reply;
  EXPECT_EQ(reply["aiDetails"][1]["unit"].asString(), "kV") << reply;
  EXPECT_EQ(reply["aiDetails"][2]["unit"].asString(), "V") << reply;
}

// frserver's three requests and nothing else, with its failure document for unknown paths.
void OlderFrserverRoutes(httplib::Server& server, CRequestHandlers& handlers) {
  for (const char* pszName : {"getFileName_list", "getChannelInfo", "getFileInfo"}) {
    // Copied into a string that the lambda captures by value, since the route is called long after
    // this loop variable is gone.
    const std::string strName = pszName;
    server.Post("/" + strName, [&handlers, strName](const httplib::Request& req, httplib::Response& res) {
      CReply reply = handlers.Answer(strName, req.body);
      res.status = reply.m_nResult;
      res.set_content(reply.m_strBody, "application/json");
    });
  }
  // httplib calls this for error statuses, including those the handlers set themselves. Only an
  // empty body is filled, so a failure document from a handler goes out unchanged.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content("{\"result\":404,\"message\":\"no such request\"}\n", "application/json");
  });
}

// The three servers lack the request in different ways: a JSON failure, an HTML page with status
// 404, and a success without any details in it. All of them must lead to the same cause, because
// for the operator they mean the same thing.
TEST_F(RecordDetails, AServerWithoutTheRequestLeavesTheChannelsAsTheyAre) {
  CRequestHandlers handlers(data.Path(), CServerSettings());
  struct Case {
    const char* pszWhat;
    std::function<void(httplib::Server&)> fnRoutes;
  };
  const Case cases[] = {
      {"an older frserver", [&handlers](httplib::Server& s) { OlderFrserverRoutes(s, handlers); }},
      {"another server's page",
       [](httplib::Server& s) {
         s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
           res.status = 404;
           res.set_content("<html><body>Not Found</body></html>", "text/html");
         });
       }},
      {"a server that answers every path alike",
       [](httplib::Server& s) {
         // The pattern matches every path, so the request for details gets status 200. The library
         // cannot go by the status alone and has to notice that the content is missing.
         s.Post(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
           res.set_content("{\"result\":200}", "application/json");
         });
       }},
  };
  PlugInChannels({"VA", "IA", "IN"}, {"TRIP", "CB_52A"});
  Show();
  for (const Case& c : cases) {
    CLoopbackServer server(c.fnRoutes);
    ASSERT_GT(server.Port(), 0) << c.pszWhat;
    // The dialog is already open and stays open while the server changes from case to case. The
    // loop relies on the settings being read anew for a request, not once when the dialog is
    // shown.
    ui.PointServerAt(server.Port());
    const Json::Value reply = Channels("G1", "KNOWN_3RATE_60HZ.cfg");
    EXPECT_TRUE(reply["delivered"].asBool()) << c.pszWhat << ": " << reply;
    EXPECT_EQ(reply["ai"].size(), 3u) << c.pszWhat;
    // Reading a missing member also yields null, so isMember is needed to prove that the reply has
    // "details" and says null.
    EXPECT_TRUE(reply.isMember("details") && reply["details"].isNull()) << c.pszWhat << ": " << reply;
    EXPECT_EQ(reply["detailsMessage"].asString(), kNoDetails) << c.pszWhat;
    EXPECT_EQ(reply["detailsCause"].asString(), "no-such-request") << c.pszWhat << ": " << reply;
    // Without details the lists still have one entry per plug-in channel, three and two, filled
    // with null. Code that walks names and details side by side needs no special case.
    ASSERT_EQ(reply["aiDetails"].size(), 3u) << c.pszWhat;
    EXPECT_TRUE(reply["aiDetails"][0].isNull()) << c.pszWhat;
    EXPECT_EQ(reply["diDetails"].size(), 2u) << c.pszWhat;
  }
}

// Details from a server that is not frserver are checked member by member: what has another shape
// is left out, and without rates or a start time there are no details at all.
TEST_F(RecordDetails, DetailsOfAnotherShapeAreNotPassedOn) {
  struct Case {
    const char* pszWhat;
    const char* pszAnswer;
    bool bDetails;
  };
  // Only the first answer has usable rates and a start time, so it alone yields details, though
  // many of its members are out of range or of the wrong type. Each of the others fails in a
  // required part: rates that are texts, a first stamp of 1.5, a run with -2, no start time, or
  // text that is no finished document.
  const Case cases[] = {
      {"numbers past every range",
       R"({"result":200,"startTime":"2026-01-01 00:00:00","rates":[{"rate":1e308,"lastSample":18446744073709551615}],
           "stamps":null,"revision":1e300,"samp_count":-5,"lineFrequency":"60",
           "aiList":[{"name":"VA","a":"1","ps":7}],"diList":[{"name":"TRIP","normal":18446744073709551615}]})",
       true},
      {"rates that are texts",
       R"({"result":200,"startTime":"x","rates":["1200"],"stamps":null,"aiList":[],"diList":[]})", false},
      {"stamps of another form",
       R"({"result":200,"startTime":"x","rates":[],"stamps":{"unit":1,"first":1.5,"runs":[]},"aiList":[],"diList":[]})",
       false},
      {"runs of another form",
       R"({"result":200,"startTime":"x","rates":[],"stamps":{"unit":1,"first":0,"runs":[[1,-2]]},"aiList":[],"diList":[]})",
       false},
      {"no start time", R"({"result":200,"rates":[],"stamps":null,"aiList":[],"diList":[]})", false},
      {"nested past the reader's limit",
       "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", false},
  };
  PlugInChannels({"VA"}, {"TRIP"});
  Show();
  for (const Case& c : cases) {
    // Declared before the server, whose route refers to it, so it is destroyed after the server
    // has ended.
    const std::string strAnswer = c.pszAnswer;
    CLoopbackServer server([&strAnswer](httplib::Server& s) {
      s.Post("/getRecordInfo", [&strAnswer](const httplib::Request&, httplib::Response& res) {
        res.set_content(strAnswer, "application/json");
      });
    });
    ui.PointServerAt(server.Port());
    const Json::Value reply = Channels("G1", "KNOWN_3RATE_60HZ.cfg");
    // The plug-in's channels must be delivered even when the extra answer cannot be parsed at all:
    // details are an addition to the reply and may not cost the page its channel list.
    ASSERT_TRUE(reply["delivered"].asBool()) << c.pszWhat << ": " << reply;
    EXPECT_EQ(reply["details"].isObject(), c.bDetails) << c.pszWhat << ": " << reply;
    if (!c.bDetails) continue;
    const Json::Value& details = reply["details"];
    // The revision 1e300, the count -5 and the line frequency given as the text "60" each become
    // null on their own, while the rest of the details stays.
    EXPECT_TRUE(details["revision"].isNull()) << c.pszWhat << ": " << details;
    EXPECT_TRUE(details["sampleCount"].isNull()) << c.pszWhat << ": " << details;
    EXPECT_TRUE(details["lineFrequency"].isNull()) << c.pszWhat << ": " << details;
    EXPECT_TRUE(reply["aiDetails"][0]["a"].isNull()) << c.pszWhat << ": " << reply;
    // These two members have defaults instead of null: the number 7 is no "P" or "S" and gives
    // "P", and a normal state of 18446744073709551615 gives 0.
    EXPECT_EQ(reply["aiDetails"][0]["ps"].asString(), "P") << c.pszWhat;
    EXPECT_EQ(reply["diDetails"][0]["normal"].asInt(), 0) << c.pszWhat;
  }
}

TEST_F(RecordDetails, DetailsThatCannotBeHadSayWhy) {
  CInProcessServer frserver(data.Path());
  // Used as the server that never answers, in contrast to the ports built with false below, where
  // a connection is refused.
  CLoopbackPort silent(true);
  struct Case {
    const char* pszWhat;
    int nPort;
    int nTimeout;
    const char* pszFile;
    const char* pszCause;
  };
  // Port 0 in the first row is a placeholder for a refusing port chosen in the loop. The silent
  // server gets a time-out of 1 s to keep the test short; the refusal must be reported as such and
  // not as a time-out. A recording that cannot be read and one that does not exist share the cause
  // "other".
  const Case cases[] = {
      {"a server that refuses", 0, 5, "KNOWN_3RATE_60HZ.cfg", "server-down"},
      {"a server that never answers", silent.Port(), 1, "KNOWN_3RATE_60HZ.cfg", "timeout"},
      {"an unreadable recording", frserver.Port(), 5, "no_data.cfg", "other"},
      {"a recording the server lacks", frserver.Port(), 5, "none.cfg", "other"},
  };
  PlugInChannels({"VA"}, {});
  Show();
  for (const Case& c : cases) {
    CLoopbackPort refusing(false);
    ui.PointServerAt(c.nPort ? c.nPort : refusing.Port(), c.nTimeout);
    const Json::Value reply = Channels("G1", c.pszFile);
    EXPECT_TRUE(reply["delivered"].asBool()) << c.pszWhat << ": " << reply;
    EXPECT_TRUE(reply["details"].isNull()) << c.pszWhat << ": " << reply;
    EXPECT_EQ(reply["detailsMessage"].asString(), kNoDetails) << c.pszWhat;
    EXPECT_EQ(reply["detailsCause"].asString(), c.pszCause) << c.pszWhat << ": " << reply;
  }
}

// The library's own request has the module's bounds: the settings' address only (no proxy of the
// environment, no redirect), a time-out of 0 ends it at once, an unusable address connects nowhere.
TEST_F(RecordDetails, TheLibrarysRequestKeepsTheModulesBounds) {
  CInProcessServer frserver(data.Path());
  const std::string strFrserver = std::to_string(frserver.Port());
  // Status 307 makes a client repeat the same POST with its body. A library that followed the
  // redirect would therefore get proper details from frserver, and the test would see them.
  CLoopbackServer redirecting([&strFrserver](httplib::Server& s) {
    s.Post("/getRecordInfo", [&strFrserver](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://127.0.0.1:" + strFrserver + "/getRecordInfo", 307);
    });
  });
  CLoopbackPort refusing(false);
  const std::string strRefusing = std::to_string(refusing.Port());
  struct Case {
    const char* pszWhat;
    std::string strIni;
    bool bProxy;  // the environment names frserver as the HTTP proxy
    const char* pszCause;
  };
  // The first row is the control: it shows that frserver does give details when the request
  // reaches it, so null in the later rows means it was not reached in time. In the last row a
  // reader that ignored sections would take the first Port, frserver's, and deliver details.
  const Case cases[] = {
      {"frserver itself", "[General]\nPort=" + strFrserver + "\n", false, nullptr},
      {"a redirect to frserver", "[General]\nPort=" + std::to_string(redirecting.Port()) + "\n", false, "unreadable"},
      {"frserver as the environment's proxy", "[General]\nPort=" + strRefusing + "\n", true, "server-down"},
      {"a time-out of 0", "[General]\nPort=" + strFrserver + "\nTimeout=0\n", false, "timeout"},
      {"a port that is no number", "[General]\nPort=eighty\n", false, "server-down"},
      {"an address with a path", "[General]\nIP=127.0.0.1/x\nPort=" + strFrserver + "\n", false, "server-down"},
      {"keys of another section",
       "[Other]\nPort=" + strFrserver + "\n[General]\nIP=127.0.0.1\nPort=" + strRefusing + "\n", false, "server-down"},
  };
  PlugInChannels({"VA"}, {});
  Show();
  for (const Case& c : cases) {
    const std::string strProxy = "http://127.0.0.1:" + strFrserver;
    // HTTP clients differ in the variable they read, so the lower-case, upper-case and general
    // names are all set. The objects are scoped to one turn of the loop, so the proxy does not
    // reach the next case.
    CScopedEnv httpProxy("http_proxy", c.bProxy ? strProxy.c_str() : nullptr);
    CScopedEnv upperProxy("HTTP_PROXY", c.bProxy ? strProxy.c_str() : nullptr);
    CScopedEnv allProxy("ALL_PROXY", c.bProxy ? strProxy.c_str() : nullptr);
    ui.WriteServerSettings(c.strIni);
    const Json::Value reply = Channels("G1", "KNOWN_100HZ.cfg");
    EXPECT_TRUE(reply["delivered"].asBool()) << c.pszWhat << ": " << reply;
    // A null cause marks the case that must succeed; the device name proves that the details came
    // from the recording itself.
    if (c.pszCause == nullptr) {
      EXPECT_EQ(reply["details"]["device"].asString(), "SLOW-1") << c.pszWhat << ": " << reply;
    } else {
      EXPECT_TRUE(reply["details"].isNull()) << c.pszWhat << ": " << reply;
      EXPECT_EQ(reply["detailsCause"].asString(), c.pszCause) << c.pszWhat << ": " << reply;
    }
  }
}

// A query that waited as long as the settings allow timed out: the server is not asked again, so
// the operator does not wait twice (here the server would answer at once).
TEST_F(RecordDetails, AQueryThatWaitedTheWholeTimeOutIsNotAskedAgain) {
  CInProcessServer frserver(data.Path());
  ui.PointServerAt(frserver.Port(), 1);
  // The plug-in delivers no files, so the library has to explain the empty answer. A server that
  // answers is running, so any cause other than "timeout" would show that the library had asked it
  // again.
  ui.answers.bAnswerFiles = false;
  Show();
  ui.Hold();
  HttpAnswer answer;
  // Post blocks until the held query is released, so it needs its own thread. That thread writes
  // answer, which the test reads only after the join.
  std::thread client([&] { answer = Post(address, address.Root() + "api/files", "{\"group\":\"G1\"}"); });
  // The sleep starts only once the query is known to be held; otherwise the start-up of the client
  // thread would count as waiting time.
  ui.WaitForHeldQuery();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the plug-in's query waits out the time-out
  ui.Open();
  client.join();
  const Json::Value reply = answer.Json();
  EXPECT_EQ(reply["cause"].asString(), "timeout") << answer.strBody;
  // The number in the message is the time-out from the settings, set to 1 above.
  EXPECT_NE(reply["message"].asString().find("within the time-out of 1 s"), std::string::npos) << answer.strBody;
}

// What the library can tell from the server's own answer when the plug-in delivered nothing.
TEST_F(RecordDetails, AQueryThatDeliveredNothingNamesItsCause) {
  CInProcessServer frserver(data.Path());
  CLoopbackPort refusing(false), silent(true);
  CLoopbackServer garbage([](httplib::Server& s) {
    s.Post(R"(/.*)", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html>", "text/html"); });
  });
  // The rest of a waveform request, from the comma after the file name to the closing brace. The
  // bodies that use it must stop right after the file member.
  const std::string kWave = ",\"channels\":[\"VA\"],\"type\":0}";
  struct Case {
    const char* pszWhat;
    int nPort;
    int nTimeout;
    const char* pszPath;
    std::string strBody;
    const char* pszCause;
    const char* pszWords;  // a part of the message
  };
  // Each row pairs a request with a server and names the cause and a part of the message. In "a
  // reply the plug-in could not use" the server answers properly and yet nothing was delivered, so
  // the fault is placed with the reply's use: "unreadable". The causes must not depend on which of
  // the three requests failed, hence the repeated rows for files, channels and waveform.
  const Case cases[] = {
      {"files, server down", refusing.Port(), 5, "api/files", "{\"group\":\"G1\"}", "server-down",
       "is down or refused"},
      {"channels, server down", refusing.Port(), 5, "api/channels", "{\"group\":\"G1\",\"file\":\"KNOWN_100HZ.cfg\"}",
       "server-down", "is down or refused"},
      {"waveform, server down", refusing.Port(), 5, "api/waveform",
       "{\"group\":\"G1\",\"file\":\"KNOWN_100HZ.cfg\"" + kWave, "server-down", "is down or refused"},
      {"files, group unknown", frserver.Port(), 5, "api/files", "{\"group\":\"G2\"}", "group-unknown",
       "no recorder group G2"},
      {"channels, group unknown", frserver.Port(), 5, "api/channels", "{\"group\":\"G2\",\"file\":\"a.cfg\"}",
       "group-unknown", "no recorder group G2"},
      {"waveform, group unknown", frserver.Port(), 5, "api/waveform", "{\"group\":\"G2\",\"file\":\"a.cfg\"" + kWave,
       "group-unknown", "no recorder group G2"},
      {"files, no recordings", frserver.Port(), 5, "api/files", "{\"group\":\"G3\"}", "no-recordings",
       "no recordings in group G3"},
      {"files, time-out", silent.Port(), 1, "api/files", "{\"group\":\"G1\"}", "timeout", "did not answer within"},
      {"channels, unreadable reply", garbage.Port(), 5, "api/channels",
       "{\"group\":\"G1\",\"file\":\"KNOWN_100HZ.cfg\"}", "unreadable", "not a document"},
      {"channels, a reply the plug-in could not use", frserver.Port(), 5, "api/channels",
       "{\"group\":\"G1\",\"file\":\"KNOWN_100HZ.cfg\"}", "unreadable", "could not use"},
      {"waveform, an unreadable recording", frserver.Port(), 5, "api/waveform",
       "{\"group\":\"G1\",\"file\":\"no_data.cfg\"" + kWave, "other", "the recording is unreadable"},
  };
  // With all three kinds of answer switched off the plug-in gives no reason of its own, so every
  // cause below comes from what the library learns by asking the server.
  ui.answers.bAnswerFiles = false;
  ui.answers.bAnswerChannels = false;
  ui.answers.bAnswerCharts = false;
  Show();
  for (const Case& c : cases) {
    ui.PointServerAt(c.nPort, c.nTimeout);
    HttpAnswer answer = Post(address, address.Root() + c.pszPath, c.strBody);
    const Json::Value reply = answer.Json();
    EXPECT_FALSE(reply["delivered"].asBool()) << c.pszWhat << ": " << answer.strBody;
    EXPECT_EQ(reply["cause"].asString(), c.pszCause) << c.pszWhat << ": " << answer.strBody;
    EXPECT_NE(reply["message"].asString().find(c.pszWords), std::string::npos) << c.pszWhat << ": " << answer.strBody;
    // Whatever the cause, the message also sends the operator to the plug-in's log.
    EXPECT_NE(reply["message"].asString().find("plug-in's log"), std::string::npos) << c.pszWhat;
  }
}

}  // namespace
