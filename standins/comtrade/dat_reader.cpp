// Reading the sample part of a COMTRADE recording: ASCII rows, or binary rows of 16-bit, 32-bit
// or floating-point analogue values, little-endian.
#include "standins/comtrade/dat_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "standins/comtrade/text_fields.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The markers of a missing ASCII value: 999999 in 1991, 99999 in 1999; 2013 leaves the field
// empty. Recorders still write either marker in any revision: outside the declared range it
// counts as missing there too.
constexpr double kAsciiMissing1991 = 999999.0;
constexpr double kAsciiMissing = 99999.0;
constexpr uint32_t kMissingStamp32 = 0xFFFFFFFFu;

// A product too large for a double is no value to show.
double FiniteOrMissing(double dValue) { return std::isfinite(dValue) ? dValue : kNaN; }

// a·x+b for a whole stored value x: computed exactly in decimal units and rounded once when
// the factors are short decimals, so 0.6966 times 3 gives 2.0898 and not 2.0898000000000003.
double ScaleWhole(const CAnalogChannel& channel, int64_t nRaw) {
  static const double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const int64_t nMagnitude = nRaw < 0 ? -nRaw : nRaw;
  if (channel.m_nDecimals < 0 || nMagnitude > channel.m_nExactRawLimit) {
    return FiniteOrMissing(channel.m_dA * static_cast<double>(nRaw) + channel.m_dB);
  }
  const double dUnits = static_cast<double>(nRaw * channel.m_nAUnits + channel.m_nBUnits);
  const double dValue = dUnits / kPowersOfTen[channel.m_nDecimals];
  return dValue;
}

// Empties the sample vectors and reserves room for the expected number of rows.
void PrepareSamples(CComtradeRecording& recording, size_t nExpectedRows) {
  const CComtradeConfig& config = recording.m_config;
  recording.m_nSamples = 0;
  recording.m_timeStamps.clear();
  recording.m_timeStamps.reserve(nExpectedRows);
  recording.m_analogValues.assign(config.m_analogs.size(), std::vector<double>());
  for (auto& values : recording.m_analogValues) values.reserve(nExpectedRows);
  recording.m_digitalValues.assign(config.m_digitals.size(), std::vector<uint8_t>());
  for (auto& values : recording.m_digitalValues) values.reserve(nExpectedRows);
  recording.m_bFloatValues = config.m_format == ComtradeFormat::Float32;
}

// Rows the data file may hold at most: the announced count, or no limit when there is none.
size_t RowLimit(const CComtradeConfig& config) {
  const int64_t nAnnounced = config.AnnouncedSamples();
  const size_t nMax = std::numeric_limits<size_t>::max();
  // Compared before the cast: a count past 32 bits must not wrap to a small one.
  return nAnnounced > 0 && static_cast<uint64_t>(nAnnounced) < nMax ? static_cast<size_t>(nAnnounced) : nMax;
}

size_t AnalogWidth(ComtradeFormat format) { return format == ComtradeFormat::Binary ? 2 : 4; }

size_t BinaryRowSize(const CComtradeConfig& config) {
  return 8 + config.m_analogs.size() * AnalogWidth(config.m_format) + 2 * ((config.m_digitals.size() + 15) / 16);
}

// The non-blank lines of an ASCII data text: its rows.
size_t FilledLines(std::string_view text) {
  size_t nAt = 0, nFilled = 0;
  std::string_view line;
  while (NextLine(text, nAt, line)) nFilled += TrimBlanks(line).empty() ? 0 : 1;
  return nFilled;
}

size_t DataRows(std::string_view data, const CComtradeConfig& config) {
  const size_t nRows = config.m_format == ComtradeFormat::Ascii ? FilledLines(StripPadding(data))
                                                                : data.size() / BinaryRowSize(config);
  return std::min(nRows, RowLimit(config));
}

// Notes why one of the first two samples has no time, when the stamps carry it: nothing else
// needs them, so only the interval, which they give, is lost.
void NoteStampFault(CComtradeRecording& recording, size_t nRow, const std::string& strWhat) {
  if (!recording.m_config.TimeFromStamps() || nRow >= 2 || !recording.m_strTimingFault.empty()) return;
  recording.m_strTimingFault = "data row " + std::to_string(nRow + 1) + ": " + strWhat;
}

