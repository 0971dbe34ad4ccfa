// Names in code pages other than UTF-8: of channels in the recordings and in the requests, and of files.
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "tests/frserver/server_fixture.h"
#include "standins/comtrade/comtrade_writer.h"
#include "standins/comtrade/text_codec.h"

namespace fs = std::filesystem;

namespace {

const std::string kLongName = "零序电流测量通道零序电流测量通道零序电流测量通道零序电流测量通道 A";  // 66 bytes in GBK

// One group "G" with one recording "r.cfg" of the given analogue channel names, texts written
// in strEncoding.
void WriteRecording(const fs::path& data, const std::vector<std::string>& names, const std::string& strEncoding) {
  CComtradeRecording rec;
  rec.m_config.m_rates = {{1000, 2}};
  for (size_t i = 0; i < names.size(); ++i) {
    CAnalogChannel channel;
    channel.m_nIndex = static_cast<int>(i + 1);
    channel.m_strName = names[i];
    rec.m_config.m_analogs.push_back(channel);
    rec.m_analogValues.push_back({static_cast<double>(i), static_cast<double>(10 * i)});
  }
  rec.m_nSamples = 2;
  CWriteOptions options;
  options.m_strEncoding = strEncoding;
  fs::create_directory(data / "G");
  std::string strError;
  ASSERT_TRUE(WriteComtrade(rec, data / "G" / "r", options, strError)) << strError;
}

std::string Gbk(const std::string& strUtf8) {
  std::string strGbk;
  CTextCodec("UTF-8", "GBK").Convert(strUtf8, strGbk);
  return strGbk;
}

// A getFileInfo request for one channel name, given as raw bytes as the plug-in sends them.
std::string RawFileInfoRequest(const std::string& strChannel) {
  return "{\"channelList\":[\"" + strChannel + "\"],\"channeltype\":0,\"fileName\":\"r.cfg\",\"groupName\":\"G\"}\n";
}

TEST(ServerEncoding, RecordingsInGbkAreAnsweredInUtf8) {
  CTempFolder data;
  WriteRecording(data.Path(), {"3I0 零序电流", "UA"}, "GBK");
  CServerSettings settings;
  settings.m_strFileEncoding = "GBK";
  CRunningServer server(data.Path(), settings);
  const CPosted posted = server.Post("getChannelInfo", ChannelInfoRequest("G", "r.cfg"));
  ASSERT_EQ(posted.Result(), 200u) << posted.strBody;
  EXPECT_EQ(posted.root["aiList"][0]["name"].asString(), "3I0 零序电流");
  const CPosted values = server.Post("getFileInfo", FileInfoRequest("G", "r.cfg", {"3I0 零序电流"}, 0));
  EXPECT_EQ(values.Result(), 200u) << values.strBody;
}

TEST(ServerEncoding, RequestNamesInTheClientsCodePageFindTheirChannels) {
  CTempFolder data;
  WriteRecording(data.Path(), {"UA", "3I0 零序电流", kLongName, "Ü Spannung"}, "UTF-8");
  CServerSettings settings;
  settings.m_strRequestEncoding = "GBK";
  CRunningServer server(data.Path(), settings);
  const struct {
    const char* szCase;
    std::string strSent;
    unsigned nResult;
    const char* szFirstValue;
  } kCases[] = {
      {"ASCII", "UA", 200, "0"},
      {"GBK", Gbk("3I0 零序电流"), 200, "1"},
      {"cut by the plug-in before the character past 63 bytes", Gbk(kLongName).substr(0, 62), 200, "2"},
      {"a cut through a character is no match", Gbk(kLongName).substr(0, 63), 404, ""},
      {"character the code page lacks, sent as ?", "? Spannung", 200, "3"},
      {"the UTF-8 spelling is not GBK", "3I0 零序电流", 404, ""},
      {"a shorter cut is no match", Gbk(kLongName).substr(0, 40), 404, ""},
  };
  for (const auto& c : kCases) {
    const CPosted posted = server.Post("getFileInfo", RawFileInfoRequest(c.strSent));
    EXPECT_EQ(posted.Result(), c.nResult) << c.szCase << ": " << posted.strBody;
    if (c.nResult == 200) {
      EXPECT_EQ(posted.root["comDataList"][0][0].asString(), c.szFirstValue) << c.szCase;
    }
  }
}

TEST(ServerEncoding, ACutNameSharedByTwoChannelsIsNotGuessed) {
  CTempFolder data;
  std::string strOther = kLongName;
  strOther.back() = 'B';
  WriteRecording(data.Path(), {kLongName, strOther}, "UTF-8");
  CServerSettings settings;
  settings.m_strRequestEncoding = "GBK";
  CRunningServer server(data.Path(), settings);
  EXPECT_EQ(server.Post("getFileInfo", RawFileInfoRequest(Gbk(kLongName).substr(0, 62))).Result(), 404u);
  EXPECT_EQ(server.Post("getFileInfo", RawFileInfoRequest(Gbk(strOther))).Result(), 200u);
}

TEST(ServerEncoding, ChannelsThatReadAlikeInTheClientsCodePageAreNotGuessedBetween) {
  CTempFolder data;
  WriteRecording(data.Path(), {"Ü A", "Ö A", "IA", "IA"}, "UTF-8");
  CServerSettings settings;
  settings.m_strRequestEncoding = "GBK";
  CRunningServer server(data.Path(), settings);
  // Both names reach the client as "? A": neither channel's values could be told apart.
  EXPECT_EQ(server.Post("getFileInfo", RawFileInfoRequest("? A")).Result(), 404u);
  // A name the file gives twice still finds its first channel.
  const CPosted twice = server.Post("getFileInfo", RawFileInfoRequest("IA"));
  ASSERT_EQ(twice.Result(), 200u) << twice.strBody;
  EXPECT_EQ(twice.root["comDataList"][0][1].asString(), "20");
}

// Recorders name their files in their own code page. The replies stay UTF-8 all the same: a
// byte of a name that is not UTF-8 is written as the text "\xNN", and that text names the file.
TEST(ServerEncoding, FileNamesThatAreNotUtf8AreAnsweredInUtf8AndFoundByTheirAnswer) {
  CTempFolder data;
  WriteRecording(data.Path(), {"UA"}, "UTF-8");
  const fs::path group = data.Path() / "G";
  const struct {
    const char* szCase;
    std::string strOnDisk;  // the stem
    const char* szListed;
  } kCases[] = {
      {"GBK, with one pair that reads as UTF-8", Gbk("故障录波"), "\\xB9\\xCA\\xD5\\xCF¼\\xB2\\xA8"},
      {"GBK that looks like a code point above U+10FFFF", Gbk("魫保"), "\\xF4\\x90\\xB1\\xA3"},
      {"UTF-8 among bytes that are not", "A\xC3\xA9\xFF", "Aé\\xFF"},
  };
  for (const auto& c : kCases) {
    fs::copy_file(group / "r.cfg", group / (c.strOnDisk + ".cfg"));
    fs::copy_file(group / "r.dat", group / (c.strOnDisk + ".dat"));
  }
  // An unreadable recording: its message names the file.
  std::ofstream(group / (Gbk("坏") + ".cfg")) << "not a configuration\n";
  std::ofstream(group / (Gbk("坏") + ".dat")) << "1,0,1\n";
  CRunningServer server(data.Path());

  const CPosted list = server.Post("getFileName_list", FileListRequest("G"));
  ASSERT_EQ(list.Result(), 200u) << list.strBody;
  EXPECT_TRUE(IsValidUtf8(list.strBody)) << list.strBody;
  std::set<std::string> listed;
  for (const auto& name : list.root["fileName_list"]) listed.insert(name.asString());
  for (const auto& c : kCases) {
    const std::string strListed = std::string(c.szListed) + ".cfg";
    EXPECT_EQ(listed.count(strListed), 1u) << c.szCase << ": " << list.strBody;
    const CPosted info = server.Post("getChannelInfo", ChannelInfoRequest("G", strListed));
    EXPECT_EQ(info.Result(), 200u) << c.szCase << ": " << info.strBody;
  }
  const CPosted broken = server.Post("getChannelInfo", ChannelInfoRequest("G", "\\xBB\\xB5.cfg"));
  EXPECT_EQ(broken.Result(), 500u) << broken.strBody;
  EXPECT_TRUE(IsValidUtf8(broken.strBody)) << broken.strBody;
  // The escape names bytes, never a way out of the group or a control character.
  EXPECT_EQ(server.Post("getChannelInfo", ChannelInfoRequest("G", "\\x2E\\x2E\\x2Fr.cfg")).Result(), 400u);
  EXPECT_EQ(server.Post("getChannelInfo", ChannelInfoRequest("G", "r\\x00.cfg")).Result(), 400u);
}

}  // namespace
