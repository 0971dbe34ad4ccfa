// Reading the configuration part of a COMTRADE recording.
#include "standins/comtrade/cfg_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "standins/comtrade/comtrade_time.h"
#include "standins/comtrade/text_fields.h"

namespace {

// Channel counts above this are taken for a damaged file rather than a recorder's.
constexpr int kMaxChannels = 100000;
constexpr int kMaxRates = 1000;

// Walks the non-blank lines of the configuration and knows the line number for messages.
class CCfgCursor {
 public:
  CCfgCursor(std::string_view text, int nFirstLine) : m_nFirstLine(nFirstLine) {
    text = StripPadding(text);
    size_t nAt = 0;
    std::string_view line;
    for (int nNumber = nFirstLine; NextLine(text, nAt, line); ++nNumber) {
      if (!TrimBlanks(line).empty()) m_lines.push_back({line, nNumber});
    }
  }
  bool AtEnd() const { return m_nNext >= m_lines.size(); }
  std::string_view Peek() const { return m_lines[m_nNext].text; }
  std::vector<std::string_view> NextFields() { return SplitFields(m_lines[m_nNext++].text); }
  // Sets the error text for the line last taken and answers false.
  bool Fail(const std::string& strWhat, std::string& strError) const {
    const int nLine = m_nNext == 0 ? m_nFirstLine : m_lines[m_nNext - 1].nNumber;
    strError = "configuration line " + std::to_string(nLine) + ": " + strWhat;
    return false;
  }
  bool Missing(const char* szWhat, std::string& strError) const {
    if (m_lines.empty()) {
      strError = std::string("configuration is empty: no ") + szWhat;
    } else {
      strError = "configuration ends after line " + std::to_string(m_lines.back().nNumber) + ", before the " + szWhat;
    }
    return false;
  }

