// SendHttpRequest against real peers on 127.0.0.1: cpp-httplib servers and raw sockets.
#include "transport/http_client.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include "support/scoped_env.h"
#include "support/silent_name_server.h"
#include "tests/transport/raw_peer.h"
#include "support/temp_root.h"
#include "transport/name_lookup.h"

namespace {

// The body Call sends unless a test passes its own. NormalReplyIsTheBody has its server compare
// against these exact bytes.
const char kRequest[] = "{\"groupCode\":\"G1\"}";
const char kReply[] = "{\"result\":200,\"list\":[\"a.cfg\"]}";
// Expected when a connection is refused, a lookup is refused, the address cannot be formed or the
// request name is rejected. The reply is the same in these cases, so the tests tell them apart by
// the printed text.
const char kConnectError[] = "{\"result\":407}";

// Builds the expected 408 reply. The name goes in as it stands, without JSON escaping, so pass
// only names that need none.
std::string TimeoutDocument(const std::string& strSendType) {
  return "{\"result\":408,\"typeurl\":\"" + strSendType + "\"}";
}

// What one call gave: the reply, what it printed and how long it took.
struct CallResult {
  int nResult;
  std::string strReply;
  // Everything that went to standard output during the call, compared as whole text in most tests
  // so that an extra or missing line fails.
  std::string strPrinted;
  double dSeconds;
};

// Gives each test its own KXROOT folder, which starts without a settings file. A test writes its
// settings first and then calls the client.
class HttpClientTest : public testing::Test {
 protected:
  // The values go into the file as text, unchecked, so a test can write an empty, malformed or
  // out-of-range port or time-out. Several tests rewrite the file between calls and expect the
  // next call to obey it, so they rely on the client reading its settings anew for each request.
  void WriteSettings(const std::string& strPort, const std::string& strTimeout,
                     const std::string& strIP = "127.0.0.1") {
    m_root.WriteCfg("FaultRecordSet.ini",
                    "[General]\nIP=" + strIP + "\nPort=" + strPort + "\nTimeout=" + strTimeout + "\n");
  }
  void WriteSettings(int nPort, const std::string& strTimeout) { WriteSettings(std::to_string(nPort), strTimeout); }

  // Runs one request with output captured and timed. strOnEntry fills the reply variable
  // beforehand, since the client looks at what it holds on entry. GoogleTest allows one capture of
  // standard output at a time, so this must not run on several threads at once.
  static CallResult Call(const std::string& strSendType = "getFileName_list", const std::string& strBody = kRequest,
                         const std::string& strOnEntry = "") {
    CallResult result;
    result.strReply = strOnEntry;
    testing::internal::CaptureStdout();
    // The steady clock does not jump when the system time is set, so the time limits in the tests
    // hold.
    auto start = std::chrono::steady_clock::now();
    result.nResult = SendHttpRequest(strSendType, strBody, result.strReply);
    result.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.strPrinted = testing::internal::GetCapturedStdout();
    return result;
  }