bool IsAsciiMissingMarker(double dRaw, const CAnalogChannel& channel, ComtradeRevision revision) {
  if (dRaw != kAsciiMissing && dRaw != kAsciiMissing1991) return false;
  if (revision == ComtradeRevision::Rev1991 && dRaw == kAsciiMissing1991) return true;
  if (revision == ComtradeRevision::Rev1999 && dRaw == kAsciiMissing) return true;
  return channel.m_bRangeDeclared && (dRaw < channel.m_dMin || dRaw > channel.m_dMax);
}

// One ASCII value in engineering units; NaN when it is absent, unreadable or the missing marker.
double ReadAsciiAnalog(std::string_view field, const CAnalogChannel& channel, ComtradeRevision revision) {
  field = TrimBlanks(field);
  double dRaw = 0.0;
  if (!channel.m_bScaleKnown || field.empty() || !ParseDouble(field, dRaw) || !std::isfinite(dRaw) ||
      IsAsciiMissingMarker(dRaw, channel, revision)) {
    return kNaN;
  }
  if (std::fabs(dRaw) < 9e15 && dRaw == std::floor(dRaw)) return ScaleWhole(channel, static_cast<int64_t>(dRaw));
  return FiniteOrMissing(channel.m_dA * dRaw + channel.m_dB);
}

uint8_t ReadAsciiState(std::string_view field) {
  int nState = 0;
  if (!ParseInt(field, nState)) return kMissingState;
  return nState != 0 ? 1 : 0;
}

// The field of a row, or an empty text when the row ends earlier: what a row lacks is missing.
std::string_view RowField(const std::vector<std::string_view>& fields, size_t nIndex) {
  return nIndex < fields.size() ? fields[nIndex] : std::string_view();
}

// The time stamp of a row; kMissingStamp when it is absent or unreadable, which never fails the
// recording: with a sampling rate the stamps are not needed at all.
void ReadAsciiStamp(std::string_view field, size_t nRow, CComtradeRecording& recording) {
  const std::string_view stamp = TrimBlanks(field);
  int64_t nStamp = kMissingStamp;
  if (stamp.empty()) {
    NoteStampFault(recording, nRow, "time stamp is missing");
  } else if (!ParseInt64(stamp, nStamp)) {
    nStamp = kMissingStamp;
    NoteStampFault(recording, nRow, "time stamp \"" + std::string(stamp) + "\" is unreadable");
  }
  recording.m_timeStamps.push_back(nStamp);
}

void ReadAsciiRow(const std::vector<std::string_view>& fields, size_t nRow, CComtradeRecording& recording) {
  const CComtradeConfig& config = recording.m_config;
  ReadAsciiStamp(RowField(fields, 1), nRow, recording);
  for (size_t i = 0; i < config.m_analogs.size(); ++i) {
    recording.m_analogValues[i].push_back(
        ReadAsciiAnalog(RowField(fields, 2 + i), config.m_analogs[i], config.m_revision));
  }
  const size_t nFirstDigital = 2 + config.m_analogs.size();
  for (size_t i = 0; i < config.m_digitals.size(); ++i) {
    recording.m_digitalValues[i].push_back(ReadAsciiState(RowField(fields, nFirstDigital + i)));
  }
}

void ReadAsciiData(std::string_view text, CComtradeRecording& recording) {
  // Two walks over the lines in place of a list of them: a data file of empty lines would
  // otherwise cost sixteen bytes of list for each byte of file.
  text = StripPadding(text);
  const size_t nLimit = RowLimit(recording.m_config);
  PrepareSamples(recording, std::min(nLimit, FilledLines(text)));
  size_t nAt = 0;
  std::string_view line;
  const size_t nFields = 2 + recording.m_config.m_analogs.size() + recording.m_config.m_digitals.size();
  std::vector<std::string_view> fields;
  fields.reserve(nFields + 1);
  size_t nRow = 0;
  for (nAt = 0; NextLine(text, nAt, line);) {
    if (TrimBlanks(line).empty()) continue;
    if (nRow >= nLimit) {
      ++recording.m_nRowsLeft;
      continue;
    }
    SplitRawFields(line, fields);
    ReadAsciiRow(fields, nRow, recording);
    ++nRow;
  }
  recording.m_nSamples = nRow;
}

