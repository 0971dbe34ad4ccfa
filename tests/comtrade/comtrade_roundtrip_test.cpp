// Recordings written in each revision and data format and read back: every value, marker and name.
#include <gtest/gtest.h>

#include <ostream>
#include <cmath>
#include <fstream>
#include <iterator>

#include "support/temp_root.h"
#include "standins/comtrade/comtrade_reader.h"
#include "standins/comtrade/comtrade_time.h"
#include "standins/comtrade/comtrade_timing.h"
#include "standins/comtrade/comtrade_writer.h"

namespace {

// Builds a recording in memory, writes it, reads it back and compares the two, so writer and
// reader are checked against each other. SampleRecording makes the input, WithoutMissingValues
// adapts the expectation for the one combination that cannot mark a gap, and ExpectSameSamples
// does the comparison. The parameterised test goes through files in a temporary folder for each
// row of kFormatCases. The timing tests compose the two parts as strings instead, and the last
// test checks which options the writer turns down.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Three analogue channels (one named outside ASCII), 18 digital ones (two status words), values
// that each format stores exactly, and a missing value in every analogue channel.
CComtradeRecording SampleRecording(size_t nSamples) {
  CComtradeRecording rec;
  CComtradeConfig& cfg = rec.m_config;
  cfg.m_strStation = "Round Trip";
  cfg.m_strDevice = "RT1";
  cfg.m_dLineFrequency = 50;
  // One rate of 2000 Hz that holds up to the last sample, which gives the interval of 500
  // microseconds expected later.
  cfg.m_rates = {{2000, static_cast<int64_t>(nSamples)}};
  cfg.m_startTime.m_nYear = 2026;
  cfg.m_startTime.m_nMonth = 3;
  cfg.m_startTime.m_nDay = 14;
  cfg.m_startTime.m_nHour = 9;
  cfg.m_startTime.m_nFraction = 589793;
  cfg.m_triggerTime = cfg.m_startTime;
  const char* kNames[] = {"UA", "IA", "3I0 零序电流"};
  for (int i = 0; i < 3; ++i) {
    CAnalogChannel channel;
    channel.m_nIndex = i + 1;
    channel.m_strName = kNames[i];
    channel.m_strUnit = i == 0 ? "kV" : "A";
    // Factors of 0.5 and 0.25 and an offset of 1 are exact in binary floating point, also in 32
    // bits, so the values can be compared for equality after the trip.
    channel.m_dA = i == 0 ? 0.5 : 0.25;
    channel.m_dB = i == 2 ? 1.0 : 0.0;
    channel.m_dMin = -32767;
    channel.m_dMax = 32767;
    cfg.m_analogs.push_back(channel);
    std::vector<double> values(nSamples);
    // The raw number stays within -1000 and 1000, which fits 16 bits: sample 0 gives -1000, sample
    // 1 gives -963, and sample 55 wraps round to -966. The cast to int matters, because
    // subtracting 1000 from an unsigned number would wrap below zero.
    for (size_t s = 0; s < nSamples; ++s)
      values[s] = channel.m_dA * ((static_cast<int>(s) * 37 % 2001) - 1000) + channel.m_dB;
    // The gap falls on sample 1, 2 and 3 of the three channels in turn, so a mix-up of channels
    // would show. With 3 samples the last one wraps to sample 0. nSamples must not be 0, as the
    // remainder would be undefined.
    values[(i + 1) % nSamples] = kNaN;
    rec.m_analogValues.push_back(values);
  }
  // A status word holds 16 channels, so D17 and D18 fall into a second, partly used word.
  for (int d = 0; d < 18; ++d) {
    CDigitalChannel channel;
    channel.m_nIndex = d + 1;
    channel.m_strName = "D" + std::to_string(d + 1);
    cfg.m_digitals.push_back(channel);
    std::vector<uint8_t> states(nSamples);
    // Neighbouring channels are shifted by one sample: D1 is set at 0, 3, 6, D2 at 2, 5, 8 and D3
    // at 1, 4, 7. A bit read from the wrong place would therefore change the result.
    for (size_t s = 0; s < nSamples; ++s) states[s] = ((s + d) % 3) == 0;
    rec.m_digitalValues.push_back(states);
  }
  rec.m_nSamples = nSamples;
  return rec;
}

// 1991 BINARY has no missing marker: the writer stores the lowest value, which reads back as a value.
CComtradeRecording WithoutMissingValues(CComtradeRecording rec) {
  for (size_t c = 0; c < rec.m_analogValues.size(); ++c) {
    for (double& dValue : rec.m_analogValues[c]) {
      if (std::isnan(dValue)) dValue = -32768 * rec.m_config.m_analogs[c].m_dA + rec.m_config.m_analogs[c].m_dB;
    }
  }
  return rec;
}

// The sizes are asserted before the loops index both recordings. A failed ASSERT leaves only this
// function, and the calling test carries on.
void ExpectSameSamples(const CComtradeRecording& expected, const CComtradeRecording& actual) {
  ASSERT_EQ(actual.m_nSamples, expected.m_nSamples);
  ASSERT_EQ(actual.m_analogValues.size(), expected.m_analogValues.size());
  for (size_t c = 0; c < expected.m_analogValues.size(); ++c) {
    EXPECT_EQ(actual.m_config.m_analogs[c].m_strName, expected.m_config.m_analogs[c].m_strName);
    for (size_t s = 0; s < expected.m_nSamples; ++s) {
      const double dWant = expected.m_analogValues[c][s], dGot = actual.m_analogValues[c][s];
      // NaN is unequal to itself, so a missing value needs its own check; EXPECT_EQ would fail
      // even when both sides are missing.
      if (std::isnan(dWant)) EXPECT_TRUE(std::isnan(dGot)) << "channel " << c << " sample " << s;
      else EXPECT_EQ(dGot, dWant) << "channel " << c << " sample " << s;
    }
  }
  EXPECT_EQ(actual.m_digitalValues, expected.m_digitalValues);
}

// One row of the parameter table. szName becomes part of the test's name, so it has to be unique
// and may hold only letters, digits and underscores.
struct CFormatCase {
  ComtradeRevision revision;
  ComtradeFormat format;
  bool bSingleFile;
  const char* szName;
};

// The case's name, as GoogleTest prints the parameter: stable across builds, so that ctest -R can name it.
void PrintTo(const CFormatCase& c, std::ostream* pOut) { *pOut << c.szName; }

class ComtradeRoundTrip : public ::testing::TestWithParam<CFormatCase> {};

TEST_P(ComtradeRoundTrip, ReadsBackWhatWasWritten) {
  const CFormatCase& param = GetParam();
  CTempFolder folder;
  const CComtradeRecording written = SampleRecording(120);
  CWriteOptions options;
  options.m_revision = param.revision;
  options.m_format = param.format;
  options.m_bSingleFile = param.bSingleFile;
  std::string strError;
  // The path has no extension; the writer adds it, and the reader is then given rec.cff or rec.cfg
  // to match bSingleFile.
  ASSERT_TRUE(WriteComtrade(written, folder.Path() / "rec", options, strError)) << strError;

  CComtradeRecording read;
  const char* szFile = param.bSingleFile ? "rec.cff" : "rec.cfg";
  ASSERT_TRUE(LoadComtradeFile(folder.Path() / szFile, "UTF-8", read, strError)) << strError;
  EXPECT_EQ(read.m_config.m_revision, param.revision);
  EXPECT_EQ(read.m_config.m_format, param.format);
  EXPECT_EQ(read.m_bFloatValues, param.format == ComtradeFormat::Float32);
  EXPECT_EQ(FormatIsoTime(read.m_config.m_startTime), "2026-03-14 09:00:00.589793");
  EXPECT_EQ(FirstIntervalMicroseconds(read), 500);
  // Only this pair lacks a marker: ASCII of the same revision writes its gaps as text and gets NaN
  // back.
  const bool bNoMarker = param.revision == ComtradeRevision::Rev1991 && param.format == ComtradeFormat::Binary;
  ExpectSameSamples(bNoMarker ? WithoutMissingValues(written) : written, read);
}

// BINARY32, FLOAT32 and the single file appear with the 2013 revision only, since the earlier ones
// do not have them. A new row needs a combination the writer accepts.
const CFormatCase kFormatCases[] = {
    {ComtradeRevision::Rev1991, ComtradeFormat::Ascii, false, "Rev1991Ascii"},
    {ComtradeRevision::Rev1991, ComtradeFormat::Binary, false, "Rev1991Binary"},
    {ComtradeRevision::Rev1999, ComtradeFormat::Ascii, false, "Rev1999Ascii"},
    {ComtradeRevision::Rev1999, ComtradeFormat::Binary, false, "Rev1999Binary"},
    {ComtradeRevision::Rev2013, ComtradeFormat::Ascii, false, "Rev2013Ascii"},
    {ComtradeRevision::Rev2013, ComtradeFormat::Binary, false, "Rev2013Binary"},
    {ComtradeRevision::Rev2013, ComtradeFormat::Binary32, false, "Rev2013Binary32"},
    {ComtradeRevision::Rev2013, ComtradeFormat::Float32, false, "Rev2013Float32"},
    {ComtradeRevision::Rev2013, ComtradeFormat::Ascii, true, "Rev2013AsciiCff"},
    {ComtradeRevision::Rev2013, ComtradeFormat::Binary, true, "Rev2013BinaryCff"},
    {ComtradeRevision::Rev2013, ComtradeFormat::Binary32, true, "Rev2013Binary32Cff"},
    {ComtradeRevision::Rev2013, ComtradeFormat::Float32, true, "Rev2013Float32Cff"},
};

// The generator gives names such as
// EachRevisionAndFormat/ComtradeRoundTrip.ReadsBackWhatWasWritten/Rev1991Ascii in place of a
// running number.
INSTANTIATE_TEST_SUITE_P(EachRevisionAndFormat, ComtradeRoundTrip, ::testing::ValuesIn(kFormatCases),
                         [](const ::testing::TestParamInfo<CFormatCase>& info) { return info.param.szName; });

TEST(ComtradeRoundTripTiming, SeveralRatesGiveCumulativeSampleTimes) {
  CComtradeRecording written = SampleRecording(30);
  // The second number of each pair is the last sample the rate covers, counted from the start of
  // the recording, not the number of samples at that rate.
  written.m_config.m_rates = {{4000, 10}, {1000, 20}, {500, 30}};
  CWriteOptions options;
  CComtradeRecording read;
  std::string strError;
  ASSERT_TRUE(LoadComtradeParts(ComposeCfgText(written.m_config, options), ComposeDatBytes(written, options), "UTF-8",
                                read, strError))
      << strError;
  ASSERT_EQ(read.m_config.m_rates.size(), 3u);
  EXPECT_DOUBLE_EQ(SampleTimeMicroseconds(read, 9), 9 * 250.0);            // sample 10, end of the first rate
  EXPECT_DOUBLE_EQ(SampleTimeMicroseconds(read, 10), 9 * 250.0 + 1000.0);  // sample 11 is 1 ms later
  // Index 29 lies 9 intervals of 250, 10 of 1000 and 10 of 2000 microseconds after the first
  // sample, 32250 in all.
  EXPECT_DOUBLE_EQ(SampleTimeMicroseconds(read, 29), 2250.0 + 10000.0 + 20000.0);
  EXPECT_EQ(FirstIntervalMicroseconds(read), 250);
}

TEST(ComtradeRoundTripTiming, StampsAloneTimeTheSamples) {
  CComtradeRecording written = SampleRecording(4);
  // A rate of 0 says that there is no fixed rate, so the times have to come from the stamps; the 4
  // still announces the number of samples.
  written.m_config.m_rates = {{0, 4}};
  written.m_config.m_dTimeMult = 2.5;
  written.m_timeStamps = {100, 200, 400, kMissingStamp};
  for (ComtradeFormat format : {ComtradeFormat::Ascii, ComtradeFormat::Binary}) {
    CWriteOptions options;
    options.m_format = format;
    CComtradeRecording read;
    std::string strError;
    ASSERT_TRUE(LoadComtradeParts(ComposeCfgText(written.m_config, options), ComposeDatBytes(written, options), "UTF-8",
                                  read, strError))
        << strError;
    EXPECT_TRUE(read.m_config.TimeFromStamps());
    // Stamps are kept as stored. The multiplier is applied only when a time is asked for: (400 -
    // 100) x 2.5 gives the 750 below, counted from the first stamp rather than from zero.
    EXPECT_EQ(read.m_timeStamps, written.m_timeStamps);
    EXPECT_EQ(FirstIntervalMicroseconds(read), 250);  // (200 - 100) x 2.5 microseconds
    EXPECT_DOUBLE_EQ(SampleTimeMicroseconds(read, 2), 750.0);
    EXPECT_TRUE(std::isnan(SampleTimeMicroseconds(read, 3)));  // missing stamp
  }
}

TEST(ComtradeWriter, RefusesFormatsTheRevisionDoesNotHave) {
  CTempFolder folder;
  const CComtradeRecording rec = SampleRecording(3);
  // Each row breaks one rule: FLOAT32 before 2013, BINARY32 before 2013, and a single file before
  // 2013. The remaining fields are the encoding and the line end.
  const CWriteOptions kRefused[] = {{ComtradeRevision::Rev1999, ComtradeFormat::Float32, false, "UTF-8", "\r\n"},
                                    {ComtradeRevision::Rev1991, ComtradeFormat::Binary32, false, "UTF-8", "\r\n"},
                                    {ComtradeRevision::Rev1999, ComtradeFormat::Ascii, true, "UTF-8", "\r\n"}};
  for (const CWriteOptions& options : kRefused) {
    std::string strError;
    EXPECT_FALSE(WriteComtrade(rec, folder.Path() / "x", options, strError));
    EXPECT_FALSE(strError.empty());
  }
}

}  // namespace
