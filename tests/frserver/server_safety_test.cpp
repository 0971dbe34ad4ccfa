// Requests the server must refuse: malformed documents, wrong member types, unknown names, and
// every way out of the data folder.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include <httplib.h>

#include "support/loopback_socket.h"
#include "tests/frserver/server_fixture.h"
#include "standins/comtrade/comtrade_writer.h"
#include "standins/frserver/recording_cache.h"

namespace fs = std::filesystem;

namespace {

using ServerRefusals = SampleServerTest;

const char kAg[] = "FR01_20260314_092653_AG.cfg";

// All that the server answers on fd, read while fnSend sends on a thread of its own; fd is closed.
std::string AnswerWhileSending(int fd, const std::function<void()>& fnSend) {
  std::thread sender(fnSend);
  std::string strAnswer;
  char buf[65536];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) strAnswer.append(buf, static_cast<size_t>(n));
  shutdown(fd, SHUT_RDWR);
  sender.join();
  close(fd);
  return strAnswer;
}

TEST_F(ServerRefusals, BadRequestsGetAFailureDocument) {
  const std::string strDeep = std::string(5000, '[') + std::string(5000, ']');
  const struct {
    const char* szCase;
    std::string strName, strBody;
    unsigned nResult;
  } kCases[] = {
      {"malformed JSON", "getFileName_list", "{\"groupName\":\"FR01\",", 400},
      {"empty body", "getFileName_list", "", 400},
      {"text after the document", "getFileName_list", "{\"groupName\":\"FR01\"} x", 400},
      {"array at the top", "getFileName_list", "[\"FR01\"]", 400},
      {"deep nesting", "getFileName_list", strDeep, 400},
      {"group name missing", "getFileName_list", "{\"type\":\"ALL\"}", 400},
      {"group name a number", "getFileName_list", "{\"groupName\":1}", 400},
      {"type an object", "getFileName_list", "{\"groupName\":\"FR01\",\"type\":{}}", 400},
      {"unknown group", "getFileName_list", FileListRequest("FR09"), 404},
      {"group with ..", "getFileName_list", FileListRequest("../FR01"), 400},
      {"group ..", "getFileName_list", FileListRequest(".."), 400},
      {"group .", "getFileName_list", FileListRequest("."), 400},
      {"group empty", "getFileName_list", FileListRequest(""), 400},
      {"group with a slash", "getFileName_list", FileListRequest("FR01/"), 400},
      {"group absolute", "getFileName_list", FileListRequest("/etc"), 400},
      {"group with a backslash", "getFileName_list", FileListRequest("FR01\\.."), 400},
      {"file name missing", "getChannelInfo", "{\"groupName\":\"FR01\"}", 400},
      {"file with ..", "getChannelInfo", ChannelInfoRequest("FR01", std::string("../FR02/") + kAg), 400},
      {"file with a slash", "getChannelInfo", ChannelInfoRequest("FR01", std::string("./") + kAg), 400},
      {"file not a recording", "getChannelInfo", ChannelInfoRequest("FR01", "FR01_20260314_092653_AG.dat"), 404},
      {"unknown file", "getChannelInfo", ChannelInfoRequest("FR01", "FR01_19000101_000000_AG.cfg"), 404},
      {"file of another group", "getChannelInfo", ChannelInfoRequest("FR02", kAg), 404},
      {"unknown channel", "getFileInfo", FileInfoRequest("FR01", kAg, {"UA", "IX"}, 0), 404},
      {"digital name as analogue", "getFileInfo", FileInfoRequest("FR01", kAg, {"Trip A"}, 0), 404},
      {"channel type 2", "getFileInfo", FileInfoRequest("FR01", kAg, {"UA"}, 2), 400},
      {"channel type a text", "getFileInfo",
       "{\"channeltype\":\"0\",\"fileName\":\"" + std::string(kAg) + "\",\"groupName\":\"FR01\"}", 400},
      {"channel list a text", "getFileInfo",
       "{\"channelList\":\"UA\",\"fileName\":\"" + std::string(kAg) + "\",\"groupName\":\"FR01\"}", 400},
      {"channel list with a number", "getFileInfo",
       "{\"channelList\":[\"UA\",7],\"fileName\":\"" + std::string(kAg) + "\",\"groupName\":\"FR01\"}", 400},
      {"unknown request", "getEverything", FileListRequest("FR01"), 404},
  };
  for (const auto& c : kCases) {
    const CPosted posted = s_pServer->Post(c.strName, c.strBody);
    EXPECT_EQ(posted.Result(), c.nResult) << c.szCase << ": " << posted.strBody;
    EXPECT_EQ(posted.nHttpStatus, static_cast<int>(c.nResult)) << c.szCase;
    EXPECT_TRUE(posted.root["message"].isString()) << c.szCase;
  }
}

