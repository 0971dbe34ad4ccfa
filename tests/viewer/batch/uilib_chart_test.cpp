// The chart files: display settings honoured, awkward rows drawn, texts safe, the time axis labelled.
#include <gtest/gtest.h>

#include <ostream>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "svg_check.h"
#include "uilib_harness.h"

namespace {

// Checks the SVG files the library draws by searching their text for exact fragments and by
// reading the coordinates of a trace back into numbers. Most tests go through DrawOne, which sets
// up one analogue channel, shows the dialog, keeps the JSON record in the fixture and tests the
// file for well-formedness. Parameterised cases cover settings, rows and time labels; single tests
// cover dense rows, names, units and digital steps. The fragments include attribute order and
// class names, so a change in how the library writes its SVG needs a change here.
size_t Count(const std::string& strText, const std::string& strWhat) {
  size_t n = 0;
  for (size_t i = strText.find(strWhat); i != std::string::npos; i = strText.find(strWhat, i + 1)) ++n;
  return n;
}

// The points of the first trace of a chart, as (x, y) pairs.
std::vector<std::pair<double, double>> TracePoints(const std::string& strSvg) {
  std::vector<std::pair<double, double>> points;
  size_t nTrace = strSvg.find("class=\"trace\"");
  if (nTrace == std::string::npos) return points;
  // Eight is the length of points=" with its quote, so nStart is the first digit of the
  // coordinates.
  size_t nStart = strSvg.find("points=\"", nTrace) + 8;
  size_t nEnd = strSvg.find('"', nStart);
  std::string strPoints = strSvg.substr(nStart, nEnd - nStart);
  const char* p = strPoints.c_str();
  while (*p != '\0') {
    char* pEnd = nullptr;
    double dX = std::strtod(p, &pEnd);
    // Text that isn't a number leaves pEnd at its start, where no comma stands, so malformed
    // points end the loop.
    if (*pEnd != ',') break;
    double dY = std::strtod(pEnd + 1, &pEnd);
    points.emplace_back(dX, dY);
    p = pEnd;
    while (*p == ' ') ++p;
  }
  return points;
}

class UiLibChart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.Loaded()) << "cannot load " << FR_UILIB_PATH;
    ui.AddGroup("G1", "Line 1", 1);
    std::strcpy(ui.answers.channelInfo.startTime, "2026-03-14 09:26:53.589793");
  }

  // Draws one analogue channel with the row and the settings given; answers its SVG text.
  std::string DrawOne(const std::string& strChannel, const std::string& strRow, int32_t nGrid = 1,
                      const char* pszBk = "7,54,80", const std::list<std::string>& colours = {"255,0,0"}) {
    ui.AddAnalogue(strChannel, 0, 0);
    ui.answers.rowByChannel[strChannel] = strRow;
    ui.Show({"a.cfg"}, colours, nGrid, pszBk);
    // Read without a Close, so the library must have written its record by the time ShowDialog
    // returns.
    record = ui.Record();
    // An empty string means there wasn't exactly one chart; callers assert on it before looking at
    // the text.
    if (record["charts"].size() != 1) return "";
    std::string strSvg = ReadFileText(record["charts"][0]["file"].asString());
    // EXPECT and not ASSERT, because a fatal GoogleTest assertion can be used only in a function
    // returning void.
    EXPECT_EQ(SvgProblem(strSvg), "") << strChannel;
    return strSvg;
  }

  CUiLibHarness ui;
  Json::Value record;
};

// What is given to ShowDialog, followed by the colours and grid that the SVG must show.
struct SettingsCase {
  const char* pszName;
  int32_t nGrid;
  const char* pszBk;
  std::list<std::string> colours;
  const char* pszBackground;  // the SVG fill of the background
  const char* pszTrace;       // the stroke of the trace, "" when only "some colour" is wanted
  bool bGridLines;
};

