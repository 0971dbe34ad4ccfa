// The whole browse through the real programs: what reaches the user-interface library, and the log.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>

#include "e2e_fixture.h"
#include "support/postgres_cluster.h"
#include "svg_check.h"

namespace {

// Drives whole browses through the server and host programs and checks the JSON record, the host's
// printed output and the log. EndToEndBrowse starts the server and writes the settings before each
// of its tests; a test then runs the host with environment variables or typed answers that choose
// group, file and channels. The expected values come mostly from ExpectedGroups and RecordingsOf
// instead of fixed lists. ExpectChartsComplete is the shared check of the drawn charts. Single
// tests vary one part: a signal during the browse, a second launch, a PostgreSQL catalogue or
// another code page.
bool HasNonAscii(const std::string& str) {
  return std::any_of(str.begin(), str.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
}

// Every chart of the record exists, is well-formed and holds one sample per recorded sample.
void ExpectChartsComplete(const Json::Value& record) {
  uint64_t nSamples = record["channels"]["sampleCount"].asUInt64();
  for (const Json::Value& chart : record["charts"]) {
    std::string strFile = chart["file"].asString();
    SCOPED_TRACE(chart["channel"].asString());
    // A failed ASSERT leaves only this helper, with the remaining charts unchecked; the calling
    // test goes on after it.
    ASSERT_TRUE(std::filesystem::exists(strFile)) << strFile;
    EXPECT_EQ(SvgProblem(ReadFileText(strFile)), "");
    EXPECT_EQ(chart["samples"].asUInt64(), nSamples);
    // Samples of channel type 1 have to stay between 0 and 1. Type 0, which the default browse
    // reports for its analogue waveform, has no fixed range.
    if (chart["channelType"].asInt() == 1) {
      EXPECT_GE(chart["min"].asDouble(), 0.0);
      EXPECT_LE(chart["max"].asDouble(), 1.0);
    }
  }
}

size_t SvgFilesIn(const std::string& strFolder) {
  size_t nCount = 0;
  std::error_code ec;
  // The comparison adds 1 for each match. With the error code a folder that does not exist gives
  // an empty range and a count of 0 instead of an exception. Subfolders are not entered, which the
  // count after two rounds relies on.
  for (const auto& entry : std::filesystem::directory_iterator(strFolder, ec))
    nCount += entry.path().extension() == ".svg";
  return nCount;
}

class EndToEndBrowse : public CEndToEnd {
 protected:
  void SetUp() override {
    CEndToEnd::SetUp();
    // The settings below carry the port, so the server has to be up first. A fatal failure in
    // SetUp makes GoogleTest skip the test body, and no browse runs without a server.
    ASSERT_TRUE(StartServer()) << "frserver reported no port";
    WriteSettings(m_nPort, "GridLineVisible=0\nBKColor=1,2,3\n");
  }
};

TEST_F(EndToEndBrowse, TheDefaultBrowseDeliversGroupsFilesChannelsAndCharts) {
  // The rectangle is given as left, top, right and bottom, while the record holds a size: 810 - 10
  // gives the width 800 and 620 - 20 the height 600.
  HostRun run = RunHost({}, {"--rect", "10,20,810,620", "--hwnd", "0x2468"});
  ASSERT_EQ(run.nExitCode, 0) << run.strOutput;
  const Json::Value& record = run.record;
  ASSERT_TRUE(record.isObject()) << run.strOutput;

  const Json::Value& dialog = record["dialog"];
  EXPECT_EQ(dialog["hwnd"].asUInt64(), 0x2468u);
  EXPECT_EQ(dialog["x"].asInt(), 10);
  EXPECT_EQ(dialog["y"].asInt(), 20);
  EXPECT_EQ(dialog["width"].asInt(), 800);
  EXPECT_EQ(dialog["height"].asInt(), 600);
  EXPECT_TRUE(dialog["entryPoints"].asBool());
  // This value and the background colour come from the settings that SetUp wrote, so they show
  // that the settings reached the dialog.
  EXPECT_EQ(dialog["gridLineVisible"].asInt(), 0);
  EXPECT_EQ(dialog["bkColor"].asString(), "1,2,3");
  EXPECT_EQ(Texts(dialog["chartColors"]), (std::vector<std::string>{"255,0,0", "0,0,255"}));

  std::vector<ModelGroup> groups = ExpectedGroups();
  ASSERT_FALSE(groups.empty());
  ASSERT_EQ(dialog["groups"].size(), groups.size());
  for (Json::ArrayIndex i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(dialog["groups"][i]["code"].asString(), groups[i].strCode);
    EXPECT_EQ(dialog["groups"][i]["desc"].asString(), groups[i].strDesc);
    EXPECT_EQ(dialog["groups"][i]["number"].asInt(), groups[i].nNumber);
  }
  // The names are sorted before the comparison, which leaves their order in the dialog open. The
  // default file, checked below, is the first one as the dialog lists it.
  EXPECT_EQ(Sorted(Texts(dialog["fileNames"])), RecordingsOf(groups[0].strCode));

  EXPECT_EQ(record["group"].asString(), groups[0].strCode);
  EXPECT_EQ(record["file"].asString(), dialog["fileNames"][0].asString());
  const Json::Value& channels = record["channels"];
  EXPECT_TRUE(channels["answered"].asBool());
  EXPECT_FALSE(channels["aiNames"].empty());
  EXPECT_FALSE(channels["startTime"].asString().empty());
  EXPECT_GT(channels["sampleCount"].asUInt64(), 0u);
  ASSERT_EQ(channels["ai"].size(), channels["aiNames"].size());

  ASSERT_EQ(record["waveforms"].size(), 1u);
  const Json::Value& wave = record["waveforms"][0];
  EXPECT_EQ(wave["channelType"].asInt(), 0);
  EXPECT_TRUE(wave["answered"].asBool());
  EXPECT_GT(wave["interval"].asInt(), 0);
  EXPECT_EQ(wave["rows"].asUInt64(), wave["requested"].size());
  // The default asks for at most four analogue channels: ten names give four requests, three names
  // give three.
  EXPECT_EQ(wave["requested"].size(), std::min<Json::ArrayIndex>(4, channels["aiNames"].size()));
  ASSERT_EQ(record["charts"].size(), wave["requested"].size());
  ExpectChartsComplete(record);
  // The charts take the dialog's colours in order, red and then blue. The second check needs the
  // first recording to have at least two analogue channels.
  EXPECT_EQ(record["charts"][0]["colour"].asString(), "255,0,0");
  EXPECT_EQ(record["charts"][1]["colour"].asString(), "0,0,255");
  std::string strSvg = ReadFileText(record["charts"][0]["file"].asString());
  EXPECT_NE(strSvg.find("fill=\"rgb(1,2,3)\""), std::string::npos);
  EXPECT_EQ(strSvg.find("class=\"grid\""), std::string::npos) << "GridLineVisible=0";

  // The first group's file names arrive with the dialog itself, so browsing that group asks for no
  // file list. Channels and charts are each asked for once.
  EXPECT_EQ(record["callbacks"]["UpdateFRFileList"].asInt(), 0);
  EXPECT_EQ(record["callbacks"]["UpdateChannel"].asInt(), 1);
  EXPECT_EQ(record["callbacks"]["UpdateChart"].asInt(), 1);
  EXPECT_EQ(record["callbacks"]["foreignWindow"].asInt(), 0);
  EXPECT_TRUE(record["closed"].asBool());
  EXPECT_EQ(record["closedHwnd"].asUInt64(), 0x2468u);
  EXPECT_TRUE(record["notes"].empty()) << record["notes"].toStyledString();

  EXPECT_NE(run.strOutput.find("recorder groups (" + std::to_string(groups.size()) + "):"), std::string::npos);
  EXPECT_NE(run.strLog.find(" : Loading UI library: faultRecorduid.dll\n"), std::string::npos) << run.strLog;
  EXPECT_NE(run.strLog.find(" : GetFRFileDetail SendReq Begin ****\n"), std::string::npos);
  EXPECT_NE(run.strLog.find(" : GetFRFileDetail SendReq End\n"), std::string::npos);
  EXPECT_EQ(run.strLog.find("faild"), std::string::npos) << run.strLog;
}

TEST_F(EndToEndBrowse, AnotherGroupIsAskedForAndEveryChannelArrivesNonAsciiNamesIncluded) {
  std::vector<ModelGroup> groups = ExpectedGroups();
  ASSERT_GE(groups.size(), 2u);
  HostRun run = RunHost(
      {{"FRUI_GROUP", groups[1].strCode}, {"FRUI_ANALOGUE_COUNT", "64"}, {"FRUI_DIGITAL_COUNT", "64"}});
  ASSERT_EQ(run.nExitCode, 0) << run.strOutput;
  const Json::Value& record = run.record;
  EXPECT_TRUE(record["filesQueried"].asBool());
  // The dialog brought the files of the first group only, so choosing the second takes one query
  // for its list.
  EXPECT_EQ(record["callbacks"]["UpdateFRFileList"].asInt(), 1);
  EXPECT_EQ(Sorted(Texts(record["files"])), RecordingsOf(groups[1].strCode));

  std::vector<std::string> all = Texts(record["channels"]["aiNames"]);
  std::vector<std::string> digital = Texts(record["channels"]["diNames"]);
  // The charts are expected in this order, the analogue names first and the digital ones behind
  // them. The two counts of 64 above must not be lower than the number of channels of either kind,
  // or names would be left without a chart.
  all.insert(all.end(), digital.begin(), digital.end());
  ASSERT_EQ(record["charts"].size(), all.size()) << record["notes"].toStyledString();
  for (Json::ArrayIndex i = 0; i < all.size(); ++i) EXPECT_EQ(record["charts"][i]["channel"].asString(), all[i]);
  ExpectChartsComplete(record);
  // Were all names plain ASCII, the test would pass without showing that other characters survive
  // the way.
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), HasNonAscii)) << "the sample data name channels outside ASCII";
}

