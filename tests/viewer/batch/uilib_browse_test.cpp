// The browse that ShowDialog runs, seen from the plug-in's side: which queries come, what is recorded.
#include <gtest/gtest.h>

#include <ostream>
#include <stdlib.h>

#include <filesystem>

#include "uilib_harness.h"

namespace {

class UiLibBrowse : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.Loaded()) << "cannot load " << FR_UILIB_PATH;
    ui.AddGroup("G1", "Line 1 recorder", 1);
    ui.AddGroup("G2", "Transformer recorder", 2);
    ui.AddGroup("G3", "Spare recorder", 3);
    // G1 needs no list because its files are given to ShowDialog; G3 is left without files for the
    // group_without_files case.
    ui.answers.filesByGroup["G2"] = {"t1.cfg", "t2.cff"};
    // Five analogue channels, one more than the default choice takes, so the limit of four shows.
    for (const char* pszName : {"IA", "IB", "IC", "UA", "UB"}) {
      ui.AddAnalogue(pszName, -10, 10);
      ui.answers.rowByChannel[pszName] = "1,2,3";
    }
    ui.answers.diNames = {"TRIP", "CB_OPEN"};
    ui.answers.rowByChannel["TRIP"] = "0,0,1";
    ui.answers.rowByChannel["CB_OPEN"] = "0,1,1";
    std::strcpy(ui.answers.channelInfo.startTime, "2026-03-14 09:26:53.589793");
    ui.answers.channelInfo.sampleCount = 3;
  }

  // Two files and two colours are given. Close comes before the record is read, since tests expect
  // its "closed" entry to be true.
  void ShowAndClose() {
    ui.Show({"a.cfg", "b.cfg"}, {"255,0,0", "0,255,0"}, 1, "7,54,80");
    ui.Close();
  }

  CUiLibHarness ui;
};

TEST_F(UiLibBrowse, DefaultsTakeFirstGroupFirstFileAndFirstFourAnalogueChannels) {
  ShowAndClose();
  EXPECT_TRUE(ui.calls.fileListGroups.empty()) << "the first group's files come with ShowDialog";
  ASSERT_EQ(ui.calls.channelFiles, std::vector<std::string>{"a.cfg"});
  ASSERT_EQ(ui.calls.details.size(), 1u);
  EXPECT_EQ(ui.calls.details[0].strFile, "a.cfg");
  EXPECT_EQ(ui.calls.details[0].strGroup, "G1");
  EXPECT_EQ(ui.calls.details[0].nChannelType, 0);
  EXPECT_EQ(ui.calls.details[0].channels, (std::vector<std::string>{"IA", "IB", "IC", "UA"}));

  Json::Value record = ui.Record();
  ASSERT_TRUE(record.isObject());
  EXPECT_EQ(record["dialog"]["x"].asInt(), 10);
  EXPECT_EQ(record["dialog"]["width"].asInt(), 800);
  EXPECT_EQ(record["dialog"]["groups"].size(), 3u);
  EXPECT_EQ(record["dialog"]["groups"][1]["desc"].asString(), "Transformer recorder");
  EXPECT_TRUE(record["dialog"]["entryPoints"].asBool());
  EXPECT_EQ(record["channels"]["startTime"].asString(), "2026-03-14 09:26:53.589793");
  EXPECT_EQ(record["charts"].size(), 4u);
  EXPECT_TRUE(record["closed"].asBool());
  // The harness's own window handle, which is also the default handle in its callbacks; hence no
  // foreign window below.
  EXPECT_EQ(record["closedHwnd"].asUInt64(), 0x1001u);
  EXPECT_EQ(record["callbacks"]["UpdateChannel"].asInt(), 1);
  EXPECT_EQ(record["callbacks"]["UpdateChart"].asInt(), 1);
  EXPECT_EQ(record["callbacks"]["foreignWindow"].asInt(), 0);
  for (const Json::Value& chart : record["charts"]) {
    EXPECT_TRUE(std::filesystem::exists(chart["file"].asString())) << chart["file"].asString();
  }
}

TEST_F(UiLibBrowse, ChartColoursCycleWhenThereAreMoreCharts) {
  ShowAndClose();
  Json::Value charts = ui.Record()["charts"];
  ASSERT_EQ(charts.size(), 4u);
  // Two colours for four charts: the third chart starts the list again.
  const char* expected[] = {"255,0,0", "0,255,0", "255,0,0", "0,255,0"};
  for (Json::ArrayIndex i = 0; i < 4; ++i) EXPECT_EQ(charts[i]["colour"].asString(), expected[i]) << i;
}

TEST_F(UiLibBrowse, AnotherGroupIsAskedForItsFiles) {
  // Set after the harness was built, as its constructor unsets these names, and before the dialog
  // is shown.
  setenv("FRUI_GROUP", "G2", 1);
  setenv("FRUI_FILE", "t2.cff", 1);
  ShowAndClose();
  EXPECT_EQ(ui.calls.fileListGroups, std::vector<std::string>{"G2"});
  EXPECT_EQ(ui.calls.channelFiles, std::vector<std::string>{"t2.cff"});
  Json::Value record = ui.Record();
  EXPECT_EQ(record["group"].asString(), "G2");
  EXPECT_TRUE(record["filesQueried"].asBool());
  EXPECT_EQ(record["files"].size(), 2u);
}