  // Its destructor puts KXROOT back to the value from before the test, even when the test body has
  // removed the variable.
  CTempRoot m_root;
};

// Serves strBody at /getFileName_list.
CLoopbackServer ReplyingServer(std::string strBody) {
  // The body is captured by value in both lambdas, because the handler runs after this function
  // and its parameter are gone.
  return CLoopbackServer([strBody](httplib::Server& svr) {
    svr.Post("/getFileName_list", [strBody](const httplib::Request&, httplib::Response& res) {
      res.set_content(strBody, "application/json");
    });
  });
}

TEST_F(HttpClientTest, NormalReplyIsTheBody) {
  CLoopbackServer server([](httplib::Server& svr) {
    svr.Post("/getFileName_list", [](const httplib::Request& req, httplib::Response& res) {
      // The comparison happens in the server, so a damaged request body shows up as an unexpected
      // reply in the test.
      res.set_content(req.body == kRequest ? kReply : "wrong body", "application/json");
    });
  });
  WriteSettings(server.Port(), "10");
  CallResult r = Call();
  EXPECT_EQ(r.nResult, 1);
  EXPECT_EQ(r.strReply, kReply);
  EXPECT_EQ(r.strPrinted, std::string("Got reply:\n") + kReply + "\nServer closed connection\n");
}

TEST_F(HttpClientTest, BodyArrivesByteForByteWithItsFullLength) {
  // The length is given because the text begins with a zero byte, at which the plain constructor
  // would stop and yield an empty string. 3 bytes, 7 of JSON and 3 more make 13.
  std::string strSmall("\x00\xff\x80{\"a\":1}\x00\x7f\xfe", 13);
  std::string strLarge(3 * 1024 * 1024 + 17, '\0');
  // 131 is odd, so any 256 neighbouring bytes hold each byte value once: the run starts 0, 131, 6
  // (262 - 256). A lost or shifted block therefore changes the content.
  for (size_t i = 0; i < strLarge.size(); ++i) strLarge[i] = static_cast<char>(i * 131 % 256);
  for (const std::string& strBody : {strSmall, strLarge}) {
    auto server = ReplyingServer(strBody);
    WriteSettings(server.Port(), "10");
    CallResult r = Call();
    EXPECT_EQ(r.strReply.size(), strBody.size());
    // EXPECT_TRUE rather than EXPECT_EQ, so that a failure does not print megabytes of binary
    // data. The size check above still gives the numbers.
    EXPECT_TRUE(r.strReply == strBody);
  }
}

// The wait ends before the first poll; the release still closes the connection.
TEST_F(HttpClientTest, TextInTheReplyOnEntryIsTheAnswer) {
  auto server = ReplyingServer(kReply);
  WriteSettings(server.Port(), "10");
  CallResult r = Call("getFileName_list", kRequest, "caller's text");
  // Text already in the reply variable counts as the answer, although the server has a good one
  // ready. A caller that wants the server's reply must pass an empty string.
  EXPECT_EQ(r.strReply, "caller's text");
  EXPECT_EQ(r.strPrinted, "Server closed connection\n");
}

TEST_F(HttpClientTest, StatusIsNotLookedAtAndRedirectsAreNotFollowed) {
  for (int nStatus : {201, 302, 404, 500, 503}) {
    CLoopbackServer server([nStatus](httplib::Server& svr) {
      svr.Post("/getFileName_list", [nStatus](const httplib::Request&, httplib::Response& res) {
        res.status = nStatus;
        // Sent with every status, so a client that followed the 302 would come back with something
        // other than the status document.
        res.set_header("Location", "/elsewhere");
        res.set_content("{\"status\":" + std::to_string(nStatus) + "}", "application/json");
      });
      svr.Post("/elsewhere",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("followed", "text/plain"); });
    });
    WriteSettings(server.Port(), "10");
    CallResult r = Call();
    EXPECT_EQ(r.strReply, "{\"status\":" + std::to_string(nStatus) + "}") << "status " << nStatus;
  }
}

TEST_F(HttpClientTest, RequestOnTheWireHasOnlyItsOwnHeaders) {
  std::string strLargeBody(2 * 1024 * 1024, 'j');
  // The zero byte at index 5 catches a body length taken as for a C string, which would send 5
  // bytes instead of 2 MiB. The size matters too: libcurl by itself adds an Expect header to large
  // posts, and the expected text has none.
  strLargeBody[5] = '\0';
  const struct {
    std::string strSendType;
    std::string strBody;
  } kCases[] = {
      {"getChannelInfo", kRequest},
      {"getChannelInfo", strLargeBody},
      {"..", kRequest},                   // the name is the path as given, not a step up
      {"get\xe9\xc3\xa9Info", kRequest},  // bytes above 127 unchanged, not percent-encoded
      {"a#b?c", kRequest},                // no fragment cut off, no query taken apart
      {"get Info", kRequest},             // a blank kept
  };
  for (const auto& c : kCases) {
    const std::string& strBody = c.strBody;
    CRawPeer peer(CRawPeer::kRecordAndReply, 0, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
    ASSERT_TRUE(peer.IsListening());
    WriteSettings(peer.Port(), "10");
    CallResult r = Call(c.strSendType, strBody);
    ASSERT_EQ(r.strReply, "{}") << "no request reached the peer";
    // The complete request, with the header order fixed. Any header libcurl adds by default, such
    // as Accept, makes the comparison fail.
    std::string strExpected = "POST /" + c.strSendType + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.Port()) +
                              "\r\nContent-Length: " + std::to_string(strBody.size()) +
                              "\r\nContent-Type: application/json;charset=utf-8\r\n\r\n" + strBody;
    std::string strReceived = peer.WaitForRequest();
    // Compares the head first, where a failure prints something readable; the check below covers
    // the whole request without printing the large body.
    EXPECT_EQ(strReceived.substr(0, 200), strExpected.substr(0, 200));
    EXPECT_TRUE(strReceived == strExpected) << "body of " << strBody.size() << " bytes";
  }
}

