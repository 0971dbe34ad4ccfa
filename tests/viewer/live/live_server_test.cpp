// The live viewer's HTTP face: who is let in, what each endpoint answers and the waveform's form.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "live_harness.h"
#include "support/loopback_socket.h"

namespace {

// The harness's callbacks name this same handle in their update calls, so what they deliver is
// addressed to the window shown here.
const HWND kWindow = reinterpret_cast<HWND>(0x1001);

class LiveServer : public ::testing::Test {
 protected:
  // Fills the groups and answers but shows nothing. Each test calls Show itself, so it can still
  // change ui.answers or ui.table before the library sees them.
  void SetUp() override {
    ASSERT_TRUE(ui.Loaded()) << "cannot load " << FR_UILIB_PATH;
    ui.AddGroup("G1", "Line 1 recorder", 1);
    ui.AddGroup("G2", "Transformer recorder", 2);
    // Only G2 has files; a file query for G1 would be answered with an empty list.
    ui.answers.filesByGroup["G2"] = {"t1.cfg", "t2.cff"};
    ui.AddAnalogue("UA", -1.5f, 1.5f);
    ui.AddAnalogue("IA", -0.1f, 20960.3f);
    ui.answers.diNames = {"Trip A"};
    ui.answers.channelInfo.sampleCount = 3;
    std::strcpy(ui.answers.channelInfo.startTime, "1998-06-07 08:15:00.000000");
    ui.answers.rowByChannel = {{"UA", "1,2.5,-3"}, {"IA", "0.25,,4e2"}, {"Trip A", "0,1,1"}};
  }

  // ASSERT_TRUE leaves the function with a plain return and so needs a void one; the address
  // therefore reaches the test through the member.
  void Show() { ASSERT_TRUE(ui.Show(kWindow, address, {"a.cfg", "b.cfg"})) << "no address printed"; }

