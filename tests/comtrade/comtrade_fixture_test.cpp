// Hand-written COMTRADE files of each revision, read from disk as a recorder left them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/temp_root.h"
#include "standins/comtrade/comtrade_reader.h"
#include "standins/comtrade/comtrade_time.h"
#include "standins/comtrade/comtrade_timing.h"

namespace {

// Reads recordings from the folder FR_COMTRADE_DATA and checks the parsed configuration, samples
// and timing against values written out by hand. Fixture turns a bare name into a path and Load
// passes it to LoadComtradeFile, so the search for the data file beside the configuration is
// exercised too. The last two tests turn to that search itself: one asks for a recording that is
// absent, the other fills temporary folders and calls FindDataFile directly.
std::string Fixture(const char* szName) { return std::string(FR_COMTRADE_DATA) + "/" + szName; }

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// load the test therefore goes on with whatever the recording holds, which is why the tests assert
// sizes before they index.
CComtradeRecording Load(const char* szName) {
  CComtradeRecording recording;
  std::string strError;
  EXPECT_TRUE(LoadComtradeFile(Fixture(szName), "UTF-8", recording, strError)) << szName << ": " << strError;
  return recording;
}

TEST(ComtradeFixture, Rev1991AsciiShortLinesAndAmericanDate) {
  const CComtradeRecording rec = Load("rev1991_ascii.cfg");
  const CComtradeConfig& cfg = rec.m_config;
  EXPECT_EQ(cfg.m_revision, ComtradeRevision::Rev1991);
  EXPECT_EQ(cfg.m_strDevice, "REC7");
  ASSERT_EQ(cfg.m_analogs.size(), 2u);
  ASSERT_EQ(cfg.m_digitals.size(), 1u);
  EXPECT_EQ(cfg.m_digitals[0].m_strName, "CB open");
  EXPECT_EQ(FormatIsoTime(cfg.m_startTime), "1998-06-07 08:15:00.250000");
  ASSERT_EQ(rec.m_nSamples, 4u);  // the 0x1A padding is no row
  EXPECT_EQ(rec.m_analogValues[0], (std::vector<double>{10, 20, -30, 40}));
  EXPECT_EQ(rec.m_analogValues[1], (std::vector<double>{19, 21, 23, 25}));
  EXPECT_EQ(rec.m_digitalValues[0], (std::vector<uint8_t>{0, 1, 1, 0}));
  // 1000000 / 960 is 1041.67, so the result is rounded to the nearest microsecond, not cut.
  EXPECT_EQ(FirstIntervalMicroseconds(rec), 1042);  // 960 Hz, rounded to whole microseconds
}

TEST(ComtradeFixture, Rev1999BinaryWithUpperCaseDataFileAndMissingValue) {
  const CComtradeRecording rec = Load("rev1999_binary.cfg");
  const CComtradeConfig& cfg = rec.m_config;
  EXPECT_EQ(cfg.m_revision, ComtradeRevision::Rev1999);
  EXPECT_EQ(cfg.m_format, ComtradeFormat::Binary);
  EXPECT_EQ(cfg.m_strDevice, "dev-99");
  EXPECT_EQ(cfg.m_analogs[0].m_dPrimary, 110000);
  EXPECT_EQ(cfg.m_analogs[0].m_chPS, 'P');
  ASSERT_EQ(rec.m_nSamples, 3u);  // the odd trailing byte is no row
  EXPECT_EQ(rec.m_analogValues[0][0], 6.0);
  EXPECT_TRUE(std::isnan(rec.m_analogValues[0][1]));  // 0x8000
  EXPECT_EQ(rec.m_analogValues[0][2], -9.0);
  EXPECT_EQ(rec.m_digitalValues[0], (std::vector<uint8_t>{1, 0, 1}));
  EXPECT_EQ(FormatIsoTime(cfg.m_startTime), "2026-03-14 09:26:53.000001");
}

TEST(ComtradeFixture, Rev2013SingleFileWithNanosecondStampsAndBlankMissingValue) {
  const CComtradeRecording rec = Load("rev2013_ascii.cff");
  const CComtradeConfig& cfg = rec.m_config;
  EXPECT_EQ(cfg.m_revision, ComtradeRevision::Rev2013);
  ASSERT_EQ(cfg.m_analogs.size(), 1u);
  EXPECT_EQ(cfg.m_analogs[0].m_strName, "3I0 零序电流");
  EXPECT_EQ(cfg.m_digitals[0].m_strName, "保护启动");
  EXPECT_EQ(cfg.m_strTimeCode, "+8h00");
  // The fraction keeps its nine digits; only the formatted text is shortened, and 123456789
  // becomes .123456 there, not .123457.
  EXPECT_EQ(cfg.m_startTime.m_nFraction, 123456789);
  EXPECT_EQ(FormatIsoTime(cfg.m_startTime), "2026-03-12 06:30:15.123456");  // cut to microseconds
  ASSERT_EQ(rec.m_nSamples, 3u);
  EXPECT_EQ(rec.m_analogValues[0][0], 1.0);
  EXPECT_TRUE(std::isnan(rec.m_analogValues[0][1]));
  EXPECT_EQ(rec.m_analogValues[0][2], -2.0);
  // Stamps in nanoseconds (nine fraction digits) times the multiplier 1000: 250 microseconds.
  EXPECT_EQ(FirstIntervalMicroseconds(rec), 250);
  // The sample index counts from 0 and times run from the first sample: two intervals of 250.
  EXPECT_DOUBLE_EQ(SampleTimeMicroseconds(rec, 2), 500.0);
}

TEST(ComtradeFixture, MissingDataFileIsReportedByName) {
  CComtradeRecording rec;
  std::string strError;
  EXPECT_FALSE(LoadComtradeFile(Fixture("absent.cfg"), "UTF-8", rec, strError));
  // The message holds bare file names without the folder, and the data file's name is made from
  // that of the configuration.
  EXPECT_EQ(strError, "no data file absent.dat beside absent.cfg");
}

// An exact match in the letter case of the .cfg name wins: r.cfg prefers r.dat, R.CFG prefers
// R.DAT. The fit is not a count of differing letters: for r.cfg, R.Dat is nearer to r.dat than
// R.DAT is, yet both count as equal, and "A" sorts before "a". The table needs a file system that
// tells letter cases apart.
TEST(ComtradeFixture, TheDataFileIsFoundInAnyLetterCaseTheClosestFirst) {
  const struct {
    const char* szCfg;
    std::vector<const char*> others;
    const char* szExpected;  // "" for none
  } kCases[] = {
      {"r.cfg", {"r.DAT"}, "r.DAT"},
      {"r.cfg", {"R.dat"}, "R.dat"},
      {"r.cfg", {"r.DAT", "r.dat", "R.dat"}, "r.dat"},
      {"R.CFG", {"r.dat", "R.dat", "R.DAT"}, "R.DAT"},
      {"r.cfg", {"R.DAT", "R.Dat"}, "R.DAT"},  // equal fits: byte order
      {"r.cfg", {"r.dat.bak", "rr.dat", "r.cff"}, ""},
  };
  for (const auto& c : kCases) {
    // A new folder for each case keeps earlier files out of the search. The .cfg itself is never
    // written, since only its path is needed.
    CTempFolder folder;
    for (const char* szName : c.others) ASSERT_TRUE(folder.Write(szName, "x"));
    const std::filesystem::path found = FindDataFile(folder.Path() / c.szCfg);
    EXPECT_EQ(found.empty() ? std::string() : found.filename().string(), c.szExpected) << c.szCfg;
  }
}

}  // namespace