TEST_F(HttpClientTest, RefusedConnectionGives407WellBeforeTheTimeout) {
  CRefusingPort port;
  WriteSettings(port.Port(), "10");
  CallResult r = Call();
  EXPECT_EQ(r.strReply, kConnectError);
  EXPECT_EQ(r.strPrinted,
            "Error connecting to server, error code: " + std::to_string(ECONNREFUSED) + "\nServer closed connection\n");
  // A client that went on waiting after the refusal would need the full 10 seconds, so half of
  // that separates the two.
  EXPECT_LT(r.dSeconds, 5.0);
}

// The wait goes on after such an answer, as if none had come, until the time-out.
TEST_F(HttpClientTest, NoUsableReplyGives408OnceTheTimeoutPasses) {
  // An empty body is a finished reply and gets printed, but it leaves the reply variable empty, so
  // the wait goes on. The cut-off body brings 13 of the 100 bytes announced; that part must be
  // neither printed nor returned.
  const struct {
    const char* pszName;
    CRawPeer::Behaviour eBehaviour;
    const char* pszReply;
    const char* pszPrinted;
  } kCases[] = {
      {"closes without reply", CRawPeer::kCloseAfterRequest, "", "Server closed connection\n"},
      {"empty body", CRawPeer::kRecordAndReply, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
       "Got reply:\n\nServer closed connection\n"},
      {"body cut short", CRawPeer::kRecordAndReply, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"result\":200",
       "Server closed connection\n"},
  };
  for (const auto& c : kCases) {
    CRawPeer peer(c.eBehaviour, 0, c.pszReply);
    ASSERT_TRUE(peer.IsListening());
    WriteSettings(peer.Port(), "1");
    CallResult r = Call();
    EXPECT_EQ(r.strReply, TimeoutDocument("getFileName_list")) << c.pszName;
    EXPECT_EQ(r.strPrinted, c.pszPrinted) << c.pszName;
    EXPECT_LE(r.dSeconds, 2.5) << c.pszName;
  }
}

TEST_F(HttpClientTest, TimeoutSettingReadAsAtoi) {
  // As atoi reads them, "5s" is 5 and " 7 " is 7, while "", "abc" and "s5" are 0. With 0 the call
  // does not wait, so it gives 408 although the server would reply.
  const struct {
    const char* pszTimeout;
    bool bReplyExpected;
  } kCases[] = {
      {"0", false}, {"", false},   {"abc", false}, {"s5", false},
      {"5s", true}, {" 7 ", true}, {"+3", true},   {"-3", true},  // negative: the default
  };
  auto server = ReplyingServer(kReply);
  for (const auto& c : kCases) {
    WriteSettings(server.Port(), c.pszTimeout);
    CallResult r = Call();
    EXPECT_EQ(r.strReply, c.bReplyExpected ? kReply : TimeoutDocument("getFileName_list"))
        << "Timeout=" << c.pszTimeout;
  }
}

// A peer that never answers: the call ends within a second either side of the time-out, which a
// negative setting makes the default of 10 seconds.
struct SilentCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must differ between cases.
  const char* pszName;
  const char* pszTimeout;
  // The limits are the time-out less 1.1 and plus 1.5 seconds: 0.9 to 3.5 for 2 seconds, 8.9 to
  // 11.5 for the default of 10.
  double dMinSeconds;
  double dMaxSeconds;
};

// GoogleTest finds this through the argument's namespace and uses it to show the parameter;
// without it the struct would be printed as raw bytes.
void PrintTo(const SilentCase& c, std::ostream* pOut) { *pOut << c.pszName; }

// WithParamInterface adds only GetParam. TestWithParam would bring in a second testing::Test base
// beside the fixture's own.
class SilentPeerTest : public HttpClientTest, public testing::WithParamInterface<SilentCase> {};