TEST_F(ServerRefusals, OtherMethodsAndOversizedBodiesGetADocumentToo) {
  httplib::Client client("127.0.0.1", s_pServer->Port());
  const auto got = client.Get("/getFileName_list");
  ASSERT_TRUE(got);
  EXPECT_NE(got->status, 200);
  EXPECT_NE(got->body.find("\"result\":"), std::string::npos) << got->body;
  // A GET on a request name says how to ask; on another path it names no such request.
  for (const char* szName : {"getFileName_list", "getChannelInfo", "getFileInfo", "getRecordInfo"}) {
    const auto asGet = client.Get(std::string("/") + szName);
    ASSERT_TRUE(asGet) << szName;
    EXPECT_EQ(asGet->status, 405) << szName;
    EXPECT_EQ(asGet->get_header_value("Allow"), "POST") << szName;
    EXPECT_NE(asGet->body.find("use POST"), std::string::npos) << szName << ": " << asGet->body;
  }
  const auto unknown = client.Get("/getEverything");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404) << unknown->body;
  // Refused as soon as the head declares the length: the answer is read while the body is sent.
  const int fd = ConnectLoopback(s_pServer->Port());
  ASSERT_GE(fd, 0);
  const std::string strBody = std::string(2 << 20, ' ') + FileListRequest("FR01");
  const std::string strAnswer = AnswerWhileSending(fd, [&] {
    SendAll(fd,
            "POST /getFileName_list HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            "Content-Length: " +
                std::to_string(strBody.size()) + "\r\n\r\n" + strBody);
  });
  EXPECT_EQ(strAnswer.compare(0, 12, "HTTP/1.1 413"), 0) << strAnswer.substr(0, 200);
  EXPECT_NE(strAnswer.find("\"result\":413"), std::string::npos) << strAnswer.substr(0, 300);
}

// Links below the data folder that lead out of it: to a folder and to files holding valid
// recordings, which the server must neither list nor read.
class ServerEscapes : public SampleServerTest {
 protected:
  void SetUp() override {
    const CComtradeRecording rec = ReadRecording(s_pFolder->Path() / "FR01" / kAg);
    std::string strError;
    ASSERT_TRUE(WriteComtrade(rec, m_outside.Path() / "secret", CWriteOptions(), strError)) << strError;
    const fs::path data = s_pFolder->Path();
    fs::create_directory_symlink(m_outside.Path(), data / "escape");
    fs::create_symlink(m_outside.Path() / "secret.cfg", data / "FR02" / "linked.cfg");
    fs::create_directory(data / "FR09");
    std::ofstream(data / "FR09" / "halfway.cfg") << "copied without its data";
    fs::create_symlink(m_outside.Path() / "secret.dat", data / "FR09" / "halfway.dat");
  }
  void TearDown() override {
    fs::remove(s_pFolder->Path() / "escape");
    fs::remove(s_pFolder->Path() / "FR02" / "linked.cfg");
    fs::remove_all(s_pFolder->Path() / "FR09");
  }
  CTempFolder m_outside;
};

TEST_F(ServerEscapes, LinksOutOfTheDataFolderLeadNowhere) {
  EXPECT_EQ(s_pServer->Post("getFileName_list", FileListRequest("escape")).Result(), 404u);
  EXPECT_EQ(s_pServer->Post("getChannelInfo", ChannelInfoRequest("escape", "secret.cfg")).Result(), 404u);
  const CPosted list = s_pServer->Post("getFileName_list", FileListRequest("FR02"));
  ASSERT_EQ(list.Result(), 200u);
  EXPECT_EQ(list.strBody.find("linked.cfg"), std::string::npos) << list.strBody;
  EXPECT_EQ(s_pServer->Post("getChannelInfo", ChannelInfoRequest("FR02", "linked.cfg")).Result(), 404u);
  const CPosted halfway = s_pServer->Post("getChannelInfo", ChannelInfoRequest("FR09", "halfway.cfg"));
  EXPECT_EQ(halfway.Result(), 500u) << halfway.strBody;
  EXPECT_EQ(halfway.strBody.find("UA"), std::string::npos) << halfway.strBody;
  EXPECT_NE(halfway.root["message"].asString().find("halfway.dat leads out of the data folder"), std::string::npos)
      << halfway.strBody;
}