// Every recording of every group, whatever its format, makes it through the whole chain.
TEST_F(EndToEndBrowse, EveryRecordingOfEveryGroupIsBrowsed) {
  for (const ModelGroup& group : ExpectedGroups()) {
    for (const std::string& strFile : RecordingsOf(group.strCode)) {
      SCOPED_TRACE(group.strCode + "/" + strFile);
      HostRun run = RunHost({{"FRUI_GROUP", group.strCode},
                             {"FRUI_FILE", strFile},
                             {"FRUI_ANALOGUE_COUNT", "64"},
                             {"FRUI_DIGITAL_COUNT", "64"}});
      // A host that fails ends the whole test here, so the recordings after it are not tried. The
      // trace above names the group and file in the message.
      ASSERT_EQ(run.nExitCode, 0) << run.strOutput;
      EXPECT_EQ(run.record["file"].asString(), strFile);
      EXPECT_TRUE(run.record["channels"]["answered"].asBool());
      for (const Json::Value& wave : run.record["waveforms"]) {
        EXPECT_TRUE(wave["answered"].asBool());
        // Each requested channel must come back as one row, whichever kind of channel the waveform
        // holds.
        EXPECT_EQ(wave["rows"].asUInt64(), wave["requested"].size());
      }
      // One chart is expected for every analogue and digital name, so a channel that was dropped
      // on the way shows up in the count.
      EXPECT_EQ(run.record["charts"].size(),
                run.record["channels"]["aiNames"].size() + run.record["channels"]["diNames"].size());
      ExpectChartsComplete(run.record);
    }
  }
}