// The case's name, as GoogleTest prints the parameter: stable across builds, so that ctest -R can name it.
void PrintTo(const SettingsCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class UiLibChartSettings : public UiLibChart, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(UiLibChartSettings, AreHonoured) {
  const SettingsCase& c = GetParam();
  std::string strSvg = DrawOne("IA", "1,3,2,5", c.nGrid, c.pszBk, c.colours);
  ASSERT_FALSE(strSvg.empty());
  EXPECT_NE(strSvg.find("<rect x=\"0\" y=\"0\" width=\"960\" height=\"320\" fill=\"" + std::string(c.pszBackground)),
            std::string::npos);
  // Compares presence, not a number of lines, so the library may choose how many grid lines to
  // draw.
  EXPECT_EQ(Count(strSvg, "class=\"grid\"") > 0, c.bGridLines);
  if (*c.pszTrace != '\0') {
    EXPECT_NE(strSvg.find("class=\"trace\" fill=\"none\" stroke=\"" + std::string(c.pszTrace) + "\""),
              std::string::npos);
  } else {
    // With no usable colour given, the exact stroke is left open, but there must be one trace with
    // an rgb() colour.
    EXPECT_EQ(Count(strSvg, "class=\"trace\" fill=\"none\" stroke=\"rgb("), 1u);
  }
}

// A non-zero grid value such as 7 turns the grid on. Blanks around components are dropped. "navy"
// and "256,0,0" both give the background 7,54,80, so a component above 255 rejects the whole
// colour and isn't cut to 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiLibChartSettings,
    ::testing::Values(
        SettingsCase{"grid_on", 1, "10,20,30", {"200,100,50"}, "rgb(10,20,30)", "rgb(200,100,50)", true},
        SettingsCase{"grid_off", 0, "10,20,30", {"200,100,50"}, "rgb(10,20,30)", "rgb(200,100,50)", false},
        SettingsCase{"grid_any_nonzero", 7, "255,255,255", {"0,0,0"}, "rgb(255,255,255)", "rgb(0,0,0)", true},
        SettingsCase{"blanks_in_colours", 1, " 1, 2 ,3", {" 4 ,5,6 "}, "rgb(1,2,3)", "rgb(4,5,6)", true},
        SettingsCase{"background_not_a_colour", 1, "navy", {"1,1,1"}, "rgb(7,54,80)", "rgb(1,1,1)", true},
        SettingsCase{"component_above_255", 1, "256,0,0", {"1,1,1"}, "rgb(7,54,80)", "rgb(1,1,1)", true},
        SettingsCase{"no_chart_colours", 1, "7,54,80", {}, "rgb(7,54,80)", "", true},
        SettingsCase{"chart_colour_not_a_colour", 1, "7,54,80", {"red"}, "rgb(7,54,80)", "", true}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.pszName); });

// A row as the plug-in would send it and the drawing it must give. Missing values split the row
// into runs: a run of two or more samples becomes a polyline, a run of one becomes a circle.
struct RowCase {
  const char* pszName;
  const char* pszRow;
  size_t nSamples;
  size_t nMissing;
  double dMin;  // NAN when no value is numeric
  double dMax;
  size_t nTraces;             // polylines
  size_t nSamplesDrawnAlone;  // circles: a sample without neighbours
  const char* pszMessage;     // the text drawn in place of samples, or ""
};

void PrintTo(const RowCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class UiLibChartRows : public UiLibChart, public ::testing::WithParamInterface<RowCase> {};

TEST_P(UiLibChartRows, AreDrawnWithoutFailing) {
  const RowCase& c = GetParam();
  std::string strSvg = DrawOne("IA", c.pszRow);
  ASSERT_FALSE(strSvg.empty()) << record.toStyledString();
  const Json::Value& chart = record["charts"][0];
  EXPECT_EQ(chart["samples"].asUInt64(), c.nSamples);
  EXPECT_EQ(chart["missing"].asUInt64(), c.nMissing);
  // NAN compares unequal to itself, hence isnan. Without numeric values the record must leave
  // "min" out altogether.
  if (std::isnan(c.dMin)) {
    EXPECT_FALSE(chart.isMember("min"));
  } else {
    EXPECT_DOUBLE_EQ(chart["min"].asDouble(), c.dMin);
    EXPECT_DOUBLE_EQ(chart["max"].asDouble(), c.dMax);
  }
  EXPECT_EQ(Count(strSvg, "class=\"trace\""), c.nTraces);
  EXPECT_EQ(Count(strSvg, "class=\"sample\""), c.nSamplesDrawnAlone);
  if (*c.pszMessage != '\0') {
    EXPECT_NE(strSvg.find(c.pszMessage), std::string::npos);
  }
}

// For "1,2,,3,4,nan,inf,-1e3" there are eight fields, of which the empty one, nan and inf are
// missing. That leaves the runs 1,2 and 3,4 as two traces and -1000 alone as one circle, with a
// range of -1000 to 4. In huge_values the span from -1e308 to 1.7e308 is 2.7e308, more than a
// double can hold, so scaling by a plain difference would give infinity.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiLibChartRows,
    ::testing::Values(RowCase{"empty_row", "", 0, 0, NAN, NAN, 0, 0, ">no samples<"},
                      RowCase{"all_non_numeric", "x,y", 2, 2, NAN, NAN, 0, 0, ">no numeric samples<"},
                      RowCase{"single_sample", "5", 1, 0, 5, 5, 0, 1, ""},
                      RowCase{"constant", "2,2,2,2", 4, 0, 2, 2, 1, 0, ""},
                      RowCase{"gap_between_single_samples", "1,x,3", 3, 1, 1, 3, 0, 2, ""},
                      RowCase{"empty_values_and_non_finite", "1,2,,3,4,nan,inf,-1e3", 8, 3, -1000, 4, 2, 1, ""},
                      RowCase{"blanks_and_signs", " +1.5 , -2.5e1 ", 2, 0, -25, 1.5, 1, 0, ""},
                      RowCase{"huge_values", "-1e308,1e308,1.7e308", 3, 0, -1e308, 1.7e308, 1, 0, ""}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.pszName); });

