// Recordings as real recorders write them, served over HTTP: the hand-written files of
// tests/comtrade/data/untidy in one group, each answer checked against values worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/frserver/server_fixture.h"
#include "standins/comtrade/text_codec.h"

namespace fs = std::filesystem;

namespace {

struct CAnalogWant {
  std::string strName;
  double dMin, dMax;
  std::vector<std::string> values;  // "" where the sample is missing
};

struct CDigitalWant {
  std::string strName;
  std::vector<std::string> values;
};

struct CRecordingWant {
  const char* szFile;
  std::vector<CAnalogWant> analogs;
  std::vector<CDigitalWant> digitals;
  int nInterval;
  const char* szStart;
};

const char kStart[] = "2026-02-01 03:04:05.000000";
// Most fixtures hold VA = 0.5·x + 1 over the stored values 2, 4, -6 and Trip 0, 1, 1.
const CAnalogWant kVa = {"VA", -2, 3, {"2", "3", "-2"}};
const CDigitalWant kTrip = {"Trip", {"0", "1", "1"}};

const CRecordingWant kReadable[] = {
    // With a sampling rate the stamps are not needed: negative, out of order, unreadable, zero.
    {"stamps_negative_with_rate.cfg", {kVa}, {kTrip}, 1000, kStart},
    {"stamps_unreadable_with_rate.cfg", {kVa}, {kTrip}, 1000, kStart},
    {"stamps_zero_with_rate.cfg", {kVa}, {kTrip}, 1000, kStart},
    // Rate 0: the stamps carry the time, (-400 - -500) x 2.5 microseconds.
    {"stamps_only_negative.cfg", {kVa}, {kTrip}, 250, kStart},
    // A stamp past the first two that cannot be read changes no answer.
    {"stamps_only_unreadable_late.cfg", {kVa}, {kTrip}, 250, kStart},
    // Lines without min/max, factors or P/S flag, digital lines without state, extra fields.
    {"short_channel_lines.cfg",
     {{"IA", -1, 3, {"3", "-1"}}, {"IB", -20, 20, {"20", "-20"}}},
     {{"Trip", {"1", "0"}}, {"CB", {"0", "1"}}, {"Alarm", {"1", "0"}}},
     1000,
     kStart},
    // Factor "half": VA has no value to show; VB (a = 2) is unaffected.
    {"unreadable_factor.cfg", {{"VA", 0, 0, {"", ""}}, {"VB", 6, 10, {"6", "10"}}}, {}, 1000, kStart},
    // A row that ends early, and fields that are not numbers: missing there only.
    {"short_rows.cfg",
     {{"VA", 2, 3, {"2", "3", ""}}, {"VB", 6, 10, {"6", "", "10"}}},
     {{"Trip", {"1", "", ""}}},
     1000,
     kStart},
    {"loose_markers.cff", {{"VA", -2, 3, {"3", "-2"}}}, {{"Trip", {"1", "0"}}}, 1000, kStart},
    // Ten samples announced, two whole rows and part of a third present.
    {"short_data.cfg", {{"VA", -2, 3, {"3", "-2"}}}, {{"Trip", {"1", "0"}}}, 1000, kStart},
    // Each revision's marker, and the others' markers taken as values.
    {"missing_1991_ascii.cfg", {{"VA", -1, 50000.5, {"", "50000.5", "-1"}}}, {}, 1000, kStart},
    // 999999, 1991's marker, is missing where it lies outside VA's -32767..32767, a value in VB's -2000000..2000000.
    {"missing_1999_ascii.cfg",
     {{"VA", -1, -1, {"", "", "-1"}}, {"VB", -1, 500000.5, {"", "500000.5", "-1"}}},
     {},
     1000,
     kStart},
    // 99999 outside VA's range -32767..32767 is missing, inside VB's -200000..200000 a value.
    {"missing_2013_ascii.cfg",
     {{"VA", -1, -1, {"", "", "-1"}}, {"VB", -1, 50000.5, {"50000.5", "-1", ""}}},
     {},
     1000,
     kStart},
    {"missing_1991_binary.cfg", {{"VA", -16383, 3, {"-16383", "3"}}}, {}, 1000, kStart},
    {"missing_1999_binary.cfg", {{"VA", 3, 3, {"", "3"}}}, {}, 1000, kStart},
    {"missing_2013_binary32.cfg", {{"VA", -1073741822.5, -1073741822.5, {"", "-1073741822.5"}}}, {}, 1000, kStart},
    // Not a number, 1.5, infinity.
    {"missing_2013_float32.cfg", {{"VA", 1.75, 1.75, {"", "1.75", ""}}}, {}, 1000, kStart},
    // One group, texts in UTF-8 and in the server's encoding (GBK); bytes neither decodes.
    {"names_utf8.cfg", {{"零序 U0", 2, 3, {"2", "3"}}}, {{"保护启动", {"0", "1"}}}, 1000, kStart},
    {"names_gbk.cfg", {{"零序 U0", 2, 3, {"2", "3"}}}, {{"保护启动", {"0", "1"}}}, 1000, kStart},
    {"names_undecodable.cfg", {{"I\\xFF", 2, 3, {"2", "3"}}, {"I\\xFE", 6, 10, {"6", "10"}}}, {}, 1000, kStart},
    // GBK whose bytes look like UTF-8 to a lax decoder (F6 AA B1 A3, F4 90 B1 A3, F5 A5 B1 A3).
    {"names_gbk_like_utf8.cfg",
     {{"霆保 Ia", 2, 3, {"2", "3"}}, {"魫保 Ib", 3, 5, {"3", "5"}}},
     {{"酯保", {"0", "1"}}},
     1000,
     kStart},
    {"blank_markers.cff", {{"VA", -2, 3, {"3", "-2"}}}, {{"Trip", {"1", "0"}}}, 1000, kStart},
    // Five rows where three are announced: the three are served.
    {"long_data.cfg", {kVa}, {kTrip}, 1000, kStart},
    {"no_trigger_line.cfg", {kVa}, {kTrip}, 1000, kStart},
    {"start_nanoseconds.cfg", {{"VA", 2, 3, {"2", "3"}}}, {{"Trip", {"0", "1"}}}, 1000, "2026-03-12 06:30:15.123456"},
    {"Mixed_Case.cfg", {kVa}, {kTrip}, 1000, kStart},
    {"both_forms.cff", {kVa}, {kTrip}, 1000, kStart},
};

struct CUnreadableWant {
  const char* szFile;
  const char* szMessage;
};

const CUnreadableWant kUnreadable[] = {
    {"bad_count.cfg", "bad_count.cfg, configuration line 2: channel count \"xA\" is unreadable"},
    {"bad_count_single.cff", "bad_count_single.cff, configuration line 3: channel count \"xA\" is unreadable"},
    {"no_data.cfg", "no data file no_data.dat beside no_data.cfg"},
};

std::vector<std::string> Texts(const Json::Value& array) {
  std::vector<std::string> texts;
  for (const Json::Value& element : array) texts.push_back(element.asString());
  return texts;
}

class ServerUntidy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_pData = new CTempFolder();
    const fs::path group = s_pData->Path() / "U";
    fs::create_directory(group);
    for (const auto& entry : fs::directory_iterator(FR_UNTIDY_DATA))
      fs::copy_file(entry.path(), group / entry.path().filename());
    fs::create_symlink("short_data.cfg", group / "zz_link_to_short_data.cfg");
    CServerSettings settings;
    settings.m_strFileEncoding = "GBK";
    s_pServer = new CRunningServer(s_pData->Path(), settings);
  }
  static void TearDownTestSuite() {
    delete s_pServer;
    delete s_pData;
  }
  static std::string FileInfo(const std::string& strFile, const std::vector<std::string>& names, int nType) {
    return FileInfoRequest("U", strFile, names, nType);
  }
  static CTempFolder* s_pData;
  static CRunningServer* s_pServer;
};