TEST_F(EndToEndBrowse, TheInteractiveModeFollowsTheOperatorsAnswers) {
  std::vector<ModelGroup> groups = ExpectedGroups();
  ASSERT_GE(groups.size(), 2u);
  // Second group, its second file, the first analogue and the first digital channel; then a
  // second round with the defaults (Enter), and no third.
  HostRun run = RunHost({{"FRUI_INTERACTIVE", "1"}}, {}, "2\n2\na1,d1\ny\n\n\n\nn\n");
  ASSERT_EQ(run.nExitCode, 0) << run.strOutput;
  // The prompt shows the number of groups as its upper limit, so it is built from the expected
  // groups.
  EXPECT_NE(run.strOutput.find("group [1-" + std::to_string(groups.size()) + ", Enter for 1, q to stop]: "),
            std::string::npos);
  EXPECT_NE(run.strOutput.find("file [1-"), std::string::npos);
  EXPECT_NE(run.strOutput.find("browse another file? [y/N]: "), std::string::npos);
  // The record holds the last round: the first group's first file with the default channels.
  EXPECT_EQ(run.record["group"].asString(), groups[0].strCode);
  // The counts run on over both rounds, while group and charts describe the last one. Choosing the
  // second group takes one file query, and going back to the first takes none.
  EXPECT_EQ(run.record["callbacks"]["UpdateFRFileList"].asInt(), 1);
  EXPECT_EQ(run.record["callbacks"]["UpdateChannel"].asInt(), 2);
  EXPECT_EQ(run.record["callbacks"]["UpdateChart"].asInt(), 3);  // analogue and digital, then analogue
  EXPECT_EQ(run.record["chartFolder"].asString(), m_strRoot + "/charts/round2");
  // The second round draws into its own subfolder, which SvgFilesIn does not enter here. The two
  // files counted are the charts of a1 and d1.
  EXPECT_EQ(SvgFilesIn(m_strRoot + "/charts"), 2u) << "the first round's two charts stay";
  EXPECT_EQ(SvgFilesIn(m_strRoot + "/charts/round2"), run.record["charts"].size());
}