TEST_F(UiLibChart, ADenseRowIsDrawnAsAnEnvelopeOfBoundedSize) {
  std::string strRow;
  for (int i = 0; i < 100000; ++i) {
    if (i > 0) strRow += ',';
    // The values repeat 0 to 49, except for one 900 in the middle; thinning the row by taking
    // samples at regular steps could lose it.
    strRow += i == 54321 ? "900" : std::to_string(i % 50);
  }
  std::string strSvg = DrawOne("IA", strRow);
  ASSERT_FALSE(strSvg.empty());
  // At four bytes or more for a point and its separator, 100000 points would take at least 400000
  // bytes, so this fails if each sample is drawn.
  EXPECT_LT(strSvg.size(), 200000u);
  EXPECT_DOUBLE_EQ(record["charts"][0]["max"].asDouble(), 900);
  // The one spike survives the envelope: the trace climbs far above the band of the other values.
  std::vector<std::pair<double, double>> points = TracePoints(strSvg);
  ASSERT_FALSE(points.empty());
  double dTop = points[0].second;
  // SVG y grows downwards, so the smallest y is the highest point of the trace.
  for (const auto& pt : points) dTop = std::min(dTop, pt.second);
  EXPECT_LT(dTop, 100.0);
  // Allows fewer than four points for each of the 960 units of chart width, whatever the row's
  // length.
  EXPECT_LT(points.size(), 4 * 960u);
}

struct AxisCase {
  const char* pszName;
  const char* pszUnitEnv;  // FRUI_INTERVAL_UNIT, "" for the default
  int32_t nInterval;
  const char* pszLabel;
};

void PrintTo(const AxisCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class UiLibChartTimeAxis : public UiLibChart, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(UiLibChartTimeAxis, FollowsTheIntervalAndStartTime) {
  const AxisCase& c = GetParam();
  // The default case leaves the variable unset, as the harness constructor did, which isn't the
  // same as setting it to an empty text.
  if (*c.pszUnitEnv != '\0') setenv("FRUI_INTERVAL_UNIT", c.pszUnitEnv, 1);
  ui.answers.nInterval = c.nInterval;
  std::string strSvg = DrawOne("IA", "0,1,2,3,4,5,6,7,8,9,10");
  EXPECT_NE(strSvg.find(c.pszLabel), std::string::npos) << strSvg;
}

// Eleven samples span ten intervals: 10 x 1000 µs is 10 ms, 10 x 200 ms is 2 s, and 10 x 50 ns is
// 0.5 µs, which gives the units in the labels. An interval of zero or below can't give a time, so
// the axis counts samples, while the start time stays in the label.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiLibChartTimeAxis,
    ::testing::Values(AxisCase{"microseconds_by_default", "", 1000, ">time in ms from 2026-03-14 09:26:53.589793<"},
                      AxisCase{"seconds_for_long_spans", "ms", 200, ">time in s from 2026-03-14"},
                      AxisCase{"nanoseconds", "ns", 50, ">time in µs from"},
                      AxisCase{"unknown_interval", "", 0, ">sample number (interval unknown) from"},
                      AxisCase{"negative_interval", "", -5, ">sample number (interval unknown)"}),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.pszName); });

TEST_F(UiLibChart, TicksOfTheTimeAxisCoverTheRecording) {
  ui.answers.nInterval = 1000;
  std::string strSvg = DrawOne("IA", "0,1,2,3,4,5,6,7,8,9,10");
  EXPECT_NE(strSvg.find(">0<"), std::string::npos);
  // The last sample is at 10 x 1000 µs, so the axis must carry a tick at 10 ms as well as at 0.
  EXPECT_NE(strSvg.find(">10<"), std::string::npos);
}