CTempFolder* ServerUntidy::s_pData = nullptr;
CRunningServer* ServerUntidy::s_pServer = nullptr;

TEST_F(ServerUntidy, EveryReadableRecordingGivesTheValuesOfTheStandard) {
  for (const CRecordingWant& want : kReadable) {
    SCOPED_TRACE(want.szFile);
    const CPosted info = s_pServer->Post("getChannelInfo", ChannelInfoRequest("U", want.szFile));
    ASSERT_EQ(info.Result(), 200u) << info.strBody;
    EXPECT_TRUE(IsValidUtf8(info.strBody)) << info.strBody;  // a strict client reads every reply
    const Json::Value& aiList = info.root["aiList"];
    ASSERT_EQ(aiList.size(), want.analogs.size()) << info.strBody;
    std::vector<std::string> analogNames, digitalNames;
    for (Json::ArrayIndex i = 0; i < aiList.size(); ++i) {
      EXPECT_EQ(aiList[i]["name"].asString(), want.analogs[i].strName);
      EXPECT_EQ(aiList[i]["min"].asDouble(), want.analogs[i].dMin) << want.analogs[i].strName;
      EXPECT_EQ(aiList[i]["max"].asDouble(), want.analogs[i].dMax) << want.analogs[i].strName;
      analogNames.push_back(want.analogs[i].strName);
    }
    for (const CDigitalWant& digital : want.digitals) digitalNames.push_back(digital.strName);
    EXPECT_EQ(Texts(info.root["diList"]), digitalNames);
    EXPECT_EQ(info.root["startTime"].asString(), want.szStart);
    const size_t nSamples = want.analogs.empty() ? want.digitals[0].values.size() : want.analogs[0].values.size();
    EXPECT_EQ(info.root["samp_count"].asUInt64(), nSamples);

    const CPosted analog = s_pServer->Post("getFileInfo", FileInfo(want.szFile, analogNames, 0));
    ASSERT_EQ(analog.Result(), 200u) << analog.strBody;
    EXPECT_EQ(analog.root["interval"].asInt(), want.nInterval);
    for (size_t i = 0; i < want.analogs.size(); ++i) {
      EXPECT_EQ(Texts(analog.root["comDataList"][Json::ArrayIndex(i)]), want.analogs[i].values)
          << want.analogs[i].strName;
    }
    if (want.digitals.empty()) continue;
    const CPosted digital = s_pServer->Post("getFileInfo", FileInfo(want.szFile, digitalNames, 1));
    ASSERT_EQ(digital.Result(), 200u) << digital.strBody;
    for (size_t i = 0; i < want.digitals.size(); ++i) {
      EXPECT_EQ(Texts(digital.root["comDataList"][Json::ArrayIndex(i)]), want.digitals[i].values)
          << want.digitals[i].strName;
    }
  }
}