  // Declared before ui, so the variable is set before the harness loads the library and is put
  // back only after the library has been unloaded.
  CScopedEnv units{"FRUI_UNITS", "UA=kV,IA=A"};
  CLiveHarness ui;
  LiveAddress address;
};

TEST_F(LiveServer, SessionCarriesWhatShowDialogGave) {
  Show();
  HttpAnswer answer = Get(address, address.Root() + "api/session");
  ASSERT_EQ(answer.nStatus, 200) << answer.strBody;
  Json::Value session = answer.Json();
  // The handle is expected as hexadecimal text, not as a number.
  EXPECT_EQ(session["window"].asString(), "0x1001");
  ASSERT_EQ(session["groups"].size(), 2u);
  EXPECT_EQ(session["groups"][1]["code"].asString(), "G2");
  EXPECT_EQ(session["groups"][1]["desc"].asString(), "Transformer recorder");
  EXPECT_EQ(session["groups"][1]["number"].asInt(), 2);
  ASSERT_EQ(session["fileNames"].size(), 2u);
  EXPECT_EQ(session["fileNames"][1].asString(), "b.cfg");
  EXPECT_EQ(session["chartColors"][0].asString(), "255,0,0");
  // This value, the background colour and the chart colours are the fixed arguments that
  // CLiveHarness::Show hands to ShowDialog.
  EXPECT_EQ(session["gridLineVisible"].asInt(), 1);
  EXPECT_EQ(session["bkColor"].asString(), "7,54,80");
  EXPECT_EQ(session["units"]["IA"].asString(), "A");
  EXPECT_EQ(ui.Queries(), 0u) << "the session is known without asking the plug-in";
}

TEST_F(LiveServer, EveryAnswerCarriesTheSecurityHeadersAndNoCrossOriginOne) {
  Show();
  // The three paths cover the page, a JSON endpoint and a refusal, since the bare "/" lacks the
  // secret and is answered with 403.
  for (const std::string& strPath : {address.Root(), address.Root() + "api/session", std::string("/")}) {
    HttpAnswer answer = Get(address, strPath);
    EXPECT_EQ(answer.headers["cache-control"], "no-store") << strPath;
    EXPECT_EQ(answer.headers["x-content-type-options"], "nosniff") << strPath;
    EXPECT_NE(answer.headers["content-security-policy"].find("default-src 'self'"), std::string::npos) << strPath;
    // rfind with position 0 returns 0 only when the name starts with the prefix, so any other
    // result means it is not a cross-origin header.
    for (const auto& header : answer.headers) EXPECT_NE(header.first.rfind("access-control-", 0), 0u) << header.first;
  }
}

TEST_F(LiveServer, RequestsWithoutTheSecretOrWithAForeignHostAreRefused) {
  Show();
  const std::string strSession = address.Root() + "api/session";
  std::string strUpper = address.strSecret;
  for (char& ch : strUpper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Each case is wrong in one thing only. The first six send the right Host with a wrong path, the
  // others the right path with a wrong or absent Host, so a refusal can be traced to a single
  // check.
  const struct {
    const char* pszWhat;
    std::string strPath;
    std::string strHostLine;  // "" sends no Host at all
  } cases[] = {
      {"no secret", "/api/session", "Host: " + address.Host()},
      {"the bare root", "/", "Host: " + address.Host()},
      {"a wrong secret", "/0123456789abcdef0123456789abcdef/api/session", "Host: " + address.Host()},
      {"the secret in capitals", "/" + strUpper + "/api/session", "Host: " + address.Host()},
      {"the secret cut short", strSession.substr(0, 20), "Host: " + address.Host()},
      {"the secret without its slash", "/" + address.strSecret, "Host: " + address.Host()},
      {"a renamed host", strSession, "Host: evil.example:" + std::to_string(address.nPort)},
      {"localhost", strSession, "Host: localhost:" + std::to_string(address.nPort)},
      {"no port", strSession, "Host: 127.0.0.1"},
      {"another port", strSession, "Host: 127.0.0.1:" + std::to_string(address.nPort + 1)},
      {"no Host", strSession, ""},
  };
  for (const auto& c : cases) {
    std::string strRequest = "GET " + c.strPath + " HTTP/1.1\r\n" +
                             (c.strHostLine.empty() ? "" : c.strHostLine + "\r\n") + "Connection: close\r\n\r\n";
    HttpAnswer answer = SendRaw(address.nPort, strRequest);
    EXPECT_EQ(answer.nStatus, 403) << c.pszWhat;
    // A refusal must also carry a JSON body with a message, not just the status.
    EXPECT_TRUE(answer.Json()["message"].isString()) << c.pszWhat << ": " << answer.strBody;
  }
  // The same path with the right Host still works, so the refusals above do not come from a server
  // that has stopped serving.
  EXPECT_EQ(Get(address, strSession).nStatus, 200) << "the page's own request";
  EXPECT_EQ(ui.Queries(), 0u);
}

// A browser names the page that asks: another origin is refused even with the secret, and a body
// is taken only as JSON, which no foreign page can send without the browser asking first.
TEST_F(LiveServer, RequestsFromAnotherOriginOrWithABodyThatIsNotJsonAreRefused) {
  Show();
  const std::string strOwn = "http://" + address.Host();
  // The cases vary only the browser's headers, apart from "JSON with a charset". That row is
  // recognised by its text further down, where it gets another Content-Type, so renaming it would
  // silently drop that check.
  const struct {
    const char* pszWhat;
    std::string strHeaders;  // lines, each ending in CRLF
    int nStatus;
  } cases[] = {
      {"the page itself", "Origin: " + strOwn + "\r\nSec-Fetch-Site: same-origin\r\n", 200},
      {"typed in by hand", "Sec-Fetch-Site: none\r\n", 200},
      {"no browser headers", "", 200},
      {"JSON with a charset", "", 200},
      {"another site", "Origin: http://evil.example\r\n", 403},
      {"localhost", "Origin: http://localhost:" + std::to_string(address.nPort) + "\r\n", 403},
      {"https", "Origin: https://" + address.Host() + "\r\n", 403},
      {"another port", "Origin: http://127.0.0.1:" + std::to_string(address.nPort + 1) + "\r\n", 403},
      {"an opaque origin", "Origin: null\r\n", 403},
      {"an empty origin", "Origin: \r\n", 403},
      {"two origins", "Origin: " + strOwn + "\r\nOrigin: http://evil.example\r\n", 403},
      {"a cross-site fetch", "Sec-Fetch-Site: cross-site\r\n", 403},
      {"a same-site fetch", "Sec-Fetch-Site: same-site\r\n", 403},
      {"its own origin from a cross-site fetch", "Origin: " + strOwn + "\r\nSec-Fetch-Site: cross-site\r\n", 403},
  };
  // Counts the requests expected to pass, four from the first table and one from the second, and
  // is compared with the queries that the plug-in saw.
  size_t nAdmitted = 0;
  for (const auto& c : cases) {
    const std::string strType = std::string(c.pszWhat) == "JSON with a charset" ? "Application/JSON; charset=utf-8"
                                                                                : "application/json";
    const std::string strBody = "{\"group\":\"G2\"}";
    HttpAnswer answer = SendRaw(address.nPort, "POST " + address.Root() + "api/files HTTP/1.1\r\nHost: " +
                                                   address.Host() + "\r\n" + c.strHeaders + "Content-Type: " + strType +
                                                   "\r\nContent-Length: " + std::to_string(strBody.size()) +
                                                   "\r\nConnection: close\r\n\r\n" + strBody);
    EXPECT_EQ(answer.nStatus, c.nStatus) << c.pszWhat << ": " << answer.strBody;
    if (c.nStatus == 200) ++nAdmitted;
    if (c.nStatus != 200) {
      EXPECT_TRUE(answer.Json()["message"].isString()) << c.pszWhat << ": " << answer.strBody;
    }
  }
  // Two of the refused types, application/jsonp and application/json-seq, begin with the accepted
  // one, so a mere prefix comparison would fail here.
  const struct {
    const char* pszType;  // nullptr: no Content-Type line
    int nStatus;
  } types[] = {{"text/plain", 415},
               {"text/plain;charset=UTF-8", 415},
               {"application/x-www-form-urlencoded", 415},
               {"multipart/form-data; boundary=x", 415},
               {"application/jsonp", 415},
               {"application/json-seq", 415},
               {nullptr, 415},
               {"application/json", 200}};
  for (const auto& t : types) {
    const std::string strBody = "{\"group\":\"G2\"}";
    // For nullptr the whole header line is left out, which differs from sending it with an empty
    // value.
    const std::string strType = t.pszType ? std::string("Content-Type: ") + t.pszType + "\r\n" : "";
    HttpAnswer answer = SendRaw(address.nPort, "POST " + address.Root() +
                                                   "api/files HTTP/1.1\r\nHost: " + address.Host() + "\r\n" + strType +
                                                   "Content-Length: " + std::to_string(strBody.size()) +
                                                   "\r\nConnection: close\r\n\r\n" + strBody);
    EXPECT_EQ(answer.nStatus, t.nStatus) << (t.pszType ? t.pszType : "no type") << ": " << answer.strBody;
    if (t.nStatus == 200) ++nAdmitted;
  }
  EXPECT_EQ(ui.Queries(), nAdmitted) << "a refused request never reaches the plug-in";
}

TEST_F(LiveServer, BodiesOver64KiBAreRefusedWith413) {
  Show();
  // The body is all spaces. At exactly 65,536 bytes it is within the bound and fails only as JSON,
  // with 400; one byte more gives 413. The pair pins the bound as inclusive.
  const struct {
    size_t nSize;
    int nStatus;
  } cases[] = {{64 * 1024, 400}, {64 * 1024 + 1, 413}, {1024 * 1024, 413}};
  for (const auto& c : cases) {
    HttpAnswer answer = Post(address, address.Root() + "api/files", std::string(c.nSize, ' '));
    EXPECT_EQ(answer.nStatus, c.nStatus) << c.nSize;
    EXPECT_TRUE(answer.Json()["message"].isString()) << c.nSize << ": " << answer.strBody;
  }
  EXPECT_EQ(ui.Queries(), 0u);
}

// A body's length is checked against the bound as soon as the head declares it.
TEST_F(LiveServer, ADeclaredBodyOverTheBoundIsRefusedBeforeItIsSent) {
  Show();
  // The helpers send a complete request, so this test uses the socket itself to send a head that
  // announces 100,000,000 bytes and then nothing more.
  const int fd = ConnectLoopback(address.nPort);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAll(fd, "POST " + address.Root() + "api/files HTTP/1.1\r\nHost: " + address.Host() +
                              "\r\nContent-Type: application/json\r\nContent-Length: 100000000\r\n\r\n"));
  // The clock starts once the head is sent and stops when the server closes the connection. The
  // request does not ask for that with "Connection: close", so the read loop ends only if the
  // server closes by itself.
  const auto start = std::chrono::steady_clock::now();
  std::string strAnswer;
  char buf[4096];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) strAnswer.append(buf, static_cast<size_t>(n));
  const auto nWaited = std::chrono::steady_clock::now() - start;
  close(fd);
  // The first 12 characters hold the protocol and the status, which is enough to tell the answer
  // without parsing the rest.
  EXPECT_EQ(strAnswer.compare(0, 12, "HTTP/1.1 413"), 0) << strAnswer;
  EXPECT_LT(nWaited, std::chrono::seconds(2)) << "answered and closed without a byte of the body";
  EXPECT_EQ(ui.Queries(), 0u);
}

