// Writing COMTRADE recordings.
#include "standins/comtrade/comtrade_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>

#include "standins/comtrade/comtrade_time.h"
#include "standins/comtrade/comtrade_timing.h"
#include "standins/comtrade/text_codec.h"

namespace fs = std::filesystem;

namespace {

// Without a precision, to_chars gives the shortest text that reads back as the same double, and it
// ignores the locale, so no decimal comma can split a field. It writes no terminating zero, hence
// the length taken from result.ptr; 32 characters are enough for a double in this form.
std::string NumberText(double dValue) {
  char szText[32];
  const auto result = std::to_chars(szText, szText + sizeof szText, dValue);
  return std::string(szText, result.ptr);
}

const char* FormatName(ComtradeFormat format) {
  switch (format) {
    case ComtradeFormat::Ascii:
      return "ASCII";
    case ComtradeFormat::Binary:
      return "BINARY";
    case ComtradeFormat::Binary32:
      return "BINARY32";
    default:
      return "FLOAT32";
  }
}

bool Is1991(const CWriteOptions& options) { return options.m_revision == ComtradeRevision::Rev1991; }

void AppendLine(std::string& strText, const std::string& strLine, const CWriteOptions& options) {
  strText += strLine;
  strText += options.m_strLineEnd;
}

// Gives ten fields for 1991 and thirteen for later revisions, which add the primary and secondary
// ratio and the P or S letter.
std::string AnalogLine(const CAnalogChannel& channel, const CWriteOptions& options) {
  std::string strLine = std::to_string(channel.m_nIndex) + "," + channel.m_strName + "," + channel.m_strPhase + "," +
                        channel.m_strCircuit + "," + channel.m_strUnit + "," + NumberText(channel.m_dA) + "," +
                        NumberText(channel.m_dB) + "," + NumberText(channel.m_dSkew) + "," +
                        NumberText(channel.m_dMin) + "," + NumberText(channel.m_dMax);
  if (!Is1991(options)) {
    strLine += "," + NumberText(channel.m_dPrimary) + "," + NumberText(channel.m_dSecondary) + "," +
               std::string(1, channel.m_chPS);
  }
  return strLine;
}

std::string DigitalLine(const CDigitalChannel& channel, const CWriteOptions& options) {
  const std::string strState = std::to_string(channel.m_nNormalState);
  if (Is1991(options)) return std::to_string(channel.m_nIndex) + "," + channel.m_strName + "," + strState;
  return std::to_string(channel.m_nIndex) + "," + channel.m_strName + "," + channel.m_strPhase + "," +
         channel.m_strCircuit + "," + strState;
}

void AppendRates(std::string& strText, const CComtradeConfig& config, const CWriteOptions& options) {
  // Time from stamps is written as a rate count of 0 that is still followed by one line, which
  // carries the sample count: 1000 samples give "0" and then "0,1000".
  if (config.TimeFromStamps()) {
    AppendLine(strText, "0", options);
    AppendLine(strText, "0," + std::to_string(config.AnnouncedSamples()), options);
    return;
  }
  AppendLine(strText, std::to_string(config.m_rates.size()), options);
  for (const CRateSegment& segment : config.m_rates) {
    AppendLine(strText, NumberText(segment.m_dRate) + "," + std::to_string(segment.m_nEndSample), options);
  }
}

// The stored value of an engineering value, or the missing marker when the value is NaN.
int64_t StoredInteger(double dValue, const CAnalogChannel& channel, int64_t nLimit, int64_t nMissing) {
  // NaN has to be caught before the cast below, because converting it to an integer is undefined.
  if (std::isnan(dValue)) return nMissing;
  // Inverts a·x+b and rounds to the nearest whole number: with a = 0.5 and b = 1, the value 3.6
  // gives 5.2 and is stored as 5.
  const double dRaw = std::round((dValue - channel.m_dB) / channel.m_dA);
  // Values out of range are clamped to plus or minus nLimit before the cast. Callers pass a limit
  // that leaves their missing marker outside this range, so a real value cannot be stored as the
  // marker.
  if (dRaw > static_cast<double>(nLimit)) return nLimit;
  if (dRaw < -static_cast<double>(nLimit)) return -nLimit;
  return static_cast<int64_t>(dRaw);
}

float StoredFloat(double dValue, const CAnalogChannel& channel) {
  if (std::isnan(dValue)) {
    // The missing marker is a fixed bit pattern with all bits set, itself a NaN. It is copied with
    // memcpy because a numeric conversion would give the number 4294967295 instead.
    const uint32_t nBits = 0xFFFFFFFFu;
    float fMissing = 0.0f;
    std::memcpy(&fMissing, &nBits, sizeof fMissing);
    return fMissing;
  }
  return static_cast<float>((dValue - channel.m_dB) / channel.m_dA);
}

// The raw time stamp of each sample: the recording's own, or the time in stamp units.
int64_t StampOf(const CComtradeRecording& recording, size_t nIndex) {
  // The recording's own stamps are used when there is one for each sample. Otherwise the stamp is
  // worked out from the sample time, undoing the multiplier and unit that a reader will apply: at
  // 1000 Hz with multiplier 1, index 3 lies at 3000 µs and gets stamp 3000, or 3000000 when stamps
  // count nanoseconds.
  if (recording.m_timeStamps.size() == recording.m_nSamples) return recording.m_timeStamps[nIndex];
  const CComtradeConfig& config = recording.m_config;
  return std::llround(SampleTimeMicroseconds(recording, nIndex) /
                      (config.m_dTimeMult * config.StampUnitMicroseconds()));
}

void AppendAsciiRow(std::string& strText, const CComtradeRecording& recording, size_t nRow,
                    const CWriteOptions& options) {
  const CComtradeConfig& config = recording.m_config;
  const int64_t nStamp = StampOf(recording, nRow);
  strText += std::to_string(nRow + 1) + ",";
  // A missing stamp leaves its field empty; the comma before the next value keeps the columns in
  // place.
  if (nStamp != kMissingStamp) strText += std::to_string(nStamp);
  // The missing marker of each revision: 999999 (1991), 99999 (1999), an empty field (2013).
  const bool bBlankMissing = options.m_revision == ComtradeRevision::Rev2013;
  const int64_t nMarker = Is1991(options) ? 999999 : 99999;
  for (size_t i = 0; i < config.m_analogs.size(); ++i) {
    const double dValue = recording.m_analogValues[i][nRow];
    strText += ",";
    if (std::isnan(dValue) && bBlankMissing) continue;
    // The limit is one below the marker, so 1999 values stop at 99998 and 1991 values at 999998.
    strText += std::to_string(StoredInteger(dValue, config.m_analogs[i], nMarker - 1, nMarker));
  }
  for (size_t i = 0; i < config.m_digitals.size(); ++i) {
    const uint8_t nState = recording.m_digitalValues[i][nRow];
    strText += nState == kMissingState ? "," : nState ? ",1" : ",0";
  }
  strText += options.m_strLineEnd;
}

void AppendLittleEndian(std::string& strBytes, uint32_t nValue, int nBytes) {
  // Shifting puts the lowest byte first whatever the host's byte order: 0x1234 in two bytes
  // becomes 34 12. nBytes must not exceed 4, the width of nValue.
  for (int i = 0; i < nBytes; ++i) strBytes += static_cast<char>((nValue >> (8 * i)) & 0xFF);
}

void AppendBinaryAnalog(std::string& strBytes, double dValue, const CAnalogChannel& channel, ComtradeFormat format) {
  if (format == ComtradeFormat::Binary) {
    // The cast wraps negative values modulo 2^32, and the low two bytes are then the 16-bit two's
    // complement: -2 is written as FE FF. Real values stop at -32767, which keeps -32768 for
    // missing ones.
    AppendLittleEndian(strBytes, static_cast<uint32_t>(StoredInteger(dValue, channel, 32767, -32768)), 2);
  } else if (format == ComtradeFormat::Binary32) {
    const int64_t nRaw = StoredInteger(dValue, channel, 2147483647, -2147483647 - 1);
    AppendLittleEndian(strBytes, static_cast<uint32_t>(static_cast<int32_t>(nRaw)), 4);
  } else {
    const float fRaw = StoredFloat(dValue, channel);
    uint32_t nBits = 0;
    std::memcpy(&nBits, &fRaw, sizeof nBits);
    AppendLittleEndian(strBytes, nBits, 4);
  }
}

void AppendBinaryRow(std::string& strBytes, const CComtradeRecording& recording, size_t nRow,
                     const CWriteOptions& options) {
  const CComtradeConfig& config = recording.m_config;
  const int64_t nStamp = StampOf(recording, nRow);
  // Rows have a fixed size: four bytes each for number and stamp, two or four per analog channel,
  // and two for each started group of 16 digital channels. Three analogs and 17 digitals in BINARY
  // take 4 + 4 + 6 + 4 = 18 bytes.
  AppendLittleEndian(strBytes, static_cast<uint32_t>(nRow + 1), 4);
  AppendLittleEndian(strBytes, nStamp == kMissingStamp ? 0xFFFFFFFFu : static_cast<uint32_t>(nStamp), 4);
  for (size_t i = 0; i < config.m_analogs.size(); ++i) {
    AppendBinaryAnalog(strBytes, recording.m_analogValues[i][nRow], config.m_analogs[i], options.m_format);
  }
  for (size_t nWord = 0; nWord * 16 < config.m_digitals.size(); ++nWord) {
    uint32_t nBits = 0;
    for (size_t k = 0; k < 16 && nWord * 16 + k < config.m_digitals.size(); ++k) {
      // Channel k of a word sits in bit k, so the digital channel at index 17 is bit 1 of the
      // second word. Comparing with 1 makes kMissingState come out as 0.
      if (recording.m_digitalValues[nWord * 16 + k][nRow] == 1) nBits |= 1u << k;  // binary has no missing state
    }
    AppendLittleEndian(strBytes, nBits, 2);
  }
}

std::string CffText(const std::string& strCfg, const std::string& strDat, const CWriteOptions& options) {
  std::string strFile;
  AppendLine(strFile, "--- file type: CFG ---", options);
  // The configuration text already ends with a line end, so the next section header starts on its
  // own line. The INF and HDR sections are left empty.
  strFile += strCfg;
  AppendLine(strFile, "--- file type: INF ---", options);
  AppendLine(strFile, "--- file type: HDR ---", options);
  if (options.m_format == ComtradeFormat::Ascii) {
    AppendLine(strFile, "--- file type: DAT ASCII ---", options);
  } else {
    // Binary data may contain bytes that look like line ends, so the header gives their exact
    // length. Nothing may be added to strDat after this count is taken.
    AppendLine(strFile,
               std::string("--- file type: DAT ") + FormatName(options.m_format) + ": " +
                   std::to_string(strDat.size()) + " ---",
               options);
  }
  return strFile + strDat;
}

}  // namespace

