// Files as real recorders write them: odd line ends, padding, blanks, unusual revision years,
// missing markers, surplus rows and bytes, other code pages; and files that cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "standins/comtrade/comtrade_reader.h"
#include "standins/comtrade/comtrade_time.h"
#include "standins/comtrade/comtrade_timing.h"
#include "standins/comtrade/text_codec.h"

namespace {

// A small 1999 configuration: one analogue channel (a = 0.5), one digital, 1 kHz, 3 samples.
std::string Cfg1999(const std::string& strYear = "1999", const std::string& strType = "ASCII",
                    const std::string& strRates = "1\n1000,3\n") {
  // The channel's value is 0.5 times the raw number, its declared range is -32767 to 32767, and
  // the final 1 is the time multiplier. strRates has to bring its own line ends: first the number
  // of rates, then a line "rate,last sample" for each. Tests change other fields by replacing
  // text, so a change here can leave their search text without a match.
  return "S,D," + strYear + "\n2,1A,1D\n1,VA,A,,kV,0.5,0,0,-32767,32767,1,1,P\n1,CB,,,0\n50\n" + strRates +
         "01/02/2026,03:04:05.000006\n01/02/2026,03:04:05.100006\n" + strType + "\n1\n";
}

// Row number, stamp, analogue value, digital state. The raw values 2, 4 and 6 become 1, 2 and 3,
// and stamps 1000 microseconds apart agree with the 1 kHz of the configuration.
const char kAsciiRows[] = "1,0,2,0\n2,1000,4,1\n3,2000,6,1\n";

// Outcome of one load. The reason is kept beside the flag so that a test can either print it or
// check its wording.
struct CLoaded {
  bool bOk = false;
  std::string strError;
  CComtradeRecording rec;
};

// Hands both parts over as strings, so a case needs no files on disk and the data may hold zero
// bytes.
CLoaded Load(const std::string& strCfg, const std::string& strDat, const std::string& strEncoding = "UTF-8") {
  CLoaded loaded;
  loaded.bOk = LoadComtradeParts(strCfg, strDat, strEncoding, loaded.rec, loaded.strError);
  return loaded;
}

// The search goes on behind the inserted text; otherwise turning "\n" into "\r\n" would find the
// same line end again without end. strFrom must not be empty for the same reason. Text that is not
// found leaves the string as it was, without a failure, so a case with a misspelt search text
// would test the plain file.
std::string Replace(std::string strText, const std::string& strFrom, const std::string& strTo) {
  for (size_t n = strText.find(strFrom); n != std::string::npos; n = strText.find(strFrom, n + strTo.size())) {
    strText.replace(n, strFrom.size(), strTo);
  }
  return strText;
}

TEST(ComtradeUntidy, LineEndsPaddingAndBlanksReadAlike) {
  // The tidy version is loaded first and serves as the measure: each untidy variant must give the
  // same samples, not merely load.
  const CLoaded plain = Load(Cfg1999(), kAsciiRows);
  ASSERT_TRUE(plain.bOk) << plain.strError;
  const struct {
    const char* szCase;
    std::string strCfg, strDat;
  } kCases[] = {
      {"CRLF", Replace(Cfg1999(), "\n", "\r\n"), Replace(kAsciiRows, "\n", "\r\n")},
      {"mixed CRLF and LF", Replace(Replace(Cfg1999(), "50\n", "50\r\n"), "CB,,,0\n", "CB,,,0\r\n"),
       Replace(kAsciiRows, "1\n2", "1\r\n2")},
      {"0x1A padding", Cfg1999() + "\x1a\x1a\x1a", std::string(kAsciiRows) + "\x1a\x1a"},
      {"blanks after commas", Replace(Cfg1999(), ",", ", "), Replace(kAsciiRows, ",", ",  ")},
      {"blank lines and no final line end", Replace(Cfg1999(), "50\n", "50\n\n"), "1,0,2,0\n\n2,1000,4,1\n3,2000,6,1"},
      {"byte-order mark", "\xEF\xBB\xBF" + Cfg1999(), kAsciiRows},
  };
  for (const auto& c : kCases) {
    const CLoaded untidy = Load(c.strCfg, c.strDat);
    ASSERT_TRUE(untidy.bOk) << c.szCase << ": " << untidy.strError;
    // The unit is a text field, so a blank kept after its comma would show here as " kV", while a
    // number might hide it.
    EXPECT_EQ(untidy.rec.m_config.m_analogs[0].m_strUnit, "kV") << c.szCase;
    EXPECT_EQ(untidy.rec.m_analogValues, plain.rec.m_analogValues) << c.szCase;
    EXPECT_EQ(untidy.rec.m_digitalValues, plain.rec.m_digitalValues) << c.szCase;
    // 01/02 could be read either way; in a 1999 file the day comes first, which makes it 1
    // February.
    EXPECT_EQ(FormatIsoTime(untidy.rec.m_config.m_startTime), "2026-02-01 03:04:05.000006") << c.szCase;
  }
}

// Fixed-width writers pad names with zero bytes: the names are read without them, so that the
// channel is asked for, and found, by the name shown.
TEST(ComtradeUntidy, NamesPaddedWithZeroBytesAreReadWithout) {
  using namespace std::string_literals;
  // The s suffix makes std::string literals that know their length. As plain C strings they would
  // end at the first zero byte and the padding would never reach the reader.
  const std::string strCfg = Replace(Replace(Cfg1999(), "S,D,", "S\0\0,D\0,"s), "1,VA,A", "1,VA\0\0\0,A"s);
  const CLoaded loaded = Load(Replace(strCfg, "1,CB,", "1,CB\0 \0,"s), kAsciiRows);
  ASSERT_TRUE(loaded.bOk) << loaded.strError;
  EXPECT_EQ(loaded.rec.m_config.m_strStation, "S");
  EXPECT_EQ(loaded.rec.m_config.m_strDevice, "D");
  EXPECT_EQ(loaded.rec.m_config.m_analogs[0].m_strName, "VA");
  EXPECT_EQ(loaded.rec.m_config.m_digitals[0].m_strName, "CB");
}

TEST(ComtradeUntidy, RevisionYearsOutsideTheStandardReadAsTheNearest) {
  const struct {
    const char* szYear;
    ComtradeRevision expected;
  } kCases[] = {{"1997", ComtradeRevision::Rev1999},  {"2000", ComtradeRevision::Rev1999},
                {"1999", ComtradeRevision::Rev1999},  {"2013", ComtradeRevision::Rev2013},
                {"2011", ComtradeRevision::Rev2013},  {"1991", ComtradeRevision::Rev1991},
                {" 2000 ", ComtradeRevision::Rev1999}};
  // The distance in years decides: 1997 is 2 years from 1999 but 6 from 1991, and 2011 is 2 from
  // 2013 but 12 from 1999. Blanks around the year do not matter.
  for (const auto& c : kCases) {
    const CLoaded loaded = Load(Cfg1999(c.szYear), kAsciiRows);
    ASSERT_TRUE(loaded.bOk) << c.szYear << ": " << loaded.strError;
    EXPECT_EQ(loaded.rec.m_config.m_revision, c.expected) << c.szYear;
  }
  // A year that is no number at all is refused rather than guessed, and the message points to the
  // line it stands on.
  const CLoaded bad = Load(Cfg1999("year"), kAsciiRows);
  EXPECT_FALSE(bad.bOk);
  EXPECT_NE(bad.strError.find("line 1"), std::string::npos) << bad.strError;
}

TEST(ComtradeUntidy, DayAndMonthGivenTheOtherWayRoundAreRecognised) {
  // A 1999 file with a month-first date whose day exceeds 12.
  const CLoaded loaded = Load(Replace(Cfg1999(), "01/02/2026", "02/25/2026"), kAsciiRows);
  ASSERT_TRUE(loaded.bOk) << loaded.strError;
  EXPECT_EQ(FormatIsoTime(loaded.rec.m_config.m_startTime), "2026-02-25 03:04:05.000006");
}

TEST(ComtradeUntidy, RateZeroWithoutItsEndSampleLineReadsEveryRow) {
  // With no rates the file usually still has a line "0,last sample". Here the date follows at once
  // and must not be taken for that line. No count is announced either, so the number of rows
  // decides.
  const CLoaded loaded = Load(Cfg1999("1999", "ASCII", "0\n"), kAsciiRows);
  ASSERT_TRUE(loaded.bOk) << loaded.strError;
  EXPECT_EQ(loaded.rec.m_nSamples, 3u);
  EXPECT_EQ(FirstIntervalMicroseconds(loaded.rec), 1000);  // from the stamps
}

TEST(ComtradeUntidy, StampsThatCannotBeReadCostOnlyTheIntervalTheyGive) {
  // The interval comes from the rate if there is one, and otherwise from the first two stamps. A
  // bad stamp therefore matters only in row 1 or 2 of a file timed by stamps: it sets the fault
  // text and makes the interval 0. In the last case the difference is 2^64 - 2, too large even for
  // a signed 64-bit number, and the result stops at the largest int, 2147483647.
  const struct {
    const char* szCase;
    std::string strRates, strDat, strFault;
    int nInterval;
  } kCases[] = {
      {"rate: stamps not needed", "1\n1000,3\n", "1,x,2,0\n2,,4,1\n3,-5,6,1\n", "", 1000},
      {"stamps only, second unreadable", "0\n0,3\n", "1,0,2,0\n2,1x,4,1\n3,2000,6,1\n",
       "data row 2: time stamp \"1x\" is unreadable", 0},
      {"stamps only, first missing", "0\n0,3\n", "1,,2,0\n2,1000,4,1\n3,2000,6,1\n",
       "data row 1: time stamp is missing", 0},
      {"stamps only, third unreadable", "0\n0,3\n", "1,0,2,0\n2,1000,4,1\n3,2x,6,1\n", "", 1000},
      {"stamps only, at the ends of their range", "0\n0,3\n",
       "1,-9223372036854775807,2,0\n2,9223372036854775807,4,1\n3,0,6,1\n", "", 2147483647},
  };
  for (const auto& c : kCases) {
    const CLoaded loaded = Load(Cfg1999("1999", "ASCII", c.strRates), c.strDat);
    ASSERT_TRUE(loaded.bOk) << c.szCase << ": " << loaded.strError;
    EXPECT_EQ(loaded.rec.m_nSamples, 3u) << c.szCase;
    // The load succeeds and the values stay complete whatever the stamps look like; only the
    // timing suffers.
    EXPECT_EQ(loaded.rec.m_analogValues[0], (std::vector<double>{1, 2, 3})) << c.szCase;
    EXPECT_EQ(loaded.rec.m_strTimingFault, c.strFault) << c.szCase;
    EXPECT_EQ(FirstIntervalMicroseconds(loaded.rec), c.nInterval) << c.szCase;
  }
}

TEST(ComtradeUntidy, RowsBeyondTheAnnouncedCountAndTrailingBytesAreIgnoredAndCounted) {
  // One BINARY row, low byte first: sample number 1 and stamp 0 in four bytes each, raw value 2
  // and status word 1 in two bytes each. The length 12 has to be given because the row is full of
  // zero bytes.
  const std::string strRow("\x01\0\0\0\0\0\0\0\x02\0\x01\0", 12);
  // Only whole rows beyond the announced count are counted as left over. Blank lines and padding
  // are not: four rows of 12 bytes and 3 bytes more make 51, of which three rows are used, one is
  // counted and the 3 bytes are dropped. Without an announced count nothing can be left over.
  const struct {
    const char* szCase;
    std::string strCfg, strDat;
    size_t nSamples, nRowsLeft;
  } kCases[] = {
      {"ASCII, two rows more", Cfg1999(), std::string(kAsciiRows) + "4,3000,8,0\n\n5,4000,10,0\n", 3, 2},
      {"ASCII, as announced", Cfg1999(), std::string(kAsciiRows) + "\n\x1a\x1a", 3, 0},
      {"ASCII, nothing announced", Cfg1999("1999", "ASCII", "0\n"), std::string(kAsciiRows) + "4,3000,8,0\n", 4, 0},
      {"BINARY, a row more and padding", Cfg1999("1999", "BINARY"), strRow + strRow + strRow + strRow + "\x1a\x1a\x1a",
       3, 1},
      {"BINARY, fewer than announced", Cfg1999("1999", "BINARY"), strRow + strRow, 2, 0},
  };
  for (const auto& c : kCases) {
    const CLoaded loaded = Load(c.strCfg, c.strDat);
    ASSERT_TRUE(loaded.bOk) << c.szCase << ": " << loaded.strError;
    EXPECT_EQ(loaded.rec.m_nSamples, c.nSamples) << c.szCase;
    EXPECT_EQ(loaded.rec.m_analogValues[0].size(), loaded.rec.m_nSamples) << c.szCase;
    EXPECT_EQ(loaded.rec.m_nRowsLeft, c.nRowsLeft) << c.szCase;
  }
}

TEST(ComtradeUntidy, AMissingTriggerLineLeavesTheFileTypeInPlace) {
  // Has to match the trigger line of Cfg1999 exactly. The start line differs from it in the
  // fraction, so Replace removes only this one.
  const std::string strTrigger = "01/02/2026,03:04:05.100006\n";
  // Where the trigger is absent or unreadable, the start time takes its place. An unreadable line
  // still counts as the trigger line, while a data type found in its position has to be kept for
  // the next field.
  const struct {
    const char* szCase;
    std::string strCfg;
    const char* szTrigger;
  } kCases[] = {
      {"trigger line given", Cfg1999(), "2026-02-01 03:04:05.100006"},
      {"trigger line left out", Replace(Cfg1999(), strTrigger, ""), "2026-02-01 03:04:05.000006"},
      {"trigger line left out before BINARY", Replace(Cfg1999("1999", "binary"), strTrigger, ""),
       "2026-02-01 03:04:05.000006"},
      {"trigger line unreadable", Replace(Cfg1999(), strTrigger, "soon\n"), "2026-02-01 03:04:05.000006"},
  };
  for (const auto& c : kCases) {
    // The lower-case spelling in the configuration picks the matching data and the expected
    // format; it also shows that the type is read in either letter case.
    const bool bBinary = c.strCfg.find("binary") != std::string::npos;
    const CLoaded loaded = Load(c.strCfg, bBinary ? std::string("\x01\0\0\0\0\0\0\0\x02\0\x01\0", 12) : kAsciiRows);
    ASSERT_TRUE(loaded.bOk) << c.szCase << ": " << loaded.strError;
    EXPECT_EQ(loaded.rec.m_config.m_format, bBinary ? ComtradeFormat::Binary : ComtradeFormat::Ascii) << c.szCase;
    EXPECT_EQ(FormatIsoTime(loaded.rec.m_config.m_triggerTime), c.szTrigger) << c.szCase;
    EXPECT_EQ(loaded.rec.m_analogValues[0][0], 1.0) << c.szCase;
  }
}

TEST(ComtradeUntidy, FewerRowsThanAnnouncedGiveTheRowsThatExist) {
  // The second count exceeds 32 bits: 2^32 + 1 samples announced are not one sample.
  for (const char* szRates : {"1\n1000,10\n", "1\n1000,4294967297\n"}) {
    const CLoaded loaded = Load(Cfg1999("1999", "ASCII", szRates), kAsciiRows);
    ASSERT_TRUE(loaded.bOk) << szRates << loaded.strError;
    EXPECT_EQ(loaded.rec.m_nSamples, 3u) << szRates;
    // The vectors are as long as the rows that were read, not as the count announced, so the
    // file's claim does not decide their size.
    EXPECT_EQ(loaded.rec.m_analogValues[0].size(), 3u) << szRates;
  }
}

// A blank ASCII field is missing. 99999 and 999999 are missing when they lie outside the declared
// range and values when they lie inside it, except that 1991's 999999 is missing even inside. A
// range left blank makes a number a value where the table tries it. The binary formats use fixed
// bit patterns, which 1991 BINARY does not have.
TEST(ComtradeUntidy, MissingMarkersOfEachRevisionAndFormat) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  // Builds one row around the given value bytes: sample number 1, stamp 0, the value, then a zero
  // status word. The byte count is passed because the values contain zero bytes, and it sets the
  // row size: 2 bytes give 12, 4 bytes give 14.
  auto row = [](const char* szValue, int nBytes) {
    std::string strRow("\x01\0\0\0\0\0\0\0", 8);
    strRow.append(szValue, nBytes);
    return strRow + std::string("\0\0", 2);
  };
  // Replacing "32767" changes both limits, as the text also occurs in "-32767": the range becomes
  // -999999 to 999999. Expected values include the factor 0.5, so 99999 gives 49999.5, and the
  // bytes 01 80, which are 0x8001 or -32767, give -16383.5.
  const struct {
    const char* szCase;
    std::string strCfg, strDat;
    double dExpected;
  } kCases[] = {
      {"1991 ASCII 999999", Cfg1999("1991"), "1,0,999999,0\n", kNaN},
      {"1991 ASCII 999999 inside the declared range", Replace(Cfg1999("1991"), "32767", "999999"), "1,0,999999,0\n",
       kNaN},
      {"1991 ASCII 99999 outside the declared range", Cfg1999("1991"), "1,0,99999,0\n", kNaN},
      {"1991 ASCII 99999 inside the declared range is a value", Replace(Cfg1999("1991"), "32767", "99999"),
       "1,0,99999,0\n", 49999.5},
      {"1999 ASCII 99999", Cfg1999(), "1,0,99999,0\n", kNaN},
      {"1999 ASCII 999999 outside the declared range", Cfg1999(), "1,0,999999,0\n", kNaN},
      {"1999 ASCII 999999 inside the declared range is a value", Replace(Cfg1999(), "32767", "999999"),
       "1,0,999999,0\n", 499999.5},
      {"1999 ASCII 999999 without a declared range is a value", Replace(Cfg1999(), "-32767,32767", ","),
       "1,0,999999,0\n", 499999.5},
      {"2013 ASCII 999999 outside the declared range", Cfg1999("2013"), "1,0,999999,0\n", kNaN},
      {"2013 ASCII 999999 inside the declared range is a value", Replace(Cfg1999("2013"), "32767", "999999"),
       "1,0,999999,0\n", 499999.5},
      {"1999 ASCII 99998 outside the declared range is a value", Cfg1999(), "1,0,99998,0\n", 49999},
      {"2013 ASCII 99999 outside the declared range", Cfg1999("2013"), "1,0,99999,0\n", kNaN},
      {"2013 ASCII 99999 inside the declared range is a value", Replace(Cfg1999("2013"), "32767", "99999"),
       "1,0,99999,0\n", 49999.5},
      {"2013 ASCII 99999 without a declared range is a value", Replace(Cfg1999("2013"), "-32767,32767", ","),
       "1,0,99999,0\n", 49999.5},
      {"2013 ASCII blank", Cfg1999("2013"), "1,0,,0\n", kNaN},
      {"1999 ASCII blank", Cfg1999(), "1,0, ,0\n", kNaN},
      {"BINARY 0x8000", Cfg1999("1999", "BINARY"), row("\x00\x80", 2), kNaN},
      {"1991 BINARY 0x8000 is -32768", Cfg1999("1991", "BINARY"), row("\x00\x80", 2), -16384},
      {"BINARY -32767", Cfg1999("1999", "BINARY"), row("\x01\x80", 2), -16383.5},
      {"BINARY32 0x80000000", Cfg1999("2013", "BINARY32"), row("\0\0\0\x80", 4), kNaN},
      {"BINARY32 -2147483647", Cfg1999("2013", "BINARY32"), row("\x01\0\0\x80", 4), -1073741823.5},
      {"FLOAT32 0xFFFFFFFF", Cfg1999("2013", "FLOAT32"), row("\xff\xff\xff\xff", 4), kNaN},
      {"FLOAT32 infinity", Cfg1999("2013", "FLOAT32"), row("\0\0\x80\x7f", 4), kNaN},
      {"FLOAT32 1.5", Cfg1999("2013", "FLOAT32"), row("\0\0\xc0\x3f", 4), 0.75},
  };
  for (const auto& c : kCases) {
    const CLoaded loaded = Load(c.strCfg, c.strDat);
    ASSERT_TRUE(loaded.bOk) << c.szCase << ": " << loaded.strError;
    // The configuration announces 3 samples, but each case holds a single row.
    ASSERT_EQ(loaded.rec.m_nSamples, 1u) << c.szCase;
    const double dGot = loaded.rec.m_analogValues[0][0];
    if (std::isnan(c.dExpected)) EXPECT_TRUE(std::isnan(dGot)) << c.szCase << " gave " << dGot;
    else EXPECT_EQ(dGot, c.dExpected) << c.szCase;
  }
  // In the binary formats a stamp of four FF bytes means that none was recorded; the value beside
  // it is still read.
  const CLoaded stamp = Load(Cfg1999("1999", "BINARY"), std::string("\x01\0\0\0\xff\xff\xff\xff\x02\0\0\0", 12));
  ASSERT_TRUE(stamp.bOk) << stamp.strError;
  EXPECT_EQ(stamp.rec.m_timeStamps[0], kMissingStamp);
}