// Chunk extensions and trailers count against the head's bound: a client with the secret cannot
// grow the server's memory with them. Before the bound each of these was read whole and served.
TEST_F(LiveServer, ChunkExtensionsAndTrailersAreBoundedAsTheHeadIs) {
  Show();
  const std::string strHead = "POST " + address.Root() + "api/files HTTP/1.1\r\nHost: " + address.Host() +
                              "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                              "Connection: close\r\n\r\n";
  const std::string strJson = "{\"group\":\"G2\"}";
  // The chunk size is hexadecimal: "e" is 14, the length of strJson. If the JSON in strJson
  // changes, this figure must change with it.
  const std::string strFirst = "e\r\n" + strJson + "\r\n";
  std::string strTrailers, strManyExtensions;
  for (int i = 0; i < 8 * 1024; ++i) strTrailers += "X-T" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
  // Each of these chunks carries one space behind an extension of about 1,000 bytes. The decoded
  // body is 14 + 8,192 = 8,206 bytes of valid JSON, well below 64 KiB, so the body bound cannot be
  // what refuses it.
  for (int i = 0; i < 8 * 1024; ++i) strManyExtensions += "1;e=" + std::string(1000, 'a') + "\r\n \r\n";
  const struct {
    const char* pszWhat;
    std::string strBody;
  } cases[] = {
      {"8 MB of trailer lines", strFirst + "0\r\n" + strTrailers + "\r\n"},
      {"one chunk extension of 8 MB", strFirst + "1;e=" + std::string(8 << 20, 'a') + "\r\n \r\n0\r\n\r\n"},
      {"8 MB of extensions over 8,192 chunks", strFirst + strManyExtensions + "0\r\n\r\n"},
      {"8 MB of extensions on the last chunk", strFirst + "0;e=" + std::string(8 << 20, 'a') + "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    // The server may answer and stop reading part-way through the 8 MB, so the answer is read
    // while the request is still going out.
    HttpAnswer answer = SendWhileReading(address.nPort, strHead + c.strBody);
    // Either status is accepted, because what matters is that the request is refused rather than
    // which bound is reported.
    EXPECT_TRUE(answer.nStatus == 400 || answer.nStatus == 413) << c.pszWhat << ": " << answer.nStatus;
  }
  // The same constructs in small form must still be served. This proves that the framing used
  // above is valid and that size alone caused the refusals.
  const std::string strSmall = strFirst + "1;e=x\r\n \r\n0\r\nX-T: a\r\n\r\n";
  EXPECT_EQ(SendRaw(address.nPort, strHead + strSmall).nStatus, 200) << "small extensions and trailers";
  // The one query comes from the small request; none of the four large ones reached the plug-in.
  EXPECT_EQ(ui.Queries(), 1u);
}

TEST_F(LiveServer, AHeadOfEndlessHeadersIsNotReadWhole) {
  Show();
  std::string strHeaders;
  // 64 lines of a little over 4,000 bytes add up to about 256 KB, with no single line holding more
  // than a small part of it.
  for (int i = 0; i < 64; ++i) strHeaders += "X-Filler-" + std::to_string(i) + ": " + std::string(4000, 'a') + "\r\n";
  HttpAnswer answer = SendRaw(address.nPort, "GET " + address.Root() + "api/session HTTP/1.1\r\nHost: " +
                                                 address.Host() + "\r\n" + strHeaders + "Connection: close\r\n\r\n");
  EXPECT_EQ(answer.nStatus, 400) << "a head of 256 KB";
  // A new connection is served as before, so the oversized head cost only its own request.
  EXPECT_EQ(Get(address, address.Root() + "api/session").nStatus, 200) << "the page's own request";
}

TEST_F(LiveServer, MalformedRequestsAreAnsweredWithoutAskingThePlugIn) {
  Show();
  const struct {
    const char* pszPath;
    const char* pszBody;
    int nStatus;
  } cases[] = {
      {"api/files", "", 400},
      {"api/files", "[\"G1\"]", 400},
      {"api/files", "{\"group\":5}", 400},
      {"api/files", "{\"group\":\"\"}", 400},
      {"api/files", "{\"group\":\"G1\\u0000x\"}", 400},
      {"api/files", "{\"group\":\"G9\"}", 404},
      {"api/files", "{\"group\":\"G1\"} // comment", 400},
      {"api/channels", "{\"group\":\"G1\"}", 400},
      {"api/channels", "{\"group\":\"G9\",\"file\":\"a.cfg\"}", 404},
      {"api/waveform", "{\"group\":\"G1\",\"file\":\"a.cfg\",\"channels\":[],\"type\":0}", 400},
      {"api/waveform", "{\"group\":\"G1\",\"file\":\"a.cfg\",\"channels\":[\"UA\"],\"type\":2}", 400},
      {"api/waveform", "{\"group\":\"G1\",\"file\":\"a.cfg\",\"channels\":[\"UA\"],\"type\":\"0\"}", 400},
      {"api/waveform", "{\"group\":\"G1\",\"file\":\"a.cfg\",\"channels\":[7],\"type\":0}", 400},
      {"api/waveform", "{\"group\":\"G1\",\"file\":\"a.cfg\",\"channels\":\"UA\",\"type\":0}", 400},
      {"api/nothing", "{}", 404},
  };
  for (const auto& c : cases) {
    HttpAnswer answer = Post(address, address.Root() + c.pszPath, c.pszBody);
    EXPECT_EQ(answer.nStatus, c.nStatus) << c.pszPath << " " << c.pszBody;
    EXPECT_TRUE(answer.Json()["message"].isString()) << c.pszPath << " " << c.pszBody << ": " << answer.strBody;
  }
  EXPECT_EQ(Get(address, address.Root() + "no-such-file.js").nStatus, 404);
  // All these checks come before the plug-in is asked, so even an unknown group causes no query.
  EXPECT_EQ(ui.Queries(), 0u);
}

TEST_F(LiveServer, ThePageIsServedFromTheLibrary) {
  Show();
  for (const std::string& strPath : {address.Root(), address.Root() + "index.html"}) {
    HttpAnswer answer = Get(address, strPath);
    ASSERT_EQ(answer.nStatus, 200) << strPath;
    // Only the start of the type is compared, so a charset may follow it.
    EXPECT_EQ(answer.headers["content-type"].rfind("text/html", 0), 0u) << answer.headers["content-type"];
    EXPECT_NE(answer.strBody.find("<html"), std::string::npos);
  }
}

TEST_F(LiveServer, QueriesAnswerWhatTheirCallbacksDelivered) {
  Show();
  Json::Value files = Post(address, address.Root() + "api/files", "{\"group\":\"G2\"}").Json();
  EXPECT_TRUE(files["delivered"].asBool()) << files;
  ASSERT_EQ(files["files"].size(), 2u);
  EXPECT_EQ(files["files"][1].asString(), "t2.cff");

  Json::Value channels =
      Post(address, address.Root() + "api/channels", "{\"group\":\"G2\",\"file\":\"t1.cfg\"}").Json();
  EXPECT_TRUE(channels["delivered"].asBool()) << channels;
  ASSERT_EQ(channels["ai"].size(), 2u);
  EXPECT_EQ(channels["ai"][0]["name"].asString(), "UA");
  EXPECT_EQ(channels["ai"][0]["min"].asDouble(), -1.5);
  // The value began as the float -0.1f. Widened to double it would be about -0.1000000015 and
  // differ from -0.1, so the comparison holds only if the reply carries the short decimal. The
  // maximum 20960.3 works the same way: its float is exactly 20960.30078125.
  EXPECT_EQ(channels["ai"][1]["min"].asDouble(), -0.1) << "the float's shortest decimal";
  EXPECT_EQ(channels["ai"][1]["max"].asDouble(), 20960.3);
  EXPECT_EQ(channels["di"][0].asString(), "Trip A");
  EXPECT_EQ(channels["aiCount"].asInt(), 2);
  EXPECT_EQ(channels["sampleCount"].asInt(), 3);
  EXPECT_EQ(channels["startTime"].asString(), "1998-06-07 08:15:00.000000");
  // A file query is noted by its group and a channel query by its file. The list also requires
  // that the first query ended before the second began, and that the last had ended by the time
  // its reply was read.
  EXPECT_EQ(ui.Events(), (std::vector<std::string>{"+files G2", "-files G2", "+channels t1.cfg", "-channels t1.cfg"}));
}

// The bits of a double, so that NaN compares equal to NaN.
uint64_t Bits(double dValue) {
  uint64_t nBits;
  std::memcpy(&nBits, &dValue, sizeof nBits);
  return nBits;
}

TEST_F(LiveServer, WaveformRowsArriveAsFrw1WithNaNForEmptyOrNonNumericTexts) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  // An empty text gives a row without values, not one NaN. In C, spaces around a number and a plus
  // sign are accepted, while "x" and the empty field become NaN. The words "nan" and "inf", the
  // overflowing 1e400 and the hexadecimal 0x10 become NaN as well.
  ui.answers.rowByChannel = {{"A", "1,2.5,-3"},     {"B", ""},         {"C", "x,, 4e2 ,+7"}, {"D", "nan,inf,-0"},
                             {"E", "1e400,0x10,5"}, {"F", "-0.000001"}};
  // A negative interval shows that the field is carried as a signed number and passed on
  // unchanged.
  ui.answers.nInterval = -250;
  Show();
  HttpAnswer answer =
      Post(address, address.Root() + "api/waveform",
           "{\"group\":\"G1\",\"file\":\"a.cfg\",\"channels\":[\"A\",\"B\",\"C\",\"D\",\"E\",\"F\"],\"type\":0}");
  ASSERT_EQ(answer.nStatus, 200) << answer.strBody;
  EXPECT_EQ(answer.headers["content-type"], "application/octet-stream");
  Frw1Waveform wave;
  std::string strError;
  ASSERT_TRUE(DecodeFrw1(answer.strBody, wave, strError)) << strError;
  EXPECT_EQ(wave.nInterval, -250);
  EXPECT_EQ(wave.nReserved, 0u);
  // The rows are expected in the order in which the request lists the channels.
  const std::vector<std::vector<double>> expected = {{1, 2.5, -3},         {},
                                                     {kNaN, kNaN, 400, 7}, {kNaN, kNaN, -0.0},
                                                     {kNaN, kNaN, 5},      {-0.000001}};
  ASSERT_EQ(wave.rows.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // This must be an ASSERT, because the inner loop would otherwise index past the end of a
    // shorter row.
    ASSERT_EQ(wave.rows[i].size(), expected[i].size()) << "row " << i;
    for (size_t j = 0; j < expected[i].size(); ++j) {
      // Comparing bits also tells -0 from 0, so the "-0" in row D must keep its sign, and a NaN
      // must have the same bit pattern as quiet_NaN.
      EXPECT_EQ(Bits(wave.rows[i][j]), Bits(expected[i][j]))
          << "row " << i << " value " << j << ": " << wave.rows[i][j];
    }
  }
}