bool WriteFileBytes(const fs::path& path, const std::string& strBytes, std::string& strError) {
  // Binary mode keeps the line ends and data bytes exactly as composed, without translation by the
  // platform.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
  // Closing before the test flushes the buffer, so a write that fails late is also reported. A
  // failed open leaves the stream in error too, so the one check covers it.
  out.close();
  if (!out) strError = "cannot write " + path.string();
  return static_cast<bool>(out);
}

std::string ComposeCfgText(const CComtradeConfig& config, const CWriteOptions& options) {
  std::string strText;
  std::string strStation = config.m_strStation + "," + config.m_strDevice;
  // The revision and data format come from the options, not from the configuration, so a recording
  // can be written in another form than the one it was read from.
  if (!Is1991(options)) strStation += "," + std::to_string(static_cast<int>(options.m_revision));
  AppendLine(strText, strStation, options);
  const size_t nAnalogs = config.m_analogs.size(), nDigitals = config.m_digitals.size();
  AppendLine(strText,
             std::to_string(nAnalogs + nDigitals) + "," + std::to_string(nAnalogs) + "A," + std::to_string(nDigitals) +
                 "D",
             options);
  for (const CAnalogChannel& channel : config.m_analogs) AppendLine(strText, AnalogLine(channel, options), options);
  for (const CDigitalChannel& channel : config.m_digitals) AppendLine(strText, DigitalLine(channel, options), options);
  AppendLine(strText, NumberText(config.m_dLineFrequency), options);
  AppendRates(strText, config, options);
  AppendLine(strText, FormatCfgTime(config.m_startTime, options.m_revision), options);
  AppendLine(strText, FormatCfgTime(config.m_triggerTime, options.m_revision), options);
  AppendLine(strText, FormatName(options.m_format), options);
  // The line order is fixed and later revisions only append: 1991 ends with the format, 1999 adds
  // the time multiplier, and 2013 adds the time codes and the time quality line.
  if (Is1991(options)) return strText;
  AppendLine(strText, NumberText(config.m_dTimeMult), options);
  if (options.m_revision != ComtradeRevision::Rev2013) return strText;
  AppendLine(strText, config.m_strTimeCode + "," + config.m_strLocalCode, options);
  AppendLine(strText, config.m_strTmqCode + "," + std::to_string(config.m_nLeapSecond), options);
  return strText;
}