TEST(ComtradeUntidy, DecimalFactorsGiveTheDecimalProduct) {
  const std::string strCfg = Replace(Cfg1999(), "0.5,0,0", "0.6966,-0.01,0");
  const CLoaded loaded = Load(strCfg, "1,0,3,0\n2,1,-22668,0\n3,2,7,0\n");
  ASSERT_TRUE(loaded.bOk) << loaded.strError;
  // 3 x 0.6966 - 0.01 is 2.0798 in decimal. Computed in doubles, the rounding of factor, product
  // and offset can end on a neighbouring number, so the expected value is the double nearest to
  // the decimal result and the comparison is exact.
  EXPECT_EQ(loaded.rec.m_analogValues[0][0], std::strtod("2.0798", nullptr));
  EXPECT_EQ(loaded.rec.m_analogValues[0][1], std::strtod("-15790.5388", nullptr));
  EXPECT_EQ(loaded.rec.m_analogValues[0][2], std::strtod("4.8662", nullptr));
  // Factors too long for whole-number arithmetic fall back to floating point, without overflow.
  const std::string strHuge = Replace(Cfg1999(), "0.5,0,0", "555555555555555,0.000000000000001,0");
  const CLoaded huge = Load(strHuge, "1,0,3,0\n");
  ASSERT_TRUE(huge.bOk) << huge.strError;
  EXPECT_EQ(huge.rec.m_analogValues[0][0], 555555555555555.0 * 3 + 0.000000000000001);
}