TEST_F(LiveServer, Frw1PadsTheCountTableToEightBytes) {
  // One and three rows need padding, two rows do not. Each pass has a harness of its own, since
  // the answers must be set before the dialog is shown.
  for (size_t nRows : {1u, 2u, 3u}) {
    CLiveHarness one;
    one.AddGroup("G1", "", 1);
    std::string strChannels;
    for (size_t i = 0; i < nRows; ++i) {
      std::string strName = "C" + std::to_string(i);
      one.answers.rowByChannel[strName] = "1.5";
      strChannels += (i ? ",\"" : "\"") + strName + "\"";
    }
    LiveAddress one_address;
    ASSERT_TRUE(one.Show(kWindow, one_address));
    HttpAnswer answer = Post(one_address, one_address.Root() + "api/waveform",
                             "{\"group\":\"G1\",\"file\":\"a.cfg\",\"channels\":[" + strChannels + "],\"type\":1}");
    // The header and count table are rounded up to a multiple of 8, then 8 bytes follow for each
    // row's single value. One row gives 24 + 8 = 32 bytes, two give 24 + 16 = 40 and three give 32
    // + 24 = 56.
    EXPECT_EQ(answer.strBody.size(), (16 + 4 * nRows + 7) / 8 * 8 + 8 * nRows) << nRows;
    Frw1Waveform wave;
    std::string strError;
    EXPECT_TRUE(DecodeFrw1(answer.strBody, wave, strError)) << nRows << ": " << strError;
    EXPECT_EQ(wave.rows.size(), nRows);
  }
}

