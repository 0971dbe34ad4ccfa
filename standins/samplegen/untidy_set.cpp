// The untidy sample recordings: written as the tidy ones, then roughened as recorders do.
#include "standins/samplegen/untidy_set.h"

#include <cmath>
#include <limits>
#include <system_error>

#include "standins/comtrade/comtrade_writer.h"
#include "standins/comtrade/text_fields.h"
#include "standins/samplegen/fault_model.h"

namespace fs = std::filesystem;

// Builds one synthetic fault per case, composes it into COMTRADE text and bytes, and saves the
// result with one kind of untidiness. The damage goes in at one of two points: negative stamps and
// lost values change the recording before it is composed, while short lines, loose markers and the
// 99999 field change the composed text. WriteUntidySet makes the folder, runs the four writers in
// turn and stops at the first that fails. It reports the paths only when all have succeeded.
const char kUntidyGroup[] = "FR04";

namespace {

// Stands for a lost sample inside a recording; LoseValues stores it before the data is composed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Only year and hour vary, on 1 April, so they must agree with the stamp written by hand in each
// file name: 2026 and 8 go with 20260401_080000. Each caller passes its own fixed seed.
CComtradeRecording FaultOf(int nYear, int nHour, double dRate, int64_t nSamples, unsigned nSeed) {
  CFaultScenario scenario;
  scenario.m_strDevice = kUntidyGroup;
  scenario.m_strStation = "Riverside 110kV";
  scenario.m_strFaultedPhases = "B";
  // One rate section covers the whole recording: 800 samples at 2000 per second last 0.4 s.
  scenario.m_rates = {{dRate, nSamples}};
  scenario.m_startTime.m_nYear = nYear;
  scenario.m_startTime.m_nMonth = 4;
  scenario.m_startTime.m_nDay = 1;
  scenario.m_startTime.m_nHour = nHour;
  scenario.m_nNoiseSeed = nSeed;
  return MakeFaultRecording(scenario);
}

// The lines of a text with each line's fields cut to nKeep by fnKeep(line number, field count).
template <typename F>
std::string CutFields(const std::string& strText, F fnKeep) {
  std::string strOut;
  int nLine = 0;
  for (std::string_view line : SplitLines(strText)) {
    std::vector<std::string_view> fields;
    SplitRawFields(line, fields);
    // Lines are counted from 1. The minimum lets fnKeep answer more than a line has: 7 for a line
    // of 5 fields leaves it whole.
    const size_t nKeep = std::min(fields.size(), fnKeep(++nLine, fields.size()));
    for (size_t i = 0; i < nKeep; ++i) {
      if (i) strOut += ',';
      strOut += fields[i];
    }
    strOut += "\r\n";
  }
  return strOut;
}

// Changes the first match only and returns the text as it was when there is none. The text is
// taken by value, so views into the caller's string stay valid during the call.
std::string Replaced(std::string strText, const std::string& strFrom, const std::string& strTo) {
  const size_t nAt = strText.find(strFrom);
  if (nAt != std::string::npos) strText.replace(nAt, strFrom.size(), strTo);
  return strText;
}

// Each writer hands the same options to the configuration and the data, so that the declared
// format matches the bytes.
CWriteOptions Options(ComtradeRevision revision, ComtradeFormat format) {
  CWriteOptions options;
  options.m_revision = revision;
  options.m_format = format;
  return options;
}

// Stamps running backwards from zero, though the rate times the samples.
bool WriteNegativeStamps(const fs::path& group, std::string& strError) {
  CComtradeRecording rec = FaultOf(2026, 8, 2000, 800, 41);
  rec.m_timeStamps.resize(rec.m_nSamples);
  // At 2000 samples per second the step is 500 microseconds, so sample 3 gets -1500: the right
  // distance from zero with the wrong sign. The cast keeps the product signed.
  for (size_t i = 0; i < rec.m_nSamples; ++i) rec.m_timeStamps[i] = -500 * static_cast<int64_t>(i);
  const CWriteOptions options = Options(ComtradeRevision::Rev1999, ComtradeFormat::Ascii);
  return WriteFileBytes(group / "FR04_20260401_080000_NEGSTAMP.cfg", ComposeCfgText(rec.m_config, options), strError) &&
         WriteFileBytes(group / "FR04_20260401_080000_NEGSTAMP.dat", ComposeDatBytes(rec, options), strError);
}

// Analogue lines that end after the factors a and b, digital lines after the name.
bool WriteShortLines(const fs::path& group, std::string& strError) {
  const CComtradeRecording rec = FaultOf(2026, 9, 1000, 400, 42);
  const CWriteOptions options = Options(ComtradeRevision::Rev1999, ComtradeFormat::Binary);
  const int nAnalogs = static_cast<int>(rec.m_config.m_analogs.size());
  const int nDigitals = static_cast<int>(rec.m_config.m_digitals.size());
  const std::string strCfg = CutFields(ComposeCfgText(rec.m_config, options), [&](int nLine, size_t nFields) -> size_t {
    if (nLine > 2 && nLine <= 2 + nAnalogs) return 7;
    if (nLine > 2 + nAnalogs && nLine <= 2 + nAnalogs + nDigitals) return 2;
    return nFields;
  });
  return WriteFileBytes(group / "FR04_20260401_090000_SHORTLINES.cfg", strCfg, strError) &&
         WriteFileBytes(group / "FR04_20260401_090000_SHORTLINES.dat", ComposeDatBytes(rec, options), strError);
}

// A single file whose section markers differ in dashes, blanks and letter case.
bool WriteLooseSingleFile(const fs::path& group, std::string& strError) {
  const CComtradeRecording rec = FaultOf(2026, 10, 4000, 1600, 43);
  const CWriteOptions options = Options(ComtradeRevision::Rev2013, ComtradeFormat::Binary32);
  // Composed ahead of the file text because the data section's marker states its length in bytes.
  const std::string strDat = ComposeDatBytes(rec, options);
  // The INF and HDR sections are empty: their markers follow one another directly, and the binary
  // data runs from the last marker to the end of the file.
  const std::string strFile = "-- File Type : cfg --  \r\n" + ComposeCfgText(rec.m_config, options) +
                              "----- FILE TYPE: INF\r\n---file   type:hdr---\r\n-  file type :  dat binary32 : " +
                              std::to_string(strDat.size()) + "  ---\r\n" + strDat;
  return WriteFileBytes(group / "FR04_20260401_100000_LOOSE.cff", strFile, strError);
}

// Values lost in the first analogue channel (UA) and at one sample of the fifth (IA).
void LoseValues(CComtradeRecording& rec) {
  // Needs at least five analogue channels and 201 samples; the callers make 400. Indices 100 to
  // 109 are rows 101 to 110 of the data file.
  for (size_t i = 100; i < 110; ++i) rec.m_analogValues[0][i] = kNaN;
  rec.m_analogValues[4][200] = kNaN;
}

// The missing-value marker of each revision: 999999 (1991 ASCII), 0x8000 (1999 BINARY), an empty
// field and 99999 outside the declared range (2013 ASCII).
bool WriteMissingMarkers(const fs::path& group, std::string& strError) {
  CComtradeRecording rec1991 = FaultOf(1994, 11, 1000, 400, 44);
  LoseValues(rec1991);
  const CWriteOptions options1991 = Options(ComtradeRevision::Rev1991, ComtradeFormat::Ascii);
  CComtradeRecording rec1999 = FaultOf(2026, 12, 1000, 400, 45);
  LoseValues(rec1999);
  const CWriteOptions options1999 = Options(ComtradeRevision::Rev1999, ComtradeFormat::Binary);
  CComtradeRecording rec2013 = FaultOf(2026, 13, 1000, 400, 46);
  LoseValues(rec2013);
  const CWriteOptions options2013 = Options(ComtradeRevision::Rev2013, ComtradeFormat::Ascii);
  // Row 201 (IA blank) gets 99999 in UB's field, beyond UB's declared -32767..32767.
  std::string strDat2013 = ComposeDatBytes(rec2013, options2013);
  // The rows are views into strDat2013, which must not change while they are in use.
  const std::vector<std::string_view> rows = SplitLines(strDat2013);
  std::vector<std::string_view> fields;
  SplitRawFields(rows[200], fields);
  std::string strRow;
  // Field 0 is the sample number and field 1 the stamp, so field 3 is the second analogue channel.
  // The other fields, the blank one included, are copied as they are.
  for (size_t i = 0; i < fields.size(); ++i) strRow += (i ? "," : "") + std::string(i == 3 ? "99999" : fields[i]);
  // The old row is copied out before the assignment replaces the text; afterwards rows and fields
  // must not be used.
  strDat2013 = Replaced(strDat2013, std::string(rows[200]) + "\r\n", strRow + "\r\n");
  return WriteFileBytes(group / "FR04_19940401_110000_MISSING1991.cfg", ComposeCfgText(rec1991.m_config, options1991),
                        strError) &&
         WriteFileBytes(group / "FR04_19940401_110000_MISSING1991.dat", ComposeDatBytes(rec1991, options1991),
                        strError) &&
         WriteFileBytes(group / "FR04_20260401_120000_MISSING1999.cfg", ComposeCfgText(rec1999.m_config, options1999),
                        strError) &&
         WriteFileBytes(group / "FR04_20260401_120000_MISSING1999.dat", ComposeDatBytes(rec1999, options1999),
                        strError) &&
         WriteFileBytes(group / "FR04_20260401_130000_MISSING2013.cfg", ComposeCfgText(rec2013.m_config, options2013),
                        strError) &&
         WriteFileBytes(group / "FR04_20260401_130000_MISSING2013.dat", strDat2013, strError);
}

}  // namespace

bool WriteUntidySet(const fs::path& dataDir, std::vector<std::string>& written, std::string& strError) {
  const fs::path group = dataDir / kUntidyGroup;
  std::error_code ec;
  fs::create_directories(group, ec);
  // A failure leaves the files already written in place, with written untouched.
  if (!WriteNegativeStamps(group, strError) || !WriteShortLines(group, strError) ||
      !WriteLooseSingleFile(group, strError) || !WriteMissingMarkers(group, strError)) {
    return false;
  }
  // These names repeat those in the writers and must change with them. Data files are not listed,
  // only the .cfg or .cff that opens each recording.
  for (const char* szName : {"FR04_19940401_110000_MISSING1991.cfg", "FR04_20260401_080000_NEGSTAMP.cfg",
                             "FR04_20260401_090000_SHORTLINES.cfg", "FR04_20260401_100000_LOOSE.cff",
                             "FR04_20260401_120000_MISSING1999.cfg", "FR04_20260401_130000_MISSING2013.cfg"}) {
    written.push_back(std::string(kUntidyGroup) + "/" + szName);
  }
  return true;
}