// However the body comes, past 1 MiB it is refused and no more of it is read: in pieces of
// 1 MiB, up to 64 MiB offered.
TEST_F(ServerRefusals, AChunkedBodyOverTheBoundIsRefusedPartWay) {
  const int fd = ConnectLoopback(s_pServer->Port());
  ASSERT_GE(fd, 0);
  std::atomic<size_t> nSent{0};
  const std::string strAnswer = AnswerWhileSending(fd, [&] {
    const std::string strChunk = "100000\r\n" + std::string(1 << 20, ' ') + "\r\n";
    if (!SendAll(fd,
                 "POST /getFileName_list HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                 "Transfer-Encoding: chunked\r\n\r\n")) {
      return;
    }
    for (int i = 0; i < 64 && SendAll(fd, strChunk); ++i) nSent += strChunk.size();
    SendAll(fd, "2\r\n{}\r\n0\r\n\r\n");
  });
  EXPECT_EQ(strAnswer.compare(0, 12, "HTTP/1.1 413"), 0) << strAnswer.substr(0, 200);
  EXPECT_NE(strAnswer.find("\"result\":413"), std::string::npos) << strAnswer.substr(0, 200);
  EXPECT_LT(nSent.load(), 64u << 20) << "the whole body was read";
  EXPECT_EQ(s_pServer->Post("getFileName_list", FileListRequest("FR01")).Result(), 200u) << "the server goes on";
}

// Strangers dripping a head, a byte every 2 s on each of 40 connections, hold no worker: the
// module's file list is answered meanwhile, and each dripping head is cut off at its bound.
TEST_F(ServerRefusals, DrippingHeadsDoNotHoldTheServer) {
  std::vector<int> drippers;
  for (int i = 0; i < 40; ++i) {
    const int fd = ConnectLoopback(s_pServer->Port());
    ASSERT_GE(fd, 0);
    drippers.push_back(fd);
  }
  std::vector<bool> cut(drippers.size(), false);
  auto drip = [&](const char* pszBytes) {
    for (size_t i = 0; i < drippers.size(); ++i) {
      if (!cut[i] && send(drippers[i], pszBytes, std::strlen(pszBytes), MSG_NOSIGNAL | MSG_DONTWAIT) <= 0)
        cut[i] = true;
    }
  };
  drip("POST /getFileName_list HTTP/1.1\r\nX-Drip: ");
  std::vector<long long> waitedMs;
  for (int nRound = 0; nRound < 5; ++nRound) {  // 10 s of dripping, past the head's bound
    const auto start = std::chrono::steady_clock::now();
    httplib::Client client("127.0.0.1", s_pServer->Port());
    client.set_read_timeout(4, 0);
    const auto got = client.Post("/getFileName_list", FileListRequest("FR01"), "application/json");
    waitedMs.push_back(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    EXPECT_TRUE(got && got->status == 200) << "round " << nRound;
    std::this_thread::sleep_for(std::chrono::milliseconds(2000) - (std::chrono::steady_clock::now() - start));
    drip("a");
  }
  drip("a");
  size_t nCut = 0;
  for (size_t i = 0; i < drippers.size(); ++i) {
    char ch;
    // A connection cut off reads its end (or a reset) at once; one still held would wait.
    if (cut[i] || recv(drippers[i], &ch, 1, MSG_DONTWAIT) == 0 || errno == ECONNRESET) ++nCut;
    close(drippers[i]);
  }
  std::sort(waitedMs.begin(), waitedMs.end());
  std::printf("file list under 40 dripping heads: median %lld ms, slowest %lld ms; %zu of 40 cut off\n",
              waitedMs[waitedMs.size() / 2], waitedMs.back(), nCut);
  EXPECT_LT(waitedMs.back(), 2000);
  EXPECT_EQ(nCut, drippers.size()) << "every dripping head is cut off after 10 s";
}

TEST_F(ServerRefusals, MoreSampleRatesThanTheLimitAreSaidToBeOverIt) {
  const fs::path group = s_pFolder->Path() / "FR03";
  std::string strCfg = "S,D,1999\n1,1A,0D\n1,UA,A,,kV,1,0,0,-32767,32767,1,1,P\n50\n1001\n";
  for (int i = 1; i <= 1001; ++i) strCfg += "1000," + std::to_string(i) + "\n";
  std::ofstream(group / "rates.cfg") << strCfg << "07/06/1998,08:15:00.000000\n07/06/1998,08:15:00.000000\nASCII\n1\n";
  std::ofstream(group / "rates.dat") << "1,0,1\n";
  const CPosted posted = s_pServer->Post("getChannelInfo", ChannelInfoRequest("FR03", "rates.cfg"));
  EXPECT_EQ(posted.Result(), 500u);
  EXPECT_NE(posted.root["message"].asString().find("1001 is over the limit of 1000"), std::string::npos)
      << posted.strBody;
  fs::remove(group / "rates.cfg");
  fs::remove(group / "rates.dat");
}

TEST_F(ServerRefusals, AnUnreadableRecordingSaysWhy) {
  const fs::path group = s_pFolder->Path() / "FR03";
  std::ofstream(group / "broken.cfg") << "S,D,1999\n1,1A,0D\n1,UA,A,,kV,x,0,0,0,0,1,1,P\n";
  std::ofstream(group / "broken.dat") << "1,0,1\n";
  const CPosted posted = s_pServer->Post("getChannelInfo", ChannelInfoRequest("FR03", "broken.cfg"));
  EXPECT_EQ(posted.Result(), 500u);
  EXPECT_NE(posted.root["message"].asString().find("line 3"), std::string::npos) << posted.strBody;
  fs::remove(group / "broken.cfg");
  fs::remove(group / "broken.dat");
}

// What one load may take is bounded: past it the answer names both sizes, and nothing is read.
TEST(RecordingLoads, ARecordingWhoseSamplesPassTheBoundIsRefusedSayingBothSizes) {
  CTempFolder data;
  fs::create_directory(data.Path() / "G");
  std::ofstream(data.Path() / "G" / "big.cfg")
      << "S,D,1999\n1,1A,0D\n1,UA,A,,kV,1,0,0,-32767,32767,1,1,P\n50\n1\n1000,0\n"
         "07/06/1998,08:15:00.000000\n07/06/1998,08:15:00.000000\nASCII\n1\n";
  std::string strRows;
  for (int i = 0; i < 70000; ++i) strRows += std::to_string(i + 1) + ",0,1\n";  // 70,000 x 16 bytes: 2 MiB
  std::ofstream(data.Path() / "G" / "big.dat") << strRows;
  CServerSettings settings;
  settings.m_nMaxSampleBytes = 1 << 20;
  const CRunningServer server(data.Path(), settings);
  const CPosted refused = server.Post("getChannelInfo", ChannelInfoRequest("G", "big.cfg"));
  EXPECT_EQ(refused.Result(), 500u);
  EXPECT_NE(refused.root["message"].asString().find("would take 2 MiB in memory, over the limit of 1 MiB"),
            std::string::npos)
      << refused.strBody;
  settings.m_nMaxSampleBytes = 4 << 20;
  const CRunningServer roomier(data.Path(), settings);
  EXPECT_EQ(roomier.Post("getChannelInfo", ChannelInfoRequest("G", "big.cfg")).Result(), 200u);
}

// The viewer's channel and details requests arrive together: eight requests for a recording
// being loaded wait for that one load, with the cache (capacity 2) and without it (0).
TEST(RecordingLoads, RequestsForARecordingBeingLoadedShareTheOneLoad) {
  for (size_t nCapacity : {size_t(2), size_t(0)}) {
    CRecordingCache cache(nCapacity);
    std::atomic<int> nLoads{0}, nAsked{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const CRecordingCache::Loader load = [&](CComtradeRecording& recording, std::string&) {
      ++nLoads;
      released.wait();
      recording.m_nSamples = 7;
      return true;
    };
    std::vector<std::thread> requests;
    std::atomic<int> nGot{0};
    for (int i = 0; i < 8; ++i) {
      requests.emplace_back([&] {
        std::string strError;
        ++nAsked;
        const auto recording = cache.Get("/data/G/a.cfg", "1,2", load, strError);
        if (recording && recording->m_nSamples == 7) ++nGot;
      });
    }
    while (nAsked < 8) std::this_thread::yield();
    while (nLoads < 1) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the others reach the load under way
    release.set_value();
    for (auto& request : requests) request.join();
    EXPECT_EQ(nLoads.load(), 1) << "capacity " << nCapacity;
    EXPECT_EQ(nGot.load(), 8) << "capacity " << nCapacity;
  }
}

}  // namespace