 private:
  struct Line {
    std::string_view text;
    int nNumber;
  };
  std::vector<Line> m_lines;
  size_t m_nNext = 0;
  int m_nFirstLine = 1;
};

// The field or an empty text when the line is shorter.
std::string_view FieldAt(const std::vector<std::string_view>& fields, size_t nIndex) {
  return nIndex < fields.size() ? fields[nIndex] : std::string_view();
}

// A number that may be left empty, in which case it keeps its default.
bool ParseOptionalDouble(std::string_view text, double& dValue) {
  return TrimBlanks(text).empty() || ParseDouble(text, dValue);
}

// A name as written, less the zero bytes and blanks that fixed-width writers pad it with: a
// channel "IA\0\0\0" is the channel IA, and is asked for as such.
std::string NameField(std::string_view field) {
  while (!field.empty() && (field.back() == '\0' || field.back() == ' ' || field.back() == '\t'))
    field.remove_suffix(1);
  while (!field.empty() && (field.front() == '\0' || field.front() == ' ')) field.remove_prefix(1);
  return std::string(field);
}

bool ReadStationLine(CCfgCursor& cursor, CComtradeConfig& config, std::string& strError) {
  if (cursor.AtEnd()) return cursor.Missing("station line", strError);
  const std::vector<std::string_view> fields = cursor.NextFields();
  config.m_strStation = NameField(FieldAt(fields, 0));
  config.m_strDevice = NameField(FieldAt(fields, 1));
  const std::string_view year = FieldAt(fields, 2);
  config.m_nRevisionYear = 0;
  if (!year.empty() && !ParseInt(year, config.m_nRevisionYear)) {
    return cursor.Fail("revision year \"" + std::string(year) + "\" is not a number", strError);
  }
  config.m_revision = NearestRevision(config.m_nRevisionYear);
  return true;
}

// Reads a count such as "8A": digits followed by the channel kind's letter.
bool ParseChannelCount(std::string_view text, char chKind, int& nCount) {
  text = TrimBlanks(text);
  if (text.empty() || (text.back() != chKind && text.back() != chKind + ('a' - 'A'))) return false;
  return ParseInt(text.substr(0, text.size() - 1), nCount) && nCount >= 0 && nCount <= kMaxChannels;
}

bool ReadCountLine(CCfgCursor& cursor, int& nAnalogs, int& nDigitals, std::string& strError) {
  if (cursor.AtEnd()) return cursor.Missing("channel count line", strError);
  const std::vector<std::string_view> fields = cursor.NextFields();
  nAnalogs = nDigitals = 0;
  // The total is not needed: the counts of each kind decide how many lines follow.
  for (size_t i = 1; i < fields.size() && i < 3; ++i) {
    const bool bAnalog = !fields[i].empty() && (fields[i].back() == 'A' || fields[i].back() == 'a');
    if (!ParseChannelCount(fields[i], bAnalog ? 'A' : 'D', bAnalog ? nAnalogs : nDigitals)) {
      return cursor.Fail("channel count \"" + std::string(fields[i]) + "\" is unreadable", strError);
    }
  }
  if (fields.size() < 2) return cursor.Fail("channel counts are missing", strError);
  return true;
}

// Multiplies nUnits by 10^nShift; false when the result would reach nLimit in size.
bool ScaleUnits(int64_t& nUnits, int nShift, int64_t nLimit) {
  for (int i = 0; i < nShift; ++i) {
    if (nUnits >= nLimit / 10 || nUnits <= -nLimit / 10) return false;
    nUnits *= 10;
  }
  return nUnits < nLimit && nUnits > -nLimit;
}

// Keeps a and b as scaled whole numbers when both are short decimals.
void SetDecimalScale(std::string_view a, std::string_view b, CAnalogChannel& channel) {
  int64_t nA = 0, nB = 0;
  int nDigitsA = 0, nDigitsB = 0;
  if (TrimBlanks(b).empty()) b = "0";
  channel.m_nDecimals = -1;
  if (!ParseDecimalUnits(a, nA, nDigitsA) || !ParseDecimalUnits(b, nB, nDigitsB)) return;
  const int nDecimals = std::max(nDigitsA, nDigitsB);
  const int64_t nLimit = 1000000000000000;  // 10^15: the products below stay exact in a double
  if (nDecimals > 15 || !ScaleUnits(nA, nDecimals - nDigitsA, nLimit) ||
      !ScaleUnits(nB, nDecimals - nDigitsB, nLimit) || nA == 0) {
    return;
  }
  channel.m_nDecimals = nDecimals;
  channel.m_nAUnits = nA;
  channel.m_nBUnits = nB;
  const int64_t nExact = int64_t(1) << 53;
  channel.m_nExactRawLimit = (nExact - (nB < 0 ? -nB : nB)) / (nA < 0 ? -nA : nA);
}

// A number of the line that the server does not need: its default when absent or unreadable.
void ReadSpareDouble(std::string_view text, double& dValue) {
  double dRead = 0.0;
  if (ParseDouble(text, dRead) && std::isfinite(dRead)) dValue = dRead;
}

// a and b: without a readable a (and a readable or empty b) the channel's values stay missing.
void ReadScale(std::string_view a, std::string_view b, CAnalogChannel& channel) {
  const bool bReadable = ParseDouble(a, channel.m_dA) && std::isfinite(channel.m_dA) &&
                         ParseOptionalDouble(b, channel.m_dB) && std::isfinite(channel.m_dB);
  channel.m_bScaleKnown = bReadable;
  if (bReadable) SetDecimalScale(a, b, channel);
}

// An analogue line: 13 fields from 1999 on, 10 in the 1991 form (no primary, secondary, PS).
// Whatever is absent takes the default; fields past the last are ignored.
void ReadAnalogLine(CCfgCursor& cursor, CAnalogChannel& channel) {
  const std::vector<std::string_view> fields = cursor.NextFields();
  ParseInt(FieldAt(fields, 0), channel.m_nIndex);
  channel.m_strName = NameField(FieldAt(fields, 1));
  channel.m_strPhase = std::string(FieldAt(fields, 2));
  channel.m_strCircuit = std::string(FieldAt(fields, 3));
  channel.m_strUnit = std::string(FieldAt(fields, 4));
  ReadScale(FieldAt(fields, 5), FieldAt(fields, 6), channel);
  ReadSpareDouble(FieldAt(fields, 7), channel.m_dSkew);
  double dMin = 0.0, dMax = 0.0;
  if (ParseDouble(FieldAt(fields, 8), dMin) && ParseDouble(FieldAt(fields, 9), dMax) && dMin < dMax) {
    channel.m_dMin = dMin;
    channel.m_dMax = dMax;
    channel.m_bRangeDeclared = true;
  }
  ReadSpareDouble(FieldAt(fields, 10), channel.m_dPrimary);
  ReadSpareDouble(FieldAt(fields, 11), channel.m_dSecondary);
  const std::string_view ps = FieldAt(fields, 12);
  channel.m_chPS = (!ps.empty() && (ps[0] == 'S' || ps[0] == 's')) ? 'S' : 'P';
}

// A digital line: "Dn,ch_id,ph,ccbm,y" from 1999 on, "Dn,ch_id,y" in the 1991 form, which later
// files also use. Absent or unreadable fields take their defaults (the server needs only the name).
void ReadDigitalLine(CCfgCursor& cursor, ComtradeRevision revision, CDigitalChannel& channel) {
  const std::vector<std::string_view> fields = cursor.NextFields();
  ParseInt(FieldAt(fields, 0), channel.m_nIndex);
  channel.m_strName = NameField(FieldAt(fields, 1));
  int nState = 0;
  const bool bShortForm = revision == ComtradeRevision::Rev1991 || (fields.size() == 3 && ParseInt(fields[2], nState));
  if (!bShortForm) {
    channel.m_strPhase = std::string(FieldAt(fields, 2));
    channel.m_strCircuit = std::string(FieldAt(fields, 3));
  }
  if (ParseInt(FieldAt(fields, bShortForm ? 2 : 4), nState)) channel.m_nNormalState = nState;
}

bool ReadChannels(CCfgCursor& cursor, int nAnalogs, int nDigitals, CComtradeConfig& config, std::string& strError) {
  config.m_analogs.assign(nAnalogs, CAnalogChannel());
  for (CAnalogChannel& channel : config.m_analogs) {
    if (cursor.AtEnd()) return cursor.Missing("last analogue channel", strError);
    ReadAnalogLine(cursor, channel);
  }
  config.m_digitals.assign(nDigitals, CDigitalChannel());
  for (CDigitalChannel& channel : config.m_digitals) {
    if (cursor.AtEnd()) return cursor.Missing("last digital channel", strError);
    ReadDigitalLine(cursor, config.m_revision, channel);
  }
  return true;
}

bool ReadRateLine(CCfgCursor& cursor, CRateSegment& segment, std::string& strError) {
  const std::vector<std::string_view> fields = cursor.NextFields();
  if (fields.size() < 2 || !ParseDouble(fields[0], segment.m_dRate) || !ParseInt64(fields[1], segment.m_nEndSample) ||
      segment.m_dRate < 0 || segment.m_nEndSample < 0) {
    return cursor.Fail("sample rate line is unreadable", strError);
  }
  return true;
}

// A line "samp,endsamp" as opposed to a date line, for files that omit it after nrates 0.
bool LooksLikeRateLine(std::string_view line) {
  return line.find('/') == std::string_view::npos && SplitFields(line).size() == 2;
}

bool ReadRates(CCfgCursor& cursor, CComtradeConfig& config, std::string& strError) {
  if (cursor.AtEnd()) return cursor.Missing("line frequency", strError);
  std::vector<std::string_view> fields = cursor.NextFields();
  config.m_dLineFrequency = 0.0;  // not needed: an unreadable one stays 0
  ReadSpareDouble(FieldAt(fields, 0), config.m_dLineFrequency);
  double dFrequency = 0.0;
  config.m_bLineFrequencyRead = ParseDouble(FieldAt(fields, 0), dFrequency) && std::isfinite(dFrequency);
  if (cursor.AtEnd()) return cursor.Missing("number of sample rates", strError);
  fields = cursor.NextFields();
  int nRates = 0;
  if (!ParseInt(FieldAt(fields, 0), nRates) || nRates < 0) {
    return cursor.Fail("number of sample rates is unreadable", strError);
  }
  if (nRates > kMaxRates) {
    return cursor.Fail("number of sample rates " + std::to_string(nRates) + " is over the limit of " +
                           std::to_string(kMaxRates),
                       strError);
  }
  config.m_rates.clear();
  const int nLines = nRates > 0 ? nRates : (!cursor.AtEnd() && LooksLikeRateLine(cursor.Peek()) ? 1 : 0);
  for (int i = 0; i < nLines; ++i) {
    if (cursor.AtEnd()) return cursor.Missing("last sample rate", strError);
    CRateSegment segment;
    if (!ReadRateLine(cursor, segment, strError)) return false;
    if (nRates == 0) segment.m_dRate = 0.0;
    if (!config.m_rates.empty() && segment.m_nEndSample < config.m_rates.back().m_nEndSample) {
      return cursor.Fail("end samples of the rates must not decrease", strError);
    }
    config.m_rates.push_back(segment);
  }
  return true;
}

bool ReadTimeLine(CCfgCursor& cursor, const char* szWhat, CComtradeTime& time, ComtradeRevision revision,
                  std::string& strError) {
  if (cursor.AtEnd()) return cursor.Missing(szWhat, strError);
  const std::vector<std::string_view> fields = cursor.NextFields();
  if (!ParseComtradeTime(FieldAt(fields, 0), FieldAt(fields, 1), revision, time)) {
    return cursor.Fail(std::string(szWhat) + " is unreadable", strError);
  }
  return true;
}

// The data format a file type field names; false for any other text.
bool ParseFileType(std::string_view type, ComtradeFormat& format) {
  if (EqualsNoCase(type, "ASCII")) format = ComtradeFormat::Ascii;
  else if (EqualsNoCase(type, "BINARY")) format = ComtradeFormat::Binary;
  else if (EqualsNoCase(type, "BINARY32")) format = ComtradeFormat::Binary32;
  else if (EqualsNoCase(type, "FLOAT32")) format = ComtradeFormat::Float32;
  else return false;
  return true;
}

// The trigger time is not needed: unreadable, it is taken to be the start time. A file that
// leaves its line out goes on with the file type, which is then not taken for it.
bool ReadTriggerTime(CCfgCursor& cursor, CComtradeConfig& config) {
  ComtradeFormat format = ComtradeFormat::Ascii;
  if (!cursor.AtEnd() && !ParseFileType(FieldAt(SplitFields(cursor.Peek()), 0), format)) {
    const std::vector<std::string_view> fields = cursor.NextFields();
    config.m_bTriggerRead = ParseComtradeTime(FieldAt(fields, 0), FieldAt(fields, 1), config.m_revision,
                                              config.m_triggerTime);
    if (config.m_bTriggerRead) return true;
  }
  config.m_triggerTime = config.m_startTime;
  return true;
}

bool ReadFileType(CCfgCursor& cursor, CComtradeConfig& config, std::string& strError) {
  if (cursor.AtEnd()) return cursor.Missing("data file type", strError);
  const std::string_view type = FieldAt(cursor.NextFields(), 0);
  if (!ParseFileType(type, config.m_format)) {
    return cursor.Fail("data file type \"" + std::string(type) + "\" is unknown", strError);
  }
  return true;
}

// The lines after the file type that 1999 and 2013 add; each may be absent.
bool ReadTrailer(CCfgCursor& cursor, CComtradeConfig& config, std::string& strError) {
  config.m_dTimeMult = 1.0;
  if (cursor.AtEnd()) return true;
  // Needed only when the stamps carry the time; with a sampling rate an unreadable one is let be.
  if (!ParseOptionalDouble(FieldAt(cursor.NextFields(), 0), config.m_dTimeMult) || !std::isfinite(config.m_dTimeMult)) {
    config.m_dTimeMult = 1.0;
    if (config.TimeFromStamps()) return cursor.Fail("time multiplier is unreadable", strError);
  }
  if (!(config.m_dTimeMult > 0.0)) config.m_dTimeMult = 1.0;  // a zero factor would stop the clock
  if (cursor.AtEnd()) return true;
  std::vector<std::string_view> fields = cursor.NextFields();
  config.m_strTimeCode = std::string(FieldAt(fields, 0));
  config.m_strLocalCode = std::string(FieldAt(fields, 1));
  if (cursor.AtEnd()) return true;
  fields = cursor.NextFields();
  config.m_strTmqCode = std::string(FieldAt(fields, 0));
  ParseInt(FieldAt(fields, 1), config.m_nLeapSecond);
  return true;
}

}  // namespace

ComtradeRevision NearestRevision(int nYear) {
  if (nYear < 1995) return ComtradeRevision::Rev1991;
  if (nYear <= 2006) return ComtradeRevision::Rev1999;
  return ComtradeRevision::Rev2013;
}

bool ParseComtradeConfig(std::string_view text, CComtradeConfig& config, std::string& strError, int nFirstLine) {
  CCfgCursor cursor(text, nFirstLine);
  CComtradeConfig parsed;
  int nAnalogs = 0, nDigitals = 0;
  if (!ReadStationLine(cursor, parsed, strError) || !ReadCountLine(cursor, nAnalogs, nDigitals, strError) ||
      !ReadChannels(cursor, nAnalogs, nDigitals, parsed, strError) || !ReadRates(cursor, parsed, strError) ||
      !ReadTimeLine(cursor, "start time", parsed.m_startTime, parsed.m_revision, strError) ||
      !ReadTriggerTime(cursor, parsed) || !ReadFileType(cursor, parsed, strError) ||
      !ReadTrailer(cursor, parsed, strError)) {
    return false;
  }
  config = std::move(parsed);
  return true;
}