TEST_P(SilentPeerTest, Gives408AfterTheTimeout) {
  CRawPeer peer(CRawPeer::kSilent);
  ASSERT_TRUE(peer.IsListening());
  WriteSettings(peer.Port(), GetParam().pszTimeout);
  CallResult r = Call();
  EXPECT_EQ(r.strReply, TimeoutDocument("getFileName_list"));
  EXPECT_EQ(r.strPrinted, "Server closed connection\n");
  EXPECT_GE(r.dSeconds, GetParam().dMinSeconds);
  EXPECT_LE(r.dSeconds, GetParam().dMaxSeconds);
}

INSTANTIATE_TEST_SUITE_P(Timeouts, SilentPeerTest,
                         testing::Values(SilentCase{"two_seconds", "2", 0.9, 3.5},
                                         SilentCase{"negative_is_the_default", "-1", 8.9, 11.5}),
                         [](const testing::TestParamInfo<SilentCase>& info) {
                           return std::string(info.param.pszName);
                         });

TEST_F(HttpClientTest, TimeoutDocumentHoldsARequestNameOf100Characters) {
  auto server = ReplyingServer(kReply);
  WriteSettings(server.Port(), "0");
  std::string strName(100, 'n');
  CallResult r = Call(strName);
  EXPECT_EQ(r.strReply, TimeoutDocument(strName));
}

// A longer name is cut inside the document, before a character that would not fit whole.
TEST_F(HttpClientTest, LongerRequestNameIsCutInsideTheTimeoutDocument) {
  // The limit is 100 bytes, not characters. 99 letters and a two-byte character make 101, so the
  // cut falls at 99. In the last case the three-byte character would fill bytes 99 to 101, so the
  // cut falls at 98 and the "x" after it goes too.
  const struct {
    std::string strName;
    std::string strTypeUrl;
  } kCases[] = {
      {std::string(101, 'n'), std::string(100, 'n')},
      {std::string(150, 'n'), std::string(100, 'n')},
      {std::string(99, 'n') + "\xc3\xa9", std::string(99, 'n')},
      {std::string(98, 'n') + "\xe4\xb8\xad" + "x", std::string(98, 'n')},
  };
  // Nothing listens here, yet the answer is 408 and not 407: a time-out of 0 is decided before a
  // refusal counts.
  CRefusingPort port;
  WriteSettings(port.Port(), "0");
  for (const auto& c : kCases) {
    CallResult r = Call(c.strName);
    EXPECT_EQ(r.strReply, TimeoutDocument(c.strTypeUrl)) << c.strName.size() << " bytes";
  }
}

