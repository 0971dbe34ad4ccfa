// Bounded fields filled from outside input longer than they hold: the channel record from a reply,
// the group table from the model database, the request of the waveform query and the log line.
// Each is cut to its bound with zeros behind it, and nothing next to it changes.
#include <json/json.h>

#include <sstream>

#include "plugin/fr_queries.h"
#include "tests/bounds/bounds_fixture.h"
#include "standins/samplegen/model_db.h"
#include "transport/http_client.h"

namespace {

Json::Value Parse(const std::string& strText) {
  Json::Value root;
  std::istringstream in(strText);
  std::string strErrors;
  Json::CharReaderBuilder builder;
  Json::parseFromStream(builder, in, &root, &strErrors);
  return root;
}

std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

// A channel reply whose analogue names and start time have the given lengths.
std::string ChannelReply(size_t nChannels, size_t nNameLength, size_t nStartLength) {
  Json::Value reply;
  reply["result"] = 200;
  for (size_t i = 0; i < nChannels; ++i) {
    Json::Value ai;
    ai["name"] = std::to_string(i) + "_" + Text(nNameLength - std::to_string(i).size() - 1);
    ai["max"] = 1.5;
    ai["min"] = -1.5;
    reply["aiList"].append(ai);
  }
  reply["diList"].append(Text(5000, 'd'));
  reply["startTime"] = Text(nStartLength, 't');
  reply["samp_count"] = 1600;
  return JsonText(reply);
}

using RecordBoundsTest = BoundsTest;

TEST_F(RecordBoundsTest, ChannelNamesAndStartTimeAreCutToTheirFields) {
  const struct { size_t nNameLength, nStartLength; } kCases[] = {{63, 47}, {64, 48}, {300, 300}, {5000, 100000}};
  for (const auto& c : kCases) {
    SetReply("getChannelInfo", ChannelReply(3, c.nNameLength, c.nStartLength));
    GetChannelInofByFileName("F1.cfg", "G1", m_pPlug.get());
    const BOUNDS_DELIVERY& got = Delivered();
    const FR_CHANNEL_INFO& info = got.channelInfo;
    SCOPED_TRACE("name " + std::to_string(c.nNameLength) + ", start time " + std::to_string(c.nStartLength));
    ASSERT_EQ(info.aiCount, 3);
    EXPECT_TRUE(HoldsPadded(info.startTime, sizeof(info.startTime), Text(std::min<size_t>(c.nStartLength, 47), 't')));
    auto itName = got.aiNames.begin();
    for (int i = 0; i < 3; ++i, ++itName) {
      EXPECT_EQ(itName->size(), c.nNameLength) << "the list keeps the whole name";
      EXPECT_TRUE(HoldsPadded(info.ai[i].name, sizeof(info.ai[i].name), itName->substr(0, 63)));
      EXPECT_EQ(info.ai[i].max, 1.5f);
      EXPECT_EQ(info.ai[i].min, -1.5f);
    }
    EXPECT_EQ(info.sampleCount, 1600u);
    EXPECT_EQ(got.diNames.front().size(), 5000u);
  }
}

TEST_F(RecordBoundsTest, MoreThanAHundredAnalogueChannelsFillTheRecordAndTheListKeepsAll) {
  SetReply("getChannelInfo", ChannelReply(150, 10, 10));
  GetChannelInofByFileName("F1.cfg", "G1", m_pPlug.get());
  const BOUNDS_DELIVERY& got = Delivered();
  EXPECT_EQ(got.channelInfo.aiCount, 100);
  EXPECT_EQ(got.aiNames.size(), 150u);
  EXPECT_EQ(std::string(got.channelInfo.ai[99].name), "99_xxxxxxx");
}

TEST_F(RecordBoundsTest, ChannelNamesOfTheWaveformRequestAreCutTo63Bytes) {
  SetReply("getFileInfo", "{\"result\":200,\"interval\":1,\"comDataList\":[]}");
  GetFRFileDetail("F1.cfg", "G1", {Text(63, 'a'), Text(64, 'b'), Text(5000, 'c'), ""}, 0, m_pPlug.get());
  Json::Value sent = Parse(LastRequest("getFileInfo"));
  ASSERT_EQ(sent["channelList"].size(), 4u);
  EXPECT_EQ(sent["channelList"][0].asString(), Text(63, 'a'));
  EXPECT_EQ(sent["channelList"][1].asString(), Text(63, 'b'));
  EXPECT_EQ(sent["channelList"][2].asString(), Text(63, 'c'));
  EXPECT_EQ(sent["channelList"][3].asString(), "");

  // Names outside ASCII, and bytes that are no UTF-8 at all, convert to at most 63 bytes as well.
  std::string strAccents;
  for (int i = 0; i < 2500; ++i) strAccents += "\xc3\xa9";
  GetFRFileDetail("F1.cfg", "G1", {strAccents, std::string(300, '\xff'), "\xe6\x97"}, 0, m_pPlug.get());
  sent = Parse(LastRequest("getFileInfo"));
  ASSERT_EQ(sent["channelList"].size(), 3u);
  for (const Json::Value& name : sent["channelList"]) EXPECT_LE(name.asString().size(), 63u);
}

// Group code and file name have no bound of their own: they travel whole. The log line that
// names them is cut where the log's formatting buffer ends.
TEST_F(RecordBoundsTest, LongGroupCodeAndFileNameTravelWholeAndTheirLogLineIsCut) {
  const std::string strGroup = Text(100000, 'g'), strFile = Text(70000, 'f');
  SetReply("getChannelInfo", "{\"result\":500}");
  GetChannelInofByFileName(strFile.c_str(), strGroup.c_str(), m_pPlug.get());
  Json::Value sent = Parse(LastRequest("getChannelInfo"));
  EXPECT_EQ(sent["groupName"].asString(), strGroup);
  EXPECT_EQ(sent["fileName"].asString(), strFile);
  EXPECT_EQ(Delivered().nChannelCalls, 1);

  std::string strLog = LogText();
  size_t nStart = strLog.find("] : Get GetChannelInofByFileName return faild: groupName = ");
  ASSERT_NE(nStart, std::string::npos);
  size_t nEnd = strLog.find('\n', nStart);
  EXPECT_EQ(nEnd - (nStart + 4), 4339u) << "the formatted text holds 4339 characters";
  EXPECT_EQ(strLog.substr(nEnd - 5, 5), "ggggg");
}

// The group catalogue from a model database with codes and descriptions longer than their fields.
TEST_F(RecordBoundsTest, GroupCodesAndDescriptionsAreCutToTheirFields) {
  const struct { size_t nCode, nDesc; } kGroups[] = {{39, 79}, {40, 80}, {45, 100}, {5000, 100000}};
  std::vector<CModelGroup> groups;
  int nNo = 0;
  for (const auto& g : kGroups) {
    groups.push_back({++nNo, std::to_string(nNo) + Text(g.nCode - 1, 'c'), Text(g.nDesc, 'd'), 201});
  }
  std::filesystem::create_directories(m_root.Path() / "data");
  std::string strError;
  ASSERT_TRUE(WriteModelDatabase((m_root.Path() / "data" / "KXMODEL.db").string(), groups, strError)) << strError;

  m_pPlug->BuildGroupCatalogue();
  const FR_GROUP_TABLE& table = m_pPlug->m_groupTable;
  ASSERT_EQ(table.count, 4);
  for (int i = 0; i < 4; ++i) {
    const FR_GROUP& group = table.groups[i];
    SCOPED_TRACE("group " + std::to_string(i + 1));
    EXPECT_TRUE(HoldsPadded(group.code, sizeof(group.code), groups[i].m_strCode.substr(0, 39)));
    EXPECT_TRUE(HoldsPadded(group.desc, sizeof(group.desc), groups[i].m_strDesc.substr(0, 79)));
    EXPECT_EQ(group.number, i + 1);
  }
  PFN_GETFRFILEBYGROUPCODE pfnEntry = table.pfnGetFRFileByGroupCode;  // a copy: the member is packed
  EXPECT_EQ(pfnEntry, nullptr);
}

// The launch copies the first group's code into its 40-byte chGroupCode and asks for its files.
TEST_F(RecordBoundsTest, LaunchAsksForTheFirstGroupByItsCutCode) {
  std::filesystem::create_directories(m_root.Path() / "data");
  std::string strError;
  ASSERT_TRUE(WriteModelDatabase((m_root.Path() / "data" / "KXMODEL.db").string(), {{1, Text(300, 'k'), "first", 201}},
                                 strError))
      << strError;
  SetReply("getFileName_list", "{\"result\":200,\"fileName_list\":[\"a.cfg\"]}");
  WriteSettings("UILibrary=no_such_library.dll\n");
  CWnd parent(reinterpret_cast<HWND>(0x1357));
  EXPECT_EQ(m_pPlug->ShowPlugIn(&parent, 10, 20, 110, 220, 0, 0, 0), 0);  // the library is not there
  EXPECT_EQ(Parse(LastRequest("getFileName_list"))["groupName"].asString(), Text(39, 'k'));
  EXPECT_EQ(m_pPlug->m_fileNameList, std::list<std::string>{"a.cfg"});
}

// The time-out document is formed in 128 bytes: a request name past 100 characters is cut inside
// it, and the document stays whole.
TEST_F(RecordBoundsTest, TimeoutDocumentKeepsToItsBufferForLongRequestNames) {
  m_root.WriteCfg("FaultRecordSet.ini", "[General]\nPort=" + std::to_string(m_server.Port()) + "\nTimeout=0\n");
  for (size_t nName : {100u, 101u, 5000u}) {
    std::string strReply;
    SendHttpRequest(Text(nName, 'n'), "{}", strReply);
    EXPECT_EQ(strReply, "{\"result\":408,\"typeurl\":\"" + Text(100, 'n') + "\"}") << "request name of " << nName;
    EXPECT_TRUE(Parse(strReply).isObject());
  }
}

// A cut at a field's bound never leaves part of a character behind: UTF-8 texts are cut before
// the character that does not fit, bytes that are no UTF-8 stay bytes.
const struct {
  std::string strText;
  size_t nBound;
  size_t nKept;
} kUtf8Cuts[] = {
    {Text(62, 'a') + "\xc3\xa9", 63, 62},           // two bytes, one would stick out
    {Text(61, 'a') + "\xc3\xa9", 63, 63},           // fits exactly
    {Text(61, 'a') + "\xe4\xb8\xad", 63, 61},       // three bytes
    {Text(60, 'a') + "\xf0\x9f\x98\x80x", 63, 60},  // four bytes
    {Text(62, 'a') + "\xff\xfe", 63, 63},           // no UTF-8: cut at the bound
    {Text(62, 'a') + "\x80\x80", 63, 63},           // stray continuation bytes
};

// The start time is the same text less its first 16 bytes, against a bound 16 bytes smaller.
TEST_F(RecordBoundsTest, ChannelNamesAndStartTimeAreCutBeforeACharacterThatDoesNotFit) {
  for (const auto& c : kUtf8Cuts) {
    SetReply("getChannelInfo", "{\"result\":200,\"aiList\":[{\"name\":\"" + c.strText + "\"}],\"startTime\":\"" +
                                   c.strText.substr(16) + "\"}");
    GetChannelInofByFileName("F1.cfg", "G1", m_pPlug.get());
    const FR_CHANNEL_INFO& info = Delivered().channelInfo;
    EXPECT_TRUE(HoldsPadded(info.ai[0].name, sizeof(info.ai[0].name), c.strText.substr(0, c.nKept))) << c.strText;
    EXPECT_TRUE(HoldsPadded(info.startTime, sizeof(info.startTime), c.strText.substr(16, c.nKept - 16))) << c.strText;
  }
}

// The code is the text less its first 24 bytes (bound 39), the description 16 bytes more (79).
TEST_F(RecordBoundsTest, GroupCodesAndDescriptionsAreCutBeforeACharacterThatDoesNotFit) {
  std::vector<CModelGroup> groups;
  int nNo = 0;
  for (const auto& c : kUtf8Cuts) {
    groups.push_back({++nNo, c.strText.substr(24), Text(16, 'd') + c.strText, 201});
  }
  std::filesystem::create_directories(m_root.Path() / "data");
  std::string strError;
  ASSERT_TRUE(WriteModelDatabase((m_root.Path() / "data" / "KXMODEL.db").string(), groups, strError)) << strError;
  m_pPlug->BuildGroupCatalogue();
  const FR_GROUP_TABLE& table = m_pPlug->m_groupTable;
  ASSERT_EQ(table.count, nNo);
  for (int i = 0; i < nNo; ++i) {
    const FR_GROUP& group = table.groups[i];
    const auto& c = kUtf8Cuts[i];
    EXPECT_TRUE(HoldsPadded(group.code, sizeof(group.code), c.strText.substr(24, c.nKept - 24))) << i;
    EXPECT_TRUE(HoldsPadded(group.desc, sizeof(group.desc), Text(16, 'd') + c.strText.substr(0, c.nKept))) << i;
  }
}

// The waveform request's names are cut in the code page they are sent in.
TEST_F(RecordBoundsTest, ConvertedChannelNamesAreCutBeforeACharacterThatDoesNotFit) {
  const struct {
    const char* pszCodePage;
    std::string strName;
    std::string strSent;
  } kCases[] = {
      {"GBK", Text(61, 'a') + "\xe4\xb8\xad", Text(61, 'a') + "\xd6\xd0"},  // two GBK bytes fit
      {"GBK", Text(62, 'a') + "\xe4\xb8\xad", Text(62, 'a')},
      {"GBK",
       Text(40, 'a') +
           "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad",
       Text(40, 'a') + "\xd6\xd0\xd6\xd0\xd6\xd0\xd6\xd0\xd6\xd0\xd6\xd0\xd6\xd0\xd6\xd0\xd6\xd0\xd6\xd0\xd6\xd0"},
      {"UTF-8", Text(62, 'a') + "\xc3\xa9", Text(62, 'a')},
      {"UTF-8", Text(60, 'a') + "\xf0\x9f\x98\x80", Text(60, 'a')},
      {"UTF-8", Text(59, 'a') + "\xf0\x9f\x98\x80", Text(59, 'a') + "\xf0\x9f\x98\x80"},
      {"ISO-8859-1", Text(62, 'a') + "\xc3\xa9\xc3\xa9", Text(62, 'a') + "\xe9"},
  };
  SetReply("getFileInfo", "{\"result\":200,\"interval\":1,\"comDataList\":[]}");
  for (const auto& c : kCases) {
    CScopedEnv codePage("FR_ANSI_CODEPAGE", c.pszCodePage);
    GetFRFileDetail("F1.cfg", "G1", {c.strName}, 0, m_pPlug.get());
    std::string strBody = LastRequest("getFileInfo");
    std::string strExpected = "{\"channelList\":[\"" + c.strSent + "\"]";
    EXPECT_EQ(strBody.substr(0, strExpected.size()), strExpected) << c.pszCodePage << " " << c.strName.size();
  }
}

}  // namespace
