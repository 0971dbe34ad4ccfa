// Display settings as ShowDialog receives them: keys, defaults, cuts, the chart bound and KXROOT.
#include "tests/launch/launch_fixture.h"

namespace frtest {
namespace {

namespace fs = std::filesystem;

// These tests write a settings file or change KXROOT, launch, and check the grid flag, background
// and chart colours in the call that the library recorded. LaunchAndShown joins the two halves and
// reuses the object between launches, so values can carry over from one launch to the next. Two
// situations must be kept apart: when KXROOT is set but the file is missing, every key falls back
// to its default, whereas without KXROOT nothing is read and the object keeps what it had.
typedef std::list<std::string> Colours;

class LaunchSettingsTest : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    m_ui = AddUiLibrary("faultRecorduid.dll");
  }
  // The last ShowDialog call of the library, after one more launch of the object.
  TESTUI_CALL LaunchAndShown() {
    // An ASSERT cannot be used in a function that returns a value, so a failed launch is noted
    // here and the missing call is handled below.
    EXPECT_EQ(1, Launch());
    auto record = CUiRecord::IfLoaded(m_ui);
    if (!record || record->Calls().empty()) {
      ADD_FAILURE() << "no ShowDialog";
      return TESTUI_CALL();
    }
    // Returned by value, because the local record ends with this function.
    return record->Calls().back();
  }
  fs::path m_ui;
};

// Takes the place of a chart key that is missing within the range of ChartNum.
const std::string kGrey = "192,192,192";

struct SettingsCase {
  const char* pszName;
  // Lines for the [General] section; strRest follows them and brings its own section headers.
  std::string strGeneral;
  std::string strRest;
  int32_t nGrid;
  std::string strBKColor;
  Colours colours;
};

// The cut rows hold 27 bytes, seven numbers of three digits and six commas; the first 23 are
// exactly six numbers and five commas. With ChartNum=3 and only Chart2 present, the list is grey,
// 9,9,9, grey: the number gives the length and the order, not the lines of the file.
const SettingsCase kSettingsCases[] = {
    {"no display keys", "", "", 1, "7,54,80", {}},
    {"grid off", "GridLineVisible=0\n", "", 0, "7,54,80", {}},
    {"grid passed as read", "GridLineVisible=-7\n", "", -7, "7,54,80", {}},
    {"background", "BKColor=1,2,3\n", "", 1, "1,2,3", {}},
    {"background cut to 23 bytes", "BKColor=255,255,255,255,255,255,255\n", "", 1, "255,255,255,255,255,255", {}},
    {"charts in number order",
     "",
     "[ChartColor]\nChartNum=2\nChart2=2,2,2\nChart1=1,1,1\n",
     1,
     "7,54,80",
     {"1,1,1", "2,2,2"}},
    {"missing chart keys take grey",
     "",
     "[ChartColor]\nChartNum=3\nChart2=9,9,9\n",
     1,
     "7,54,80",
     {kGrey, "9,9,9", kGrey}},
    {"chart colour cut to 23 bytes",
     "",
     "[ChartColor]\nChartNum=1\nChart1=100,100,100,100,100,100,100\n",
     1,
     "7,54,80",
     {"100,100,100,100,100,100"}},
    {"negative ChartNum", "", "[ChartColor]\nChartNum=-4\nChart1=1,1,1\n", 1, "7,54,80", {}},
    {"chart keys under General are not read", "ChartNum=2\nChart1=1,1,1\n", "", 1, "7,54,80", {}},
    {"names without regard to case", "", "[chartcolor]\nchartnum=1\nCHART1=5,5,5\n", 1, "7,54,80", {"5,5,5"}},
};

TEST_F(LaunchSettingsTest, SettingsCases) {
  for (const SettingsCase& test : kSettingsCases) {
    SCOPED_TRACE(test.pszName);
    WriteSettings(test.strGeneral, test.strRest);
    // The cases share one object, so a row that expects defaults also proves that the values of
    // the row before are gone.
    TESTUI_CALL call = LaunchAndShown();
    EXPECT_EQ(test.nGrid, call.nGridLineVisible);
    EXPECT_EQ(test.strBKColor, call.strBKColor);
    EXPECT_EQ(test.colours, call.lstChartColors);
  }
}