TEST_F(ServerUntidy, AnUnreadableRecordingNamesTheFileTheLineAndTheFault) {
  for (const CUnreadableWant& want : kUnreadable) {
    SCOPED_TRACE(want.szFile);
    for (const std::string& strBody : {ChannelInfoRequest("U", want.szFile), FileInfo(want.szFile, {"VA"}, 0)}) {
      const CPosted posted =
          s_pServer->Post(strBody.find("channelList") == std::string::npos ? "getChannelInfo" : "getFileInfo", strBody);
      EXPECT_EQ(posted.nHttpStatus, 500);
      EXPECT_EQ(posted.Result(), 500u);
      EXPECT_NE(posted.root["message"].asString().find(want.szMessage), std::string::npos) << posted.strBody;
    }
  }
}

TEST_F(ServerUntidy, AStampThatCannotGiveTheIntervalFailsOnlyTheValues) {
  const CPosted info = s_pServer->Post("getChannelInfo", ChannelInfoRequest("U", "stamps_only_unreadable.cfg"));
  ASSERT_EQ(info.Result(), 200u) << info.strBody;
  EXPECT_EQ(info.root["samp_count"].asInt(), 3);
  const CPosted values = s_pServer->Post("getFileInfo", FileInfo("stamps_only_unreadable.cfg", {"VA"}, 0));
  EXPECT_EQ(values.nHttpStatus, 500);
  EXPECT_EQ(values.root["message"].asString(),
            "the recording's sample times are unreadable: stamps_only_unreadable.dat, data row 2: time stamp \"1x\" is "
            "unreadable");
}

TEST_F(ServerUntidy, TheFileListNamesEachRecordingOnce) {
  // both_forms.cfg is the recording of both_forms.cff; the link is short_data.cfg once more.
  std::vector<std::string> expected = {"Mixed_Case.cfg", "bad_count.cfg", "bad_count_single.cff", "blank_markers.cff",
                                       "both_forms.cff"};
  for (const char* szName : {"long_data.cfg",
                             "loose_markers.cff",
                             "missing_1991_ascii.cfg",
                             "missing_1991_binary.cfg",
                             "missing_1999_ascii.cfg",
                             "missing_1999_binary.cfg",
                             "missing_2013_ascii.cfg",
                             "missing_2013_binary32.cfg",
                             "missing_2013_float32.cfg",
                             "names_gbk.cfg",
                             "names_gbk_like_utf8.cfg",
                             "names_undecodable.cfg",
                             "names_utf8.cfg",
                             "no_data.cfg",
                             "no_trigger_line.cfg",
                             "short_channel_lines.cfg",
                             "short_data.cfg",
                             "short_rows.cfg",
                             "stamps_negative_with_rate.cfg",
                             "stamps_only_negative.cfg",
                             "stamps_only_unreadable.cfg",
                             "stamps_only_unreadable_late.cfg",
                             "stamps_unreadable_with_rate.cfg",
                             "stamps_zero_with_rate.cfg",
                             "start_nanoseconds.cfg",
                             "unreadable_factor.cfg"}) {
    expected.push_back(szName);
  }
  const CPosted posted = s_pServer->Post("getFileName_list", FileListRequest("U"));
  ASSERT_EQ(posted.Result(), 200u) << posted.strBody;
  EXPECT_EQ(Texts(posted.root["fileName_list"]), expected);
}

}  // namespace