TEST_F(LiveServer, NothingDeliveredIsSaidInWords) {
  // The change to the answers is a plain function pointer, which works because the lambdas below
  // capture nothing.
  struct Case {
    const char* pszWhat;
    void (*fnSet)(LiveStubAnswers&);
    const char* pszPath;
    const char* pszBody;
    const char* pszMessageStart;
  };
  const char* const kWave = "{\"group\":\"G1\",\"file\":\"a.cfg\",\"channels\":[\"UA\"],\"type\":0}";
  // The cases pair a callback that never comes with one that comes but brings nothing, such as an
  // empty file list or an all-zero channel record. Both must lead to the same message for the
  // reader.
  const Case cases[] = {
      {"no file list call", [](LiveStubAnswers& a) { a.bAnswerFiles = false; }, "api/files", "{\"group\":\"G2\"}",
       "no file list arrived for group G2: "},
      {"an empty file list", [](LiveStubAnswers& a) { a.filesByGroup.clear(); }, "api/files", "{\"group\":\"G2\"}",
       "no file list arrived for group G2: "},
      {"no channel call", [](LiveStubAnswers& a) { a.bAnswerChannels = false; }, "api/channels",
       "{\"group\":\"G1\",\"file\":\"a.cfg\"}", "no channels arrived"},
      {"a zero channel record",
       [](LiveStubAnswers& a) {
         // All three parts are cleared, so that neither a name nor a count is left that could pass
         // for a delivery.
         a.aiNames.clear();
         a.diNames.clear();
         a.channelInfo = FR_CHANNEL_INFO();
       },
       "api/channels", "{\"group\":\"G1\",\"file\":\"a.cfg\"}", "no channels arrived"},
      {"no chart call", [](LiveStubAnswers& a) { a.bAnswerCharts = false; }, "api/waveform", kWave,
       "no waveform arrived"},
      {"no rows", [](LiveStubAnswers& a) { a.rowByChannel.clear(); }, "api/waveform", kWave, "no waveform arrived"},
  };
  for (const Case& c : cases) {
    CLiveHarness one;
    one.AddGroup("G1", "", 1);
    one.AddGroup("G2", "", 2);
    // Each case starts from a fresh copy of the fixture's answers, so one change does not leak
    // into the next. The groups live in the table rather than in the answers and are therefore
    // added again.
    one.answers = ui.answers;
    c.fnSet(one.answers);
    LiveAddress one_address;
    ASSERT_TRUE(one.Show(kWindow, one_address)) << c.pszWhat;
    HttpAnswer answer = Post(one_address, one_address.Root() + c.pszPath, c.pszBody);
    // An absent delivery is not an HTTP error: the status stays 200, and "delivered" together with
    // the message tells the outcome.
    EXPECT_EQ(answer.nStatus, 200) << c.pszWhat;
    EXPECT_EQ(answer.headers["content-type"], "application/json") << c.pszWhat;
    Json::Value reply = answer.Json();
    EXPECT_FALSE(reply["delivered"].asBool()) << c.pszWhat << ": " << answer.strBody;
    EXPECT_EQ(reply["message"].asString().rfind(c.pszMessageStart, 0), 0u) << c.pszWhat << ": " << reply["message"];
    EXPECT_NE(reply["message"].asString().find("plug-in's log"), std::string::npos) << c.pszWhat;
    // The plug-in is asked exactly once; an empty outcome does not lead to a second try.
    EXPECT_EQ(one.Queries(), 1u) << c.pszWhat;
  }
}

TEST_F(LiveServer, AMissingEntryPointIsNotDeliveredAndNotCalled) {
  // The entry is cleared before Show, which hands the table to the library.
  ui.table.pfnGetFRFileByGroupCode = nullptr;
  Show();
  Json::Value reply = Post(address, address.Root() + "api/files", "{\"group\":\"G2\"}").Json();
  EXPECT_FALSE(reply["delivered"].asBool()) << reply;
  // Here the colon follows "arrived" directly, whereas a call that brought nothing is reported
  // with "for group G2", so the two situations can be told apart by the text.
  EXPECT_EQ(reply["message"].asString().rfind("no file list arrived: ", 0), 0u) << reply;
}

}  // namespace
