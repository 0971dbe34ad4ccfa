// The three requests on the sample data: lists, channel information and values as the reader has them.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "tests/frserver/server_fixture.h"
#include "standins/comtrade/comtrade_time.h"

namespace fs = std::filesystem;

namespace {

using ServerRequests = SampleServerTest;

const std::map<std::string, std::vector<std::string>> kSampleFiles = {
    {"FR01", {"FR01_20260314_092653_AG.cfg", "FR01_20260314_101502_BC.cfg", "FR01_20260315_034411_ABC.cff"}},
    {"FR02", {"FR02_19980607_081500_AG.cfg", "FR02_20260310_141230_BCG.cfg", "FR02_20260311_225959_CG.cfg"}},
    {"FR03", {"FR03_20260312_063015_AG.cff", "FR03_20260312_063015_SOE.cfg"}},
};

std::vector<std::string> Texts(const Json::Value& array) {
  std::vector<std::string> texts;
  for (const Json::Value& element : array) texts.push_back(element.asString());
  return texts;
}

// The value a text denotes, read as the data's own precision.
double ValueOfText(const std::string& strText, bool bFloat) {
  return bFloat ? static_cast<double>(std::strtof(strText.c_str(), nullptr)) : std::strtod(strText.c_str(), nullptr);
}

// A JSON number read as the data's own precision.
double NumberValue(const Json::Value& number, bool bFloat) {
  return bFloat ? static_cast<double>(static_cast<float>(number.asDouble())) : number.asDouble();
}

TEST_F(ServerRequests, FileListHoldsTheGroupsRecordingsInByteOrder) {
  std::ofstream(s_pFolder->Path() / "FR03" / "notes.txt") << "not a recording";
  for (const auto& [strGroup, files] : kSampleFiles) {
    const CPosted posted = s_pServer->Post("getFileName_list", FileListRequest(strGroup));
    ASSERT_EQ(posted.Result(), 200u) << posted.strBody;
    EXPECT_EQ(posted.nHttpStatus, 200);
    EXPECT_EQ(Texts(posted.root["fileName_list"]), files) << strGroup;
  }
}

TEST_F(ServerRequests, ChannelInfoMatchesTheRecording) {
  for (const auto& [strGroup, files] : kSampleFiles) {
    for (const std::string& strFile : files) {
      const CComtradeRecording rec = ReadRecording(s_pFolder->Path() / strGroup / strFile);
      const CPosted posted = s_pServer->Post("getChannelInfo", ChannelInfoRequest(strGroup, strFile));
      ASSERT_EQ(posted.Result(), 200u) << strFile << ": " << posted.strBody;
      const Json::Value& aiList = posted.root["aiList"];
      ASSERT_EQ(aiList.size(), rec.m_config.m_analogs.size()) << strFile;
      for (Json::ArrayIndex i = 0; i < aiList.size(); ++i) {
        EXPECT_EQ(aiList[i]["name"].asString(), rec.m_config.m_analogs[i].m_strName);
        const std::vector<double>& values = rec.m_analogValues[i];
        // Numbers of float data are written as floats: the plug-in reads them as floats.
        const bool bFloat = rec.m_bFloatValues;
        EXPECT_EQ(NumberValue(aiList[i]["min"], bFloat), *std::min_element(values.begin(), values.end())) << strFile;
        EXPECT_EQ(NumberValue(aiList[i]["max"], bFloat), *std::max_element(values.begin(), values.end())) << strFile;
      }
      ASSERT_EQ(posted.root["diList"].size(), rec.m_config.m_digitals.size());
      EXPECT_EQ(posted.root["diList"][0].asString(), "保护启动 Start");
      EXPECT_EQ(posted.root["startTime"].asString(), FormatIsoTime(rec.m_config.m_startTime));
      EXPECT_EQ(posted.root["samp_count"].asUInt(), rec.m_nSamples);
    }
  }
}

TEST_F(ServerRequests, FileInfoGivesEveryValueAsItsShortestTextInRequestOrder) {
  const struct {
    const char* szGroup;
    const char* szFile;
    int nInterval;  // microseconds between the first two samples
  } kCases[] = {{"FR01", "FR01_20260314_092653_AG.cfg", 250},  {"FR01", "FR01_20260314_101502_BC.cfg", 833},
                {"FR01", "FR01_20260315_034411_ABC.cff", 250}, {"FR02", "FR02_19980607_081500_AG.cfg", 1000},
                {"FR02", "FR02_20260310_141230_BCG.cfg", 200}, {"FR02", "FR02_20260311_225959_CG.cfg", 500},
                {"FR03", "FR03_20260312_063015_AG.cff", 250}};
  for (const auto& c : kCases) {
    const CComtradeRecording rec = ReadRecording(s_pFolder->Path() / c.szGroup / c.szFile);
    const std::vector<std::string> channels = {"3I0 零序电流", "UA", "IC"};
    const size_t kIndex[] = {7, 0, 6};
    const CPosted posted = s_pServer->Post("getFileInfo", FileInfoRequest(c.szGroup, c.szFile, channels, 0));
    ASSERT_EQ(posted.Result(), 200u) << c.szFile << ": " << posted.strBody.substr(0, 200);
    EXPECT_EQ(posted.root["interval"].asInt(), c.nInterval) << c.szFile;
    const Json::Value& rows = posted.root["comDataList"];
    ASSERT_EQ(rows.size(), channels.size());
    for (size_t r = 0; r < channels.size(); ++r) {
      const std::vector<double>& values = rec.m_analogValues[kIndex[r]];
      ASSERT_EQ(rows[static_cast<Json::ArrayIndex>(r)].size(), values.size()) << c.szFile;
      size_t i = 0;
      for (const Json::Value& text : rows[static_cast<Json::ArrayIndex>(r)]) {
        ASSERT_TRUE(text.isString());
        const std::string strText = text.asString();
        EXPECT_EQ(ValueOfText(strText, rec.m_bFloatValues), values[i]) << c.szFile << " row " << r << " value " << i;
        char szShortest[32];
        char* pEnd = rec.m_bFloatValues ? std::to_chars(szShortest, szShortest + 32, static_cast<float>(values[i])).ptr
                                        : std::to_chars(szShortest, szShortest + 32, values[i]).ptr;
        EXPECT_EQ(strText, std::string(szShortest, pEnd - szShortest));
        ++i;
      }
    }
  }
}

TEST_F(ServerRequests, DigitalChannelsAnswerZeroAndOne) {
  const char* szFile = "FR03_20260312_063015_SOE.cfg";
  const CComtradeRecording rec = ReadRecording(s_pFolder->Path() / "FR03" / szFile);
  const CPosted posted = s_pServer->Post("getFileInfo", FileInfoRequest("FR03", szFile, {"CB 52a A", "Trip A"}, 1));
  ASSERT_EQ(posted.Result(), 200u) << posted.strBody.substr(0, 200);
  EXPECT_EQ(posted.root["channeltype"].asInt(), 1);
  const size_t kIndex[] = {4, 1};
  for (Json::ArrayIndex r = 0; r < 2; ++r) {
    std::vector<std::string> expected;
    for (uint8_t nState : rec.m_digitalValues[kIndex[r]]) expected.push_back(nState ? "1" : "0");
    EXPECT_EQ(Texts(posted.root["comDataList"][r]), expected);
  }
}

TEST_F(ServerRequests, NoChannelsGiveNoRowsButTheInterval) {
  // The plug-in leaves "channelList" out when the user-interface library chose no channel.
  const CPosted posted = s_pServer->Post("getFileInfo", FileInfoRequest("FR01", "FR01_20260314_092653_AG.cfg", {}, 0));
  ASSERT_EQ(posted.Result(), 200u) << posted.strBody;
  EXPECT_TRUE(posted.root["comDataList"].isArray());
  EXPECT_EQ(posted.root["comDataList"].size(), 0u);
  EXPECT_EQ(posted.root["interval"].asInt(), 250);
}

TEST_F(ServerRequests, ManyConcurrentClientsEachGetTheirOwnRightAnswer) {
  std::vector<std::pair<std::string, std::string>> requests;
  for (const auto& [strGroup, files] : kSampleFiles) {
    requests.push_back({"getFileName_list", FileListRequest(strGroup)});
    for (const std::string& strFile : files) {
      requests.push_back({"getChannelInfo", ChannelInfoRequest(strGroup, strFile)});
      requests.push_back({"getFileInfo", FileInfoRequest(strGroup, strFile, {"CB 52a B", "Trip C"}, 1)});
    }
  }
  std::vector<std::string> expected;
  for (const auto& request : requests) expected.push_back(s_pServer->Post(request.first, request.second).strBody);
  constexpr int kClients = 32, kRounds = 3;
  std::vector<int> mismatches(kClients, 0);
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      for (int r = 0; r < kRounds; ++r) {
        for (size_t i = 0; i < requests.size(); ++i) {
          const size_t k = (i + c) % requests.size();  // every client in its own order
          if (s_pServer->Post(requests[k].first, requests[k].second).strBody != expected[k]) ++mismatches[c];
        }
      }
    });
  }
  for (std::thread& client : clients) client.join();
  for (int c = 0; c < kClients; ++c) EXPECT_EQ(mismatches[c], 0) << "client " << c;
}

TEST_F(ServerRequests, ARewrittenRecordingIsReadAnew) {
  const fs::path group = s_pFolder->Path() / "FR03";
  fs::copy_file(s_pFolder->Path() / "FR01" / "FR01_20260315_034411_ABC.cff", group / "changing.cff");
  const CPosted before = s_pServer->Post("getChannelInfo", ChannelInfoRequest("FR03", "changing.cff"));
  ASSERT_EQ(before.Result(), 200u);
  fs::copy_file(group / "FR03_20260312_063015_AG.cff", group / "changing.cff", fs::copy_options::overwrite_existing);
  const CPosted after = s_pServer->Post("getChannelInfo", ChannelInfoRequest("FR03", "changing.cff"));
  ASSERT_EQ(after.Result(), 200u);
  EXPECT_EQ(before.root["samp_count"].asUInt(), 1600u);
  EXPECT_EQ(after.root["samp_count"].asUInt(), 1000u);
  fs::remove(group / "changing.cff");
}

}  // namespace