// frhost --stay holds SIGTERM pending while the plug-in browses: the browse ends at its next step
// rather than querying and drawing on, and the host then ends.
TEST_F(EndToEndBrowse, SigtermDuringABrowseUnderStayEndsItAtItsNextStep) {
  std::vector<ModelGroup> groups = ExpectedGroups();
  ASSERT_FALSE(groups.empty());
  CChildProcess host;
  // The host runs beside the test instead of through RunHost, because the signal has to arrive
  // between two of its questions.
  ASSERT_TRUE(host.StartTalking({FR_E2E_FRHOST, "--library", FR_E2E_PLUGIN, "--stay"},
                                {{"KXROOT", m_strRoot},
                                 {"FR_ANSI_CODEPAGE", "UTF-8"},
                                 {"FRUI_LIVE", ""},
                                 {"FRUI_OUT", m_strRoot + "/charts"},
                                 {"FRUI_RECORD", m_strRoot + "/record.json"},
                                 {"FRUI_INTERACTIVE", "1"}},
                                true));
  std::string strOutput, strLine;
  while (strOutput.find("Recorder groups:") == std::string::npos && host.ReadLine(strLine)) strOutput += strLine + "\n";
  // Takes one line for each group after the heading and no more. The prompt that follows ends
  // without a line feed, and another ReadLine would wait on it for ever.
  for (size_t i = 0; i < groups.size() && host.ReadLine(strLine); ++i) strOutput += strLine + "\n";
  // The host waits for the choice of group: the signal is pending from now on.
  ASSERT_TRUE(host.Signal(SIGTERM));
  for (const char* pszAnswer : {"1", "1", "a1,d1"}) {
    // The host may stop asking before all three answers are given; the loop then ends, and the
    // rest of its output is read below.
    if (!host.Ask(pszAnswer, strLine)) break;
    strOutput += strLine + "\n";
  }
  host.CloseInput();  // a chooser that asked on would read the end of its input
  strOutput += host.ReadAll();
  // Exit code 0 shows that the host ended by itself. Killed by the signal, it would give 128 + 15
  // = 143.
  EXPECT_EQ(host.Wait(), 0) << strOutput;
  EXPECT_NE(strOutput.find("note: the host is stopping: no more queries or charts"), std::string::npos) << strOutput;
  EXPECT_EQ(strOutput.find("browse another file?"), std::string::npos) << strOutput;
  EXPECT_NE(strOutput.find("frhost: SIGTERM received"), std::string::npos) << strOutput;
  // The last answer asks for two channels, yet no chart may be drawn once the signal is pending. A
  // chart folder that was never made counts as 0 too.
  EXPECT_EQ(SvgFilesIn(m_strRoot + "/charts"), 0u);
}