std::string ComposeDatBytes(const CComtradeRecording& recording, const CWriteOptions& options) {
  std::string strBytes;
  // Values are indexed without a check, so each channel of the configuration needs a value vector
  // of at least m_nSamples entries.
  for (size_t nRow = 0; nRow < recording.m_nSamples; ++nRow) {
    if (options.m_format == ComtradeFormat::Ascii) AppendAsciiRow(strBytes, recording, nRow, options);
    else AppendBinaryRow(strBytes, recording, nRow, options);
  }
  return strBytes;
}

bool WriteComtrade(const CComtradeRecording& recording, const fs::path& basePath, const CWriteOptions& options,
                   std::string& strError) {
  const bool bNewOnly = options.m_bSingleFile || options.m_format == ComtradeFormat::Binary32 ||
                        options.m_format == ComtradeFormat::Float32;
  if (bNewOnly && options.m_revision != ComtradeRevision::Rev2013) {
    strError = "BINARY32, FLOAT32 and the single file need revision 2013";
    return false;
  }
  std::string strCfg;
  // Only the configuration text is converted; the data bytes are written as composed. This happens
  // before a file is opened, so an unknown encoding leaves existing files untouched.
  if (!CTextCodec("UTF-8", options.m_strEncoding).Convert(ComposeCfgText(recording.m_config, options), strCfg)) {
    strError = "unknown character encoding \"" + options.m_strEncoding + "\"";
    return false;
  }
  const std::string strDat = ComposeDatBytes(recording, options);
  const std::string strBase = basePath.string();
  // The extension is appended, not replaced, so a base name such as "run.1" gives "run.1.cff".
  if (options.m_bSingleFile) return WriteFileBytes(strBase + ".cff", CffText(strCfg, strDat, options), strError);
  // The data file is not attempted when the configuration fails. If the data file fails, the new
  // .cfg stays on disk although the result is false.
  return WriteFileBytes(strBase + ".cfg", strCfg, strError) && WriteFileBytes(strBase + ".dat", strDat, strError);
}