TEST_F(UiLibChart, MarkupAndBytesThatAreNotUtf8InANameGiveAWellFormedFile) {
  // The 0xff must come out as "?". The 0x01 isn't in the text searched for below, but DrawOne's
  // well-formedness check would report it if it reached the file as it is.
  std::string strSvg = DrawOne("I<a>&\"b\"\xff\x01", "1,2");
  ASSERT_FALSE(strSvg.empty());
  EXPECT_NE(strSvg.find("I&lt;a&gt;&amp;&quot;b&quot;?"), std::string::npos);
  // In the file name each run of unsuitable characters becomes one underscore and the run at the
  // end is dropped, after a two-digit chart number.
  EXPECT_EQ(record["charts"][0]["file"].asString(), ui.Folder() + "/charts/01_I_a_b.svg");
}

TEST_F(UiLibChart, AUtf8NameStaysReadable) {
  std::string strSvg = DrawOne("U\xc3\x84-L1", "1,2");
  EXPECT_NE(strSvg.find(">U\xc3\x84-L1<"), std::string::npos);
}

TEST_F(UiLibChart, UnitsComeFromTheTableOrTheNameAndAreNeverGuessed) {
  // Title and axis text for each way to a unit: IA and UA from the table, P from the brackets in
  // its own name, which the title doesn't repeat. IB is in neither, so its axis says only "value"
  // although the name suggests a current.
  struct {
    const char* pszName;
    const char* pszTitle;
    const char* pszAxis;
  } cases[] = {{"IA", ">IA / A<", ">A<"},
               {"UA", ">UA / kV<", ">kV<"},
               {"P (MW)", ">P (MW)<", ">MW<"},
               {"IB", ">IB<", ">value<"},
               {"3I0 \xe9\x9b\xb6", ">3I0 \xe9\x9b\xb6 / A<", ">A<"}};
  for (const auto& c : cases) {
    // A new harness for each case, since each needs a channel list of its own. It must be built
    // before the setenv below, because its constructor unsets FRUI_UNITS.
    CUiLibHarness other;
    // Blanks around a name or unit don't count, blanks inside a name do, and the entry without "="
    // must not disturb the others.
    setenv("FRUI_UNITS", "IA=A, UA = kV,3I0 \xe9\x9b\xb6=A,bad", 1);
    other.AddGroup("G1", "", 1);
    other.AddAnalogue(c.pszName, 0, 1);
    other.answers.rowByChannel[c.pszName] = "1,2";
    other.Show({"a.cfg"}, {}, 1, "7,54,80");
    std::string strSvg = ReadFileText(other.Record()["charts"][0]["file"].asString());
    EXPECT_NE(strSvg.find(c.pszTitle), std::string::npos) << c.pszName;
    EXPECT_NE(strSvg.find(c.pszAxis), std::string::npos) << c.pszName;
  }
}

TEST_F(UiLibChart, DigitalChannelsAreStepsOnAZeroOneAxis) {
  // DrawOne isn't used because it adds an analogue channel; here the only channel is digital and
  // is chosen by name.
  ui.answers.diNames = {"TRIP"};
  ui.answers.rowByChannel["TRIP"] = "0,0,1,1,0";
  setenv("FRUI_CHANNELS", "TRIP", 1);
  ui.Show({"a.cfg"}, {}, 1, "7,54,80");
  record = ui.Record();
  ASSERT_EQ(record["charts"].size(), 1u);
  std::string strSvg = ReadFileText(record["charts"][0]["file"].asString());
  EXPECT_EQ(SvgProblem(strSvg), "");
  EXPECT_NE(strSvg.find(">state<"), std::string::npos);
  EXPECT_EQ(Count(strSvg, "class=\"trace\""), 1u);
  // Five samples as steps: every sample after the first adds a point at the previous level.
  std::vector<std::pair<double, double>> points = TracePoints(strSvg);
  // One point for the first sample and two for each of the other four: 1 + 4 x 2 = 9. Sample 2
  // owns points 3 and 4, the first at the old level 0 and the second at the new level 1, both at
  // the same x.
  ASSERT_EQ(points.size(), 9u);
  EXPECT_EQ(points[3].first, points[4].first);    // the rise from 0 to 1 is vertical
  EXPECT_EQ(points[3].second, points[2].second);  // ... and starts at the old level
}

}  // namespace