TEST_F(EndToEndBrowse, ARepeatedLaunchOpensTheDialogAgainAndClosesItOnce) {
  HostRun run = RunHost({}, {"--launches", "2"});
  ASSERT_EQ(run.nExitCode, 0) << run.strOutput;
  EXPECT_NE(run.strOutput.find("launch 2"), std::string::npos);
  size_t nLoads = 0;
  // Each search starts one character behind the last hit. Two launches must give two load lines,
  // one for each time the dialog opens.
  for (size_t i = run.strLog.find("Loading UI library"); i != std::string::npos;
       i = run.strLog.find("Loading UI library", i + 1)) {
    ++nLoads;
  }
  EXPECT_EQ(nLoads, 2u);
  EXPECT_TRUE(run.record["closed"].asBool());
  EXPECT_EQ(run.record["callbacks"]["UpdateChart"].asInt(), 1) << "the record counts the last dialog";
  ExpectChartsComplete(run.record);
}

// The same browse with the catalogue served by a PostgreSQL server and no model database file.
TEST_F(EndToEndBrowse, TheCatalogueServedByPostgreSqlGivesTheSameBrowse) {
  CPostgresCluster cluster;
  ASSERT_EQ(cluster.Error(), "");
  // Fetched before the server is filled and the database file removed, so these groups cannot come
  // from the catalogue under test.
  std::vector<ModelGroup> groups = ExpectedGroups();
  ASSERT_FALSE(groups.empty());
  CTempFolder scratch("fre2e-pg-");
  std::string strOutput;
  // The generator gets the scratch folder for its data, so the files below m_strRoot stay as they
  // are. It fills the database over the administrator's connection, while the host later uses the
  // reader's.
  ASSERT_EQ(RunToEnd({FR_E2E_SAMPLEGEN, "--data", scratch.Path().string(), "--postgresql",
                      cluster.AdminConnection("kxmodel")},
                     {}, strOutput),
            0)
      << strOutput;
  // With this file gone, the groups shown in the dialog can come only from the server.
  std::filesystem::remove(m_strRoot + "/data/KXMODEL.db");
  const std::string strPassFile = (scratch.Path() / "pgpass").string();
  // The PostgreSQL client library takes the password from the file that PGPASSFILE names. The loop
  // at the end of the test demands that it show up neither in the log nor in the printed output.
  ASSERT_TRUE(cluster.WritePassFile(strPassFile, cluster.ReaderPassword()));
  ASSERT_TRUE(WriteFileText(m_strRoot + "/cfg/ModelDatabase.ini",
                            "[KXMODEL]\nBackend=postgresql\nConnection=" + cluster.ReaderConnection("kxmodel") + "\n"));

  HostRun run = RunHost({{"PGPASSFILE", strPassFile}});
  ASSERT_EQ(run.nExitCode, 0) << run.strOutput;
  const Json::Value& dialog = run.record["dialog"];
  ASSERT_EQ(dialog["groups"].size(), groups.size()) << run.strLog;
  for (Json::ArrayIndex i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(dialog["groups"][i]["code"].asString(), groups[i].strCode);
    EXPECT_EQ(dialog["groups"][i]["desc"].asString(), groups[i].strDesc);
    EXPECT_EQ(dialog["groups"][i]["number"].asInt(), groups[i].nNumber);
  }
  EXPECT_EQ(Sorted(Texts(dialog["fileNames"])), RecordingsOf(groups[0].strCode));
  EXPECT_EQ(run.record["charts"].size(), run.record["waveforms"][0]["requested"].size());
  ExpectChartsComplete(run.record);
  // The failing run below finds its database message by this word, so the good run must not print
  // it.
  EXPECT_EQ(run.strOutput.find("KX_DBOption"), std::string::npos) << run.strOutput;

  // A server that is gone: the host's diagnostic output says why in one line, the plug-in's log nothing.
  ASSERT_TRUE(cluster.Stop());
  HostRun down = RunHost({{"PGPASSFILE", strPassFile}});
  // Losing the database is not an error of the host: it still ends with 0 and opens the dialog
  // with an empty list of groups.
  ASSERT_EQ(down.nExitCode, 0) << down.strOutput;
  EXPECT_TRUE(down.record["dialog"]["groups"].empty());
  std::vector<std::string> said;
  std::istringstream output(down.strOutput);
  // The output is split into lines to prove that the message comes once and is not repeated for
  // each query.
  for (std::string strLine; std::getline(output, strLine);) {
    if (strLine.find("KX_DBOption") != std::string::npos) said.push_back(strLine);
  }
  ASSERT_EQ(said.size(), 1u) << down.strOutput;
  // rfind from position 0 can match only at the very start, so this tests how the line begins and
  // leaves the reason behind it open.
  EXPECT_EQ(said[0].rfind("KX_DBOption: model database KXMODEL on PostgreSQL: cannot connect", 0), 0u) << said[0];
  // Both runs are searched, since an error message is as likely a place for the password as normal
  // output.
  for (const HostRun* pRun : {&run, &down}) {
    EXPECT_EQ(pRun->strLog.find("KXMODEL"), std::string::npos) << pRun->strLog;
    EXPECT_EQ(pRun->strLog.find("Model database"), std::string::npos) << pRun->strLog;
    EXPECT_EQ(pRun->strLog.find(cluster.ReaderPassword()), std::string::npos);
    EXPECT_EQ(pRun->strOutput.find(cluster.ReaderPassword()), std::string::npos);
  }
}

