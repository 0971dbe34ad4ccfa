// The live viewer through the real programs: frhost --stay with the library in live mode, the
// plug-in, frserver over the sample recordings, and the ways the host is asked to stop.
#include <csignal>
#include <thread>

#include <httplib.h>

#include "e2e_fixture.h"
#include "live_http.h"
#include "support/loopback_port.h"

namespace {

// Keeps one frhost --stay running while a test talks to its live viewer over HTTP. The host's
// output passes from the test thread, which reads up to the address, to m_drain, which reads the
// rest into m_strRest; WaitForHost() joins the two parts. A test may therefore judge closing
// messages only after WaitForHost().
class EndToEndLive : public CEndToEnd {
 protected:
  void TearDown() override {
    // Stopping comes before joining: the drain thread returns only when the host's output ends, so
    // a join with the host still running would hang. After WaitForHost() both steps find nothing
    // to do.
    if (m_pHost) m_pHost->Stop();
    if (m_drain.joinable()) m_drain.join();
    CEndToEnd::TearDown();
  }

  // Starts frhost --stay in live mode and reads up to the address; its further output is read
  // on, so that the request client's printing never blocks the host.
  bool StartLiveHost() {
    std::map<std::string, std::string> env = {{"KXROOT", m_strRoot},
                                              {"FR_ANSI_CODEPAGE", "UTF-8"},
                                              {"FRUI_LIVE", "1"},
                                              {"FRUI_LIVE_PORT", ""},
                                              {"FRUI_UNITS", "UA=kV"}};
    m_pHost = std::make_unique<CChildProcess>();
    if (!m_pHost->Start({FR_E2E_FRHOST, "--library", FR_E2E_PLUGIN, "--stay"}, env)) return false;
    std::string strLine;
    // When the output ends before an address appears, the loop falls through to false, and the
    // lines read so far stay in m_strHostOutput for the caller's failure message.
    while (m_pHost->ReadLine(strLine)) {
      m_strHostOutput += strLine + "\n";
      if (FindLiveAddress(m_strHostOutput, m_address)) {
        // From here on the drain thread is the pipe's only reader, and m_strRest belongs to it
        // until it is joined.
        m_drain = std::thread([this] { m_strRest = m_pHost->ReadAll(); });
        return true;
      }
    }
    return false;
  }

  // Waits for the host's end; its exit code; everything it printed is then in HostOutput().
  int WaitForHost() {
    // The drain thread keeps emptying the pipe during this wait, so a host with much left to print
    // can still reach its end.
    int nExit = m_pHost->Wait();
    if (m_drain.joinable()) m_drain.join();
    m_strHostOutput += m_strRest;
    // Only after the join, since the drain thread reads through this object. The empty pointer
    // also tells TearDown() that no host is left to stop.
    m_pHost.reset();
    return nExit;
  }

  const std::string& HostOutput() const { return m_strHostOutput; }