TEST_F(UiLibBrowse, NamedChannelsAreSortedByTypeAndUnknownOnesReported) {
  // The blank before TRIP must be ignored. A detail query carries one channel type, so the three
  // known names need two queries: UB and IA as type 0, in the order named, then TRIP as type 1.
  setenv("FRUI_CHANNELS", "UB, TRIP,NOPE,IA", 1);
  ShowAndClose();
  ASSERT_EQ(ui.calls.details.size(), 2u);
  EXPECT_EQ(ui.calls.details[0].channels, (std::vector<std::string>{"UB", "IA"}));
  EXPECT_EQ(ui.calls.details[0].nChannelType, 0);
  EXPECT_EQ(ui.calls.details[1].channels, std::vector<std::string>{"TRIP"});
  EXPECT_EQ(ui.calls.details[1].nChannelType, 1);
  Json::Value record = ui.Record();
  EXPECT_EQ(record["unknownChannels"][0].asString(), "NOPE");
  EXPECT_EQ(record["charts"].size(), 3u);
  // The analogue query comes first and yields two charts, so the digital one is at index 2.
  EXPECT_EQ(record["charts"][2]["channelType"].asInt(), 1);
}

// Each way the browse stops early: what was still asked, and that a note says why.
struct StopCase {
  const char* pszName;
  const char* pszEnvName;
  const char* pszEnvValue;
  size_t nChannelQueries;
  size_t nDetailQueries;
};

// The case's name, as GoogleTest prints the parameter: stable across builds, so that ctest -R can name it.
void PrintTo(const StopCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class UiLibBrowseStops : public UiLibBrowse, public ::testing::WithParamInterface<StopCase> {};

TEST_P(UiLibBrowseStops, StopsWithANote) {
  const StopCase& c = GetParam();
  setenv(c.pszEnvName, c.pszEnvValue, 1);
  if (std::string(c.pszName) == "no_channel_answer") ui.answers.bAnswerChannels = false;
  if (std::string(c.pszName) == "no_chart_answer") ui.answers.bAnswerCharts = false;
  ShowAndClose();
  EXPECT_EQ(ui.calls.channelFiles.size(), c.nChannelQueries);
  EXPECT_EQ(ui.calls.details.size(), c.nDetailQueries);
  Json::Value record = ui.Record();
  EXPECT_GE(record["notes"].size(), 1u) << record.toStyledString();
  EXPECT_TRUE(record["closed"].asBool());
}

// The counts show how far each case gets: an unknown group or file stops before the channel query
// (0, 0), a missing channel answer after it (1, 0), a missing chart answer after the detail query
// (1, 1). A count of "many" gives a note but still lets the detail query go out.
INSTANTIATE_TEST_SUITE_P(Cases, UiLibBrowseStops,
                         ::testing::Values(StopCase{"unknown_group", "FRUI_GROUP", "G9", 0, 0},
                                           StopCase{"unknown_file", "FRUI_FILE", "zz.cfg", 0, 0},
                                           StopCase{"group_without_files", "FRUI_GROUP", "G3", 0, 0},
                                           StopCase{"no_channel_answer", "FRUI_ANALOGUE_COUNT", "2", 1, 0},
                                           StopCase{"no_chart_answer", "FRUI_ANALOGUE_COUNT", "2", 1, 1},
                                           StopCase{"nothing_chosen", "FRUI_CHANNELS", "NOPE", 1, 0},
                                           StopCase{"bad_count", "FRUI_ANALOGUE_COUNT", "many", 1, 1}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                           return std::string(info.param.pszName);
                         });

TEST_F(UiLibBrowse, NoGroupsMeansNoQueries) {
  // SetUp has already added three groups; a count of zero hides them.
  ui.table.count = 0;
  ShowAndClose();
  EXPECT_TRUE(ui.calls.channelFiles.empty());
  EXPECT_GE(ui.Record()["notes"].size(), 1u);
}

TEST_F(UiLibBrowse, ACountBeyondTheTableIsCappedAndEmptyFieldsStayEmpty) {
  // Only three entries are filled and the table starts zeroed, so the last of the 64 recorded
  // groups must have an empty code.
  ui.table.count = 1000;
  ShowAndClose();
  Json::Value groups = ui.Record()["dialog"]["groups"];
  EXPECT_EQ(groups.size(), 64u);
  EXPECT_EQ(groups[63]["code"].asString(), "");
}

TEST_F(UiLibBrowse, FewerRowsThanChannelsArePairedByPositionWithANote) {
  // IA, IB, IC and UA are still asked for, but IB has no row: three rows come back for four names,
  // and three charts are expected.
  ui.answers.rowByChannel.erase("IB");
  ShowAndClose();
  Json::Value record = ui.Record();
  EXPECT_EQ(record["waveforms"][0]["rows"].asInt(), 3);
  EXPECT_EQ(record["charts"].size(), 3u);
  EXPECT_GE(record["notes"].size(), 1u);
}

TEST_F(UiLibBrowse, CallbacksForAnotherWindowAreCounted) {
  // Differs from the 0x1001 given to ShowDialog. The expected 2 is one UpdateChannel and one
  // UpdateChart, so the foreign handle must not stop the browse after the first.
  ui.answers.hCallbackWnd = reinterpret_cast<HWND>(0x2002);
  ShowAndClose();
  EXPECT_EQ(ui.Record()["callbacks"]["foreignWindow"].asInt(), 2);
}

TEST_F(UiLibBrowse, NullArgumentsGiveAnEmptyDialogWithoutACrash) {
  ui.ShowWithNullPointers();
  Json::Value record = ui.Record();
  EXPECT_EQ(record["dialog"]["bkColor"].asString(), "");
  EXPECT_EQ(record["dialog"]["groups"].size(), 0u);
  EXPECT_TRUE(ui.calls.channelFiles.empty());
}

}  // namespace
