// Requests the server must refuse: malformed documents, wrong member types, unknown names, and
// every way out of the data folder.
#include <gtest/gtest.h>

#include <fstream>

#include <httplib.h>

#include "tests/frserver/server_fixture.h"
#include "standins/comtrade/comtrade_writer.h"

namespace fs = std::filesystem;

namespace {

using ServerRefusals = SampleServerTest;

const char kAg[] = "FR01_20260314_092653_AG.cfg";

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
  const CPosted huge = s_pServer->Post("getFileName_list", std::string(2 << 20, ' ') + FileListRequest("FR01"));
  EXPECT_EQ(huge.Result(), 413u) << huge.strBody;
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

}  // namespace