TEST(ComtradeUntidy, DigitalOnlyRecording) {
  const std::string strCfg =
      "S,D,2013\n2,0A,2D\n1,Trip,,,0\n2,CB,,,1\n50\n1\n1000,2\n"
      "01/02/2026,03:04:05.000000\n01/02/2026,03:04:05.000000\nBINARY\n1\n";
  // Without analogue values a row is 10 bytes: number, stamp and status word. The first word is 3,
  // so both channels are set; the second is 2, so only CB is.
  const CLoaded loaded = Load(strCfg, std::string("\x01\0\0\0\0\0\0\0\x03\0\x02\0\0\0\xe8\x03\0\0\x02\0", 20));
  ASSERT_TRUE(loaded.bOk) << loaded.strError;
  EXPECT_TRUE(loaded.rec.m_analogValues.empty());
  // The outer vector runs over channels and the inner one over samples, with the lowest bit as the
  // first channel. The normal state 1 given for CB does not invert what is stored.
  EXPECT_EQ(loaded.rec.m_digitalValues, (std::vector<std::vector<uint8_t>>{{1, 0}, {1, 1}}));
}

TEST(ComtradeUntidy, ChannelNamesInAnotherCodePage) {
  // "零序" in GBK, and the same file read as UTF-8: the bytes that are not UTF-8 are shown as such.
  const std::string strCfg = Replace(Cfg1999(), "VA", "\xC1\xE3\xD0\xF2");
  // The same bytes are read twice, so only the encoding given to the reader can account for the
  // two names.
  const CLoaded gbk = Load(strCfg, kAsciiRows, "GBK");
  ASSERT_TRUE(gbk.bOk) << gbk.strError;
  EXPECT_EQ(gbk.rec.m_config.m_analogs[0].m_strName, "零序");
  const CLoaded utf8 = Load(strCfg, kAsciiRows, "UTF-8");
  ASSERT_TRUE(utf8.bOk) << utf8.strError;
  EXPECT_EQ(utf8.rec.m_config.m_analogs[0].m_strName, "\\xC1\\xE3\\xD0\\xF2");
  // A file in UTF-8 is read as UTF-8 whatever encoding the server was given.
  const CLoaded utf8File = Load(Replace(Cfg1999(), "VA", "零序"), kAsciiRows, "GBK");
  ASSERT_TRUE(utf8File.bOk) << utf8File.strError;
  EXPECT_EQ(utf8File.rec.m_config.m_analogs[0].m_strName, "零序");
  // GBK names whose bytes a lax decoder takes for UTF-8: lead bytes F5 to F7, F4 past U+10FFFF.
  const struct {
    const char* szGbk;
    const char* szName;
  } kLookAlikes[] = {{"\xF6\xAA\xB1\xA3", "霆保"}, {"\xF4\x90\xB1\xA3", "魫保"}, {"\xF5\xAF\xB1\xA3", "醑保"}};
  // F6 AA B1 A3 has the shape of a four-byte UTF-8 character but lies past U+10FFFF. If the check
  // let it through, the text would count as UTF-8 and the given GBK would be passed over, losing
  // the name.
  for (const auto& c : kLookAlikes) {
    const std::string strLookAlike = Replace(Cfg1999(), "VA", c.szGbk);
    const CLoaded asGbk = Load(strLookAlike, kAsciiRows, "GBK");
    ASSERT_TRUE(asGbk.bOk) << c.szName << ": " << asGbk.strError;
    EXPECT_EQ(asGbk.rec.m_config.m_analogs[0].m_strName, c.szName);
    const CLoaded asUtf8 = Load(strLookAlike, kAsciiRows, "UTF-8");
    ASSERT_TRUE(asUtf8.bOk) << c.szName << ": " << asUtf8.strError;
    EXPECT_TRUE(IsValidUtf8(asUtf8.rec.m_config.m_analogs[0].m_strName)) << c.szName;
    // Only the start is compared: the first byte of each name begins with F and has to appear as
    // an escape.
    EXPECT_EQ(asUtf8.rec.m_config.m_analogs[0].m_strName.substr(0, 3), "\\xF") << c.szName;
  }
  const CLoaded unknown = Load(strCfg, kAsciiRows, "NO-SUCH-CODE-PAGE");
  // An encoding nobody knows fails the load instead of leaving the names unconverted, and the
  // message repeats it as given.
  EXPECT_FALSE(unknown.bOk);
  EXPECT_NE(unknown.strError.find("NO-SUCH-CODE-PAGE"), std::string::npos);
}

TEST(ComtradeUntidy, UnreadableFilesAreRefusedWithTheReason) {
  const struct {
    const char* szCase;
    std::string strCfg, strDat, strReason;
  } kCases[] = {
      {"empty configuration", "", kAsciiRows, "station line"},
      {"cut after the channels", Cfg1999().substr(0, 60), kAsciiRows, "ends after line 4, before"},
      {"unknown data type", Cfg1999("1999", "EBCDIC"), kAsciiRows, "EBCDIC"},
      {"unreadable channel count", Replace(Cfg1999(), "1A,1D", "xA,1D"), kAsciiRows, "line 2"},
      {"decreasing end samples", Cfg1999("1999", "ASCII", "2\n1000,3\n500,2\n"), kAsciiRows, "decrease"},
      {"bad date", Replace(Cfg1999(), "01/02/2026", "31/31/2026"), kAsciiRows, "start time"},
  };
  for (const auto& c : kCases) {
    const CLoaded loaded = Load(c.strCfg, c.strDat);
    EXPECT_FALSE(loaded.bOk) << c.szCase;
    EXPECT_NE(loaded.strError.find(c.strReason), std::string::npos) << c.szCase << ": " << loaded.strError;
  }
}

}  // namespace