TEST_F(HttpClientTest, EmptyPortConnectsToPort80) {
  CRawPeer peer(CRawPeer::kRecordAndReply, 80, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  if (!peer.IsListening()) GTEST_SKIP() << "127.0.0.1:80 cannot be bound here";
  WriteSettings("", "10");
  CallResult r = Call();
  EXPECT_EQ(r.strReply, "{}");
  // The Host line keeps the colon with nothing after it, as the setting's text gives it, while the
  // connection itself goes to port 80.
  const std::string strHead = "POST /getFileName_list HTTP/1.1\r\nHost: 127.0.0.1:\r\n";
  EXPECT_EQ(peer.WaitForRequest().substr(0, strHead.size()), strHead);
}

TEST_F(HttpClientTest, MissingSettingsGiveTheDefaults) {
  CRawPeer peer(CRawPeer::kRecordAndReply, 8000, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  if (!peer.IsListening()) GTEST_SKIP() << "127.0.0.1:8000 is taken";
  // Undoes what the fixture has just set, so the client has no root to find its settings under.
  unsetenv("KXROOT");
  CallResult r = Call();
  EXPECT_EQ(r.strReply, "{}");
  // The message is 25 characters long, so the first 75 are three of them. Only this beginning is
  // compared, because the lines about the reply follow.
  EXPECT_EQ(r.strPrinted.substr(0, 75),
            "have   no   such   file \nhave   no   such   file \nhave   no   such   file \n");
  const std::string strHead = "POST /getFileName_list HTTP/1.1\r\nHost: 127.0.0.1:8000\r\n";
  EXPECT_EQ(peer.WaitForRequest().substr(0, strHead.size()), strHead);
}

// No connection can be made at all: 407 at once, and a line naming the address.
TEST_F(HttpClientTest, AddressThatCannotBeFormedGives407AndSaysWhich) {
  // Ports must be plain decimal from 1 to 65535, unlike the time-out, which tolerates trailing
  // text; an empty port is accepted, as EmptyPortConnectsToPort80 shows. Characters such as "/",
  // "@", "?" and "#" would split a URL elsewhere and so change which host is meant.
  const struct {
    const char* pszIP;
    const char* pszPort;
  } kCases[] = {
      {"bad host", "8000"},   {"::1", "8000"},
      {"1.2.3.4\t", "8000"},  {"", "8000"},
      {"127.0.0.1", "80a"},   {"127.0.0.1", "0x50"},
      {"127.0.0.1", "-1"},    {"127.0.0.1", "0"},
      {"127.0.0.1", "65536"}, {"127.0.0.1", "99999999999"},
      {"host/path", "8000"},  {"user@127.0.0.1", "8000"},
      {"h?q", "8000"},        {"h#f", "8000"},
      {"127.0.0.1", "80/x"},
  };
  for (const auto& c : kCases) {
    WriteSettings(c.pszPort, "10", c.pszIP);
    CallResult r = Call();
    std::string strAddress = std::string(c.pszIP) + ":" + c.pszPort;
    EXPECT_EQ(r.strReply, kConnectError) << strAddress;
    // The whole output is this one line. No "Server closed connection" follows, unlike after a
    // refused connection.
    EXPECT_EQ(r.strPrinted, "Cannot connect to the server address " + strAddress + "\n");
    EXPECT_LT(r.dSeconds, 1.0) << strAddress;
  }
}

// A line break or a zero byte would end the request line inside the name: nothing is sent.
TEST_F(HttpClientTest, RequestNameThatWouldEndTheRequestLineIsNotSent) {
  CRawPeer peer(CRawPeer::kRecordAndReply, 0, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  ASSERT_TRUE(peer.IsListening());
  WriteSettings(peer.Port(), "10");
  // The last name needs its length of 3, or the string would end before the zero byte and be the
  // valid name "a".
  for (const std::string& strName : {std::string("a\r\nX-Injected: 1"), std::string("a\nb"), std::string("a\0b", 3)}) {
    CallResult r = Call(strName);
    EXPECT_EQ(r.strReply, kConnectError);
    EXPECT_EQ(r.strPrinted, "Cannot send a request name with a line break or a zero byte\n");
  }
  EXPECT_EQ(peer.Connections(), 0);
}

// Linux lists one entry per thread in this folder.
size_t ThreadsOfThisProcess() {
  size_t nCount = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++nCount;
  }
  return nCount;
}

// A host name is looked up inside the wait, by the test's own name server that never answers:
// the call ends with the time-out like any other wait, and leaves no thread behind.
TEST_F(HttpClientTest, LookupWithoutAnswerEndsWithTheTimeout) {
  CSilentNameServer nameServer;
  ASSERT_NE(nameServer.Port(), 0);
  // Declared after nameServer, so the variable is put back before the server's port is released.
  CScopedEnv servers(kNameServersVariable, nameServer.Address());
  WriteSettings("8000", "2", "fault-recorder.example.test");
  size_t nThreads = ThreadsOfThisProcess();
  CallResult r = Call();
  EXPECT_EQ(r.strReply, TimeoutDocument("getFileName_list"));
  EXPECT_EQ(r.strPrinted, "Server closed connection\n");
  EXPECT_GE(r.dSeconds, 1.0);
  EXPECT_LE(r.dSeconds, 3.0);
  // Shows that the query went to this server, so the time-out came from the unanswered lookup and
  // not from some other resolver.
  EXPECT_TRUE(nameServer.HasQueries());
  EXPECT_EQ(ThreadsOfThisProcess(), nThreads);
}

// A name server that refuses: the lookup fails at once, as a connect without an error number.
TEST_F(HttpClientTest, LookupRefusedGives407) {
  CRefusingPort port;  // its UDP twin has no socket either
  CScopedEnv servers(kNameServersVariable, "127.0.0.1:" + std::to_string(port.Port()));
  WriteSettings("8000", "10", "fault-recorder.example.test");
  CallResult r = Call();
  EXPECT_EQ(r.strReply, kConnectError);
  // The -1 stands where a refused connection would show its errno value.
  EXPECT_EQ(r.strPrinted, "Error connecting to server, error code: -1\nServer closed connection\n");
  EXPECT_LT(r.dSeconds, 5.0);
}

// localhost comes from the hosts file; the request keeps the name in its Host line.
TEST_F(HttpClientTest, HostNameFromTheHostsFileReachesTheServer) {
  CSilentNameServer nameServer;  // should a query go out, it stays on this machine
  CScopedEnv servers(kNameServersVariable, nameServer.Address());
  CRawPeer peer(CRawPeer::kRecordAndReply, 0, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  ASSERT_TRUE(peer.IsListening());
  // The port is turned into text because the overload taking a number has no parameter for the
  // host.
  WriteSettings(std::to_string(peer.Port()), "10", "localhost");
  CallResult r = Call();
  EXPECT_EQ(r.strReply, "{}");
  const std::string strHead = "POST /getFileName_list HTTP/1.1\r\nHost: localhost:" + std::to_string(peer.Port()) +
                              "\r\n";
  EXPECT_EQ(peer.WaitForRequest().substr(0, strHead.size()), strHead);
}

TEST_F(HttpClientTest, ProxyVariablesDoNotRedirectTheRequest) {
  // Answers with a text of its own, so a request sent through the proxy shows both in the reply
  // and in the connection count.
  CRawPeer proxy(CRawPeer::kRecordAndReply, 0, "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nproxied");
  ASSERT_TRUE(proxy.IsListening());
  std::string strProxy = "http://127.0.0.1:" + std::to_string(proxy.Port());
  for (const char* pszVar : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
    setenv(pszVar, strProxy.c_str(), 1);
  }
  auto server = ReplyingServer(kReply);
  WriteSettings(server.Port(), "10");
  CallResult r = Call();
  EXPECT_EQ(r.strReply, kReply);
  EXPECT_EQ(proxy.Connections(), 0);
}

// Reading the folder opens a descriptor that is counted as well. It is there in each count, so
// comparing two of them stays exact.
size_t OpenDescriptors() {
  size_t nCount = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++nCount;
  }
  return nCount;
}

// Peers that keep no socket of their own in this process, so every descriptor is the client's.
TEST_F(HttpClientTest, CallsLeaveNoDescriptorOpen) {
  CRefusingPort port;
  Call();  // libcurl's one-time set-up may keep what it opens
  size_t nBefore = OpenDescriptors();
  // 10 takes the path of a refused connection, 0 that of an expired wait. Ten calls each make even
  // one descriptor lost per call plain to see. The call with "bad host" below adds the path where
  // no address can be formed.
  for (const char* pszTimeout : {"10", "0"}) {
    WriteSettings(port.Port(), pszTimeout);
    for (int i = 0; i < 10; ++i) Call();
  }
  WriteSettings("8000", "10", "bad host");
  Call();
  EXPECT_EQ(OpenDescriptors(), nBefore);
}

TEST_F(HttpClientTest, CallsFromSeveralThreadsGetTheirOwnReplies) {
  CLoopbackServer server([](httplib::Server& svr) {
    svr.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.body, "application/json");
    });
  });
  WriteSettings(server.Port(), "10");
  const int kThreads = 8;
  const int kCallsEach = 5;
  // Each thread writes only its own element and the vector is not resized meanwhile, so no lock is
  // needed. The counts are read after the joins.
  std::vector<int> nMatched(kThreads, 0);
  // One capture around all threads, because Call would start one per request; the threads
  // therefore use SendHttpRequest directly.
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &nMatched] {
      for (int i = 0; i < kCallsEach; ++i) {
        // Differs for each of the 40 requests, so a reply handed to the wrong caller cannot match.
        std::string strBody = "{\"thread\":" + std::to_string(t) + ",\"call\":" + std::to_string(i) + "}";
        std::string strReply;
        SendHttpRequest("echo", strBody, strReply);
        if (strReply == strBody) ++nMatched[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  testing::internal::GetCapturedStdout();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(nMatched[t], kCallsEach) << "thread " << t;
}

}  // namespace