TEST_F(LaunchSettingsTest, ChartNumIsCappedAt1024) {
  // Chart1024 is the last key that may be read. Chart1025 exists too, so a bound one too high
  // would change both the size and the last colour.
  WriteSettings("", "[ChartColor]\nChartNum=5000\nChart1024=1,0,24\nChart1025=1,0,25\n");
  Colours colours = LaunchAndShown().lstChartColors;
  ASSERT_EQ(1024u, colours.size());
  EXPECT_EQ("1,0,24", colours.back());
  EXPECT_EQ(kGrey, colours.front());
}

TEST_F(LaunchSettingsTest, NoSettingsFileGivesTheDefaults) {
  // The first launch moves all three settings away from their defaults, so the second can only
  // show defaults if it sets them anew.
  WriteSettings("GridLineVisible=0\nBKColor=1,2,3\n", "[ChartColor]\nChartNum=1\n");
  LaunchAndShown();
  fs::remove(m_root.Path() / "cfg" / "FaultRecordSet.ini");
  TESTUI_CALL call = LaunchAndShown();
  EXPECT_EQ(1, call.nGridLineVisible);
  EXPECT_EQ("7,54,80", call.strBKColor);
  EXPECT_TRUE(call.lstChartColors.empty());
}

TEST_F(LaunchSettingsTest, WithoutKxrootAtTheFirstLaunchTheStartingValuesGo) {
  // Nothing is read in this launch, so the values checked are those the object was created with.
  CScopedEnv unset("KXROOT", std::nullopt);
  TESTUI_CALL call = LaunchAndShown();
  EXPECT_EQ(1, call.nGridLineVisible);
  EXPECT_EQ("7,54,80", call.strBKColor);
  EXPECT_TRUE(call.lstChartColors.empty());
}

TEST_F(LaunchSettingsTest, WithoutKxrootOnALaterLaunchTheEarlierSettingsStay) {
  WriteSettings("GridLineVisible=0\nBKColor=1,2,3\n", "[ChartColor]\nChartNum=1\nChart1=4,4,4\n");
  LaunchAndShown();
  // An unset and an empty KXROOT must act alike: neither may reset the settings of the first
  // launch.
  for (std::optional<std::string> root : {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(root ? "empty KXROOT" : "no KXROOT");
    CScopedEnv unset("KXROOT", root);
    TESTUI_CALL call = LaunchAndShown();
    EXPECT_EQ(0, call.nGridLineVisible);
    EXPECT_EQ("1,2,3", call.strBKColor);
    EXPECT_EQ(Colours{"4,4,4"}, call.lstChartColors);
  }
}

TEST_F(LaunchSettingsTest, ChartListIsEmptiedByEveryReading) {
  WriteSettings("", "[ChartColor]\nChartNum=2\n");
  EXPECT_EQ(2u, LaunchAndShown().lstChartColors.size());
  // A negative number adds no colour, so the two grey entries of the first launch would remain if
  // the list were not cleared first.
  WriteSettings("", "[ChartColor]\nChartNum=-1\n");
  EXPECT_TRUE(LaunchAndShown().lstChartColors.empty());
}

// A root so long that the settings path does not fit 255 bytes: a cut path would name the file
// "<root>/cfg/Fault..." below it, which must not be read; every key takes its default.
TEST_F(LaunchSettingsTest, SettingsPathThatDoesNotFitIsNotCut) {
  const std::string strTail = "/cfg/FaultRecordSet.ini";
  std::string strRoot = m_root.Path().string() + "/";
  // Pads the root to 245 bytes; the 10 bytes of "/cfg/Fault" then end exactly at 255. The
  // temporary root with its slash must itself be no longer than 245 bytes, or the unsigned count
  // wraps.
  strRoot += std::string(255 - strRoot.size() - 10, 'r');
  std::string strCutPath = (strRoot + strTail).substr(0, 255);
  ASSERT_EQ(strRoot + "/cfg/Fault", strCutPath);
  // The decoy lies where a cut path would point, so reading it would turn the background into
  // 6,6,6.
  WriteFileText(strCutPath, "[General]\nBKColor=6,6,6\n");
  CreatePlugIn();
  CScopedEnv longRoot("KXROOT", strRoot);
  TESTUI_CALL call = LaunchAndShown();
  EXPECT_EQ("7,54,80", call.strBKColor);
}

}  // namespace
}  // namespace frtest
