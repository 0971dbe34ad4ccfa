// Reading the index's fields of a recording from its configuration.
#include "standins/frserver/index/index_record.h"

#include <sys/stat.h>

#include <cstdio>

#include "standins/comtrade/comtrade_reader.h"
#include "standins/comtrade/comtrade_time.h"
#include "standins/comtrade/text_codec.h"
#include "standins/comtrade/time_precision.h"

namespace fs = std::filesystem;

namespace {

// Microseconds on one scale, so keys compare as plain integers. No time zone is applied: the clock
// time counts as written.
int64_t KeyOf(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int64_t nMicro) {
  const int64_t nSeconds = DaysFromCivil(nYear, nMonth, nDay) * 86400 + nHour * 3600 + nMinute * 60 + nSecond;
  return nSeconds * 1000000 + nMicro;
}

std::optional<double> SpanOf(const CComtradeConfig& config) {
  // With times taken from the stamps, the rates do not tell the length.
  if (config.TimeFromStamps()) return std::nullopt;
  double dSeconds = 0.0;
  int64_t nFrom = 0;
  for (const CRateSegment& segment : config.m_rates) {
    // End samples count from the start of the recording, so a segment holds the difference to the
    // one before. 1000 per second up to sample 500, then 200 per second up to 600, gives 0.5 + 0.5
    // = 1 second.
    dSeconds += static_cast<double>(segment.m_nEndSample - nFrom) / segment.m_dRate;
    nFrom = segment.m_nEndSample;
  }
  return dSeconds;
}

}  // namespace

bool StatFile(const fs::path& path, int64_t& nSize, int64_t& nMtimeNs) {
  struct stat status;
  // stat follows links, so a link is judged by its target. On false, the outputs are left as they
  // were.
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  nSize = static_cast<int64_t>(status.st_size);
  nMtimeNs = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  return true;
}

int64_t TimeKey(const CComtradeTime& time) {
  int64_t nMicro = time.m_nFraction;
  // Brings the fraction to six digits; at most one of the two loops runs. 250 with 3 digits
  // becomes 250000, and 123456789 with 9 digits is cut to 123456.
  for (int n = time.m_nFractionDigits; n > 6; --n) nMicro /= 10;
  for (int n = time.m_nFractionDigits; n < 6; ++n) nMicro *= 10;
  return KeyOf(time.m_nYear, time.m_nMonth, time.m_nDay, time.m_nHour, time.m_nMinute, time.m_nSecond, nMicro);
}

bool ParseTimeKey(const std::string& strText, bool bLatest, int64_t& nKey) {
  // Parts the text leaves out keep these values, so "2024-05-06" means the day's first
  // microsecond, or with bLatest its last. That lets a short text serve as either end of a range.
  int nYear = 0, nMonth = 0, nDay = 0, nHour = bLatest ? 23 : 0, nMinute = bLatest ? 59 : 0;
  int nSecond = bLatest ? 59 : 0, nUsed = 0;
  int64_t nMicro = bLatest ? 999999 : 0;
  // %n is not counted in the result, and the length of 10 demands full width: "2024-5-6" uses only
  // 8 characters and is refused.
  if (std::sscanf(strText.c_str(), "%4d-%2d-%2d%n", &nYear, &nMonth, &nDay, &nUsed) != 3 || nUsed != 10) return false;
  size_t nAt = 10;
  if (nAt < strText.size()) {
    if (strText[nAt] != ' ' && strText[nAt] != 'T') return false;
    if (std::sscanf(strText.c_str() + nAt + 1, "%2d:%2d%n", &nHour, &nMinute, &nUsed) != 2 || nUsed != 5) return false;
    // Five characters of time and the separator before them.
    nAt += 6;
    if (nAt < strText.size()) {
      if (std::sscanf(strText.c_str() + nAt, ":%2d%n", &nSecond, &nUsed) != 1 || nUsed != 3) return false;
      nAt += 3;
    }
    if (nAt < strText.size()) {
      if (strText[nAt] != '.' || nAt + 1 == strText.size()) return false;
      nMicro = 0;
      int nDigits = 0;
      for (++nAt; nAt < strText.size(); ++nAt, ++nDigits) {
        const char ch = strText[nAt];
        // Up to nine digits are accepted, but those after the sixth are only checked, not used.
        if (ch < '0' || ch > '9' || nDigits >= 9) return false;
        if (nDigits < 6) nMicro = nMicro * 10 + (ch - '0');
      }
      // Missing digits are filled up: ".25" becomes 250000, or 259999 with bLatest, the last
      // microsecond that begins with .25.
      for (; nDigits < 6; ++nDigits) nMicro = nMicro * 10 + (bLatest ? 9 : 0);
    }
  }
  // Second 60 is let through for leap seconds and gives the same key as second 0 of the next
  // minute. nKey is set only once all checks have passed.
  if (nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour > 23 || nMinute > 59 || nSecond > 60) return false;
  nKey = KeyOf(nYear, nMonth, nDay, nHour, nMinute, nSecond, nMicro);
  return true;
}

std::string FormatUtcNs(int64_t nNs) {
  const time_t nSeconds = static_cast<time_t>(nNs / 1000000000);
  struct tm parts;
  gmtime_r(&nSeconds, &parts);
  char szText[96];
  std::snprintf(szText, sizeof szText, "%04d-%02d-%02d %02d:%02d:%02d.%06d", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(nNs % 1000000000 / 1000));
  return szText;
}

// The folder watch and the group scan both key groups by this form, so a name must pass through
// here on both sides for the keys to match.
std::string WellFormed(const std::string& strText) {
  if (IsValidUtf8(strText)) return strText;
  std::string strOut;
  CTextCodec("UTF-8", "UTF-8").ConvertKeepingBytes(strText, strOut);
  return strOut;
}

void ReadIndexFields(const fs::path& cfgPath, const std::string& strEncoding, CIndexRecord& record) {
  CComtradeConfig config;
  std::string strError;
  // When the configuration cannot be read, the record keeps what the caller put in it.
  if (!LoadComtradeConfig(cfgPath, strEncoding, config, strError)) return;
  record.strStart = FormatIsoTime(config.m_startTime);
  record.nStartKey = TimeKey(config.m_startTime);
  record.strTrigger = config.m_bTriggerRead ? FormatIsoTime(config.m_triggerTime) : std::string();
  record.strStation = WellFormed(config.m_strStation);
  record.strDevice = WellFormed(config.m_strDevice);
  record.nRevision = config.m_nRevisionYear;
  // The count is the one the configuration gives; the data file is not opened here.
  record.nSamples = config.AnnouncedSamples();
  record.span = SpanOf(config);
  record.nAnalogs = static_cast<int>(config.m_analogs.size());
  record.nDigitals = static_cast<int>(config.m_digitals.size());
}