  std::unique_ptr<CChildProcess> m_pHost;
  std::thread m_drain;
  std::string m_strHostOutput;
  std::string m_strRest;
  LiveAddress m_address;
};

// What frserver itself answers for the waveform, each text read as the library reads it.
std::vector<std::vector<double>> ServerWaveform(int nPort, const std::string& strGroup, const std::string& strFile,
                                                const std::vector<std::string>& channels) {
  Json::Value request(Json::objectValue);
  for (const std::string& strName : channels) request["channelList"].append(strName);
  request["channeltype"] = 0;
  request["fileName"] = strFile;
  request["groupName"] = strGroup;
  request["type"] = "ALL";
  httplib::Client client("127.0.0.1", nPort);
  auto result = client.Post("/getFileInfo", Json::FastWriter().write(request), "application/json");
  std::vector<std::vector<double>> rows;
  // A failed request gives no rows, which the caller's check of the row count then reports.
  if (!result) return rows;
  Json::Value reply;
  Json::Reader().parse(result->body, reply);
  for (const Json::Value& row : reply["comDataList"]) {
    std::vector<double> values;
    for (const Json::Value& text : row) {
      const std::string strText = text.asString();
      // std::stod throws on an empty text, so a sample without a value becomes NaN instead.
      values.push_back(strText.empty() ? std::nan("") : std::stod(strText));
    }
    rows.push_back(values);
  }
  return rows;
}

TEST_F(EndToEndLive, ThePageGetsTheSampleRecordingsThroughThePlugInAndItsCloseEndsTheHost) {
  ASSERT_TRUE(StartServer());
  WriteSettings(m_nPort);
  ASSERT_TRUE(StartLiveHost()) << HostOutput();

  Json::Value session = Get(m_address, m_address.Root() + "api/session").Json();
  std::vector<ModelGroup> groups = ExpectedGroups();
  ASSERT_EQ(session["groups"].size(), groups.size()) << session;
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(Texts(session["fileNames"]), RecordingsOf(groups[0].strCode));
  for (const ModelGroup& group : groups) {
    Json::Value files = Post(m_address, m_address.Root() + "api/files", "{\"group\":\"" + group.strCode + "\"}").Json();
    EXPECT_TRUE(files["delivered"].asBool()) << group.strCode << ": " << files;
    EXPECT_EQ(Texts(files["files"]), RecordingsOf(group.strCode)) << group.strCode;
  }

  const std::string strGroup = groups[0].strCode;
  const std::string strFile = RecordingsOf(strGroup)[0];
  Json::Value channels = Post(m_address, m_address.Root() + "api/channels",
                              "{\"group\":\"" + strGroup + "\",\"file\":\"" + strFile + "\"}")
                             .Json();
  ASSERT_TRUE(channels["delivered"].asBool()) << channels;
  // The waveform request below names the first two entries of "ai", so fewer would leave it
  // without real names.
  ASSERT_GE(channels["ai"].size(), 2u);
  const std::vector<std::string> names = {channels["ai"][0]["name"].asString(), channels["ai"][1]["name"].asString()};
  HttpAnswer wave = Post(m_address, m_address.Root() + "api/waveform",
                         "{\"group\":\"" + strGroup + "\",\"file\":\"" + strFile + "\",\"channels\":[\"" + names[0] +
                             "\",\"" + names[1] + "\"],\"type\":0}");
  Frw1Waveform decoded;
  std::string strError;
  ASSERT_TRUE(DecodeFrw1(wave.strBody, decoded, strError)) << strError << ": " << wave.strBody.substr(0, 200);
  // This request goes straight to frserver, past the host, so a difference in the rows arose on
  // the way through the plug-in, the library or the page's format.
  std::vector<std::vector<double>> expected = ServerWaveform(m_nPort, strGroup, strFile, names);
  ASSERT_EQ(decoded.rows.size(), 2u);
  ASSERT_EQ(expected.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(decoded.rows[i].size(), channels["sampleCount"].asUInt()) << names[i];
    // Compared without a tolerance: both sides should hold the very same doubles.
    EXPECT_EQ(decoded.rows[i], expected[i]) << names[i];
  }

  HttpAnswer closing = Post(m_address, m_address.Root() + "api/close", "");
  EXPECT_EQ(closing.strBody, "{\"closing\":true}");
  EXPECT_EQ(WaitForHost(), 0) << HostOutput();
  // One file query for each group, then one for channels and one for the waveform: 3 groups would
  // make 5. The session and close requests do not count, nor does the direct request to frserver.
  const size_t nQueries = groups.size() + 2;
  EXPECT_NE(HostOutput().find("faultRecorduid: live viewer in window 0x1001 closed after " + std::to_string(nQueries) +
                              " queries\n"),
            std::string::npos)
      << HostOutput();
  EXPECT_NE(HostOutput().find("frhost: plug-in destroyed"), std::string::npos);
  EXPECT_NE(HostOutput().find("frhost: the live viewer was closed\n"), std::string::npos) << HostOutput();
  EXPECT_EQ(HostOutput().find("SIGTERM received"), std::string::npos) << "no signal ends it";
}

TEST_F(EndToEndLive, SigintSigtermAndSighupCloseTheDialogAndTheHostExitsZero) {
  ASSERT_TRUE(StartServer());
  WriteSettings(m_nPort);
  for (int nSignal : {SIGINT, SIGTERM, SIGHUP}) {
    // StartLiveHost() appends to this text and searches all of it, so output kept from the
    // previous round would yield the address of a host that has already ended.
    m_strHostOutput.clear();
    ASSERT_TRUE(StartLiveHost()) << HostOutput();
    // An answered request shows that the viewer is serving before the signal arrives; it is no
    // query, hence the 0 in the closing line below.
    ASSERT_EQ(Get(m_address, m_address.Root() + "api/session").nStatus, 200);
    ASSERT_TRUE(m_pHost->Signal(nSignal));
    EXPECT_EQ(WaitForHost(), 0) << nSignal << ": " << HostOutput();
    EXPECT_NE(HostOutput().find("live viewer in window 0x1001 closed after 0 queries"), std::string::npos)
        << HostOutput();
    EXPECT_TRUE(Gone(m_address));
  }
}

TEST_F(EndToEndLive, WithTheServerDownEveryQuerySaysNothingArrived) {
  CLoopbackPort closedPort(false);
  ASSERT_GT(closedPort.Port(), 0);
  WriteSettings(closedPort.Port());
  ASSERT_TRUE(StartLiveHost()) << HostOutput();
  std::vector<ModelGroup> groups = ExpectedGroups();
  ASSERT_FALSE(groups.empty());
  // Left without its closing brace, so that each case can add its own fields and close the object.
  const std::string strGroup = "{\"group\":\"" + groups[0].strCode + "\"";
  const struct {
    const char* pszPath;
    std::string strBody;
    const char* pszStart;
  } cases[] = {
      {"api/files", strGroup + "}", "no file list arrived for group "},
      {"api/channels", strGroup + ",\"file\":\"x.cfg\"}", "no channels arrived"},
      {"api/waveform", strGroup + ",\"file\":\"x.cfg\",\"channels\":[\"UA\"],\"type\":0}", "no waveform arrived"},
  };
  for (const auto& c : cases) {
    HttpAnswer answer = Post(m_address, m_address.Root() + c.pszPath, c.strBody);
    Json::Value reply = answer.Json();
    // The request itself succeeds; that nothing arrived is told in the body, by "delivered",
    // "message" and "cause".
    EXPECT_EQ(answer.nStatus, 200) << c.pszPath;
    EXPECT_FALSE(reply["delivered"].asBool()) << c.pszPath << ": " << answer.strBody;
    // rfind() from position 0 can match only at the very start, so 0 means the message begins with
    // pszStart, whatever follows it, such as the group's name.
    EXPECT_EQ(reply["message"].asString().rfind(c.pszStart, 0), 0u) << reply;
    // The library asks the server itself, so it can tell why the plug-in delivered nothing.
    EXPECT_EQ(reply["cause"].asString(), "server-down") << reply;
    EXPECT_NE(reply["message"].asString().find("is down or refused the connection"), std::string::npos) << reply;
  }
  ASSERT_TRUE(m_pHost->Signal(SIGTERM));
  EXPECT_EQ(WaitForHost(), 0) << HostOutput();
}

}  // namespace