// Derives from CEndToEnd directly, because the SetUp of EndToEndBrowse would already have started
// a server without the encoding option.
class EndToEndCodePage : public CEndToEnd {};

// The plug-in converts channel names to its ANSI code page; a server told that code page finds them.
TEST_F(EndToEndCodePage, ChannelNamesSurviveAnAnsiCodePageOtherThanUtf8) {
  ASSERT_TRUE(StartServer({"--request-encoding", "GBK"}));
  // The port is known only after the server has started, so the settings come second here as well.
  WriteSettings(m_nPort);
  HostRun run = RunHost({{"FR_ANSI_CODEPAGE", "GBK"}, {"FRUI_ANALOGUE_COUNT", "64"}, {"FRUI_DIGITAL_COUNT", "64"}});
  ASSERT_EQ(run.nExitCode, 0) << run.strOutput;
  std::vector<std::string> drawn;
  for (const Json::Value& chart : run.record["charts"]) drawn.push_back(chart["channel"].asString());
  // GBK and UTF-8 encode ASCII alike, so without a name outside ASCII this test would prove
  // nothing about the conversion.
  EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), HasNonAscii));
  for (const Json::Value& wave : run.record["waveforms"]) EXPECT_TRUE(wave["answered"].asBool());
  ExpectChartsComplete(run.record);
}

}  // namespace