uint16_t LoadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t LoadU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// One analogue value of a binary row in engineering units; NaN for the format's missing marker,
// which 1991 does not have (there 0x8000 is the value -32768).
double DecodeBinaryAnalog(const unsigned char* p, const CComtradeConfig& config, const CAnalogChannel& channel) {
  if (!channel.m_bScaleKnown) return kNaN;
  const bool bHasMarker = config.m_revision != ComtradeRevision::Rev1991;
  switch (config.m_format) {
    case ComtradeFormat::Binary: {
      const uint16_t nRaw = LoadU16(p);
      if (nRaw == 0x8000u && bHasMarker) return kNaN;
      return ScaleWhole(channel, static_cast<int16_t>(nRaw));
    }
    case ComtradeFormat::Binary32: {
      const uint32_t nRaw = LoadU32(p);
      if (nRaw == 0x80000000u && bHasMarker) return kNaN;
      return ScaleWhole(channel, static_cast<int32_t>(nRaw));
    }
    default: {
      const uint32_t nBits = LoadU32(p);
      float fRaw = 0.0f;
      std::memcpy(&fRaw, &nBits, sizeof fRaw);
      if (!std::isfinite(fRaw)) return kNaN;
      // Float data stay floats: scaled in single precision, so every value is exactly a float.
      // The volatile store drops the excess precision that x87 arithmetic keeps in registers.
      volatile float fValue = static_cast<float>(channel.m_dA) * fRaw + static_cast<float>(channel.m_dB);
      if (!std::isfinite(fValue)) return kNaN;
      return fValue;
    }
  }
}

void ReadBinaryRow(const unsigned char* pRow, size_t nRow, CComtradeRecording& recording) {
  const CComtradeConfig& config = recording.m_config;
  const uint32_t nStamp = LoadU32(pRow + 4);
  if (nStamp == kMissingStamp32) NoteStampFault(recording, nRow, "time stamp is missing (0xFFFFFFFF)");
  recording.m_timeStamps.push_back(nStamp == kMissingStamp32 ? kMissingStamp : static_cast<int64_t>(nStamp));
  const size_t nWidth = AnalogWidth(config.m_format);
  const unsigned char* p = pRow + 8;
  for (size_t i = 0; i < config.m_analogs.size(); ++i, p += nWidth) {
    recording.m_analogValues[i].push_back(DecodeBinaryAnalog(p, config, config.m_analogs[i]));
  }
  for (size_t i = 0; i < config.m_digitals.size(); ++i) {
    const uint16_t nWord = LoadU16(p + 2 * (i / 16));
    recording.m_digitalValues[i].push_back((nWord >> (i % 16)) & 1u);
  }
}

void ReadBinaryData(std::string_view data, CComtradeRecording& recording) {
  const CComtradeConfig& config = recording.m_config;
  const size_t nRowSize = BinaryRowSize(config);
  const size_t nWholeRows = data.size() / nRowSize;
  const size_t nRows = std::min(nWholeRows, RowLimit(config));
  PrepareSamples(recording, nRows);
  const unsigned char* pData = reinterpret_cast<const unsigned char*>(data.data());
  for (size_t nRow = 0; nRow < nRows; ++nRow) ReadBinaryRow(pData + nRow * nRowSize, nRow, recording);
  recording.m_nSamples = nRows;
  recording.m_nRowsLeft = nWholeRows - nRows;
}

}  // namespace

size_t SampleBytes(std::string_view data, const CComtradeConfig& config) {
  const size_t nPerRow = sizeof(int64_t) + config.m_analogs.size() * sizeof(double) + config.m_digitals.size();
  const size_t nRows = DataRows(data, config);
  return nRows > std::numeric_limits<size_t>::max() / nPerRow ? std::numeric_limits<size_t>::max() : nRows * nPerRow;
}

void ReadComtradeData(std::string_view data, CComtradeRecording& recording) {
  recording.m_strTimingFault.clear();
  recording.m_nRowsLeft = 0;
  if (recording.m_config.m_format == ComtradeFormat::Ascii) ReadAsciiData(data, recording);
  else ReadBinaryData(data, recording);
  if (recording.m_nSamples < 2) recording.m_strTimingFault.clear();  // no interval to give anyway
}
