// Configuration times at full precision.
#include "standins/comtrade/time_precision.h"

#include <cstdio>

namespace {

bool IsCalendarDate(const CComtradeTime& time) {
  return time.m_nMonth >= 1 && time.m_nMonth <= 12 && time.m_nDay >= 1 && time.m_nDay <= 31;
}

// The fraction in nanoseconds, whatever its number of digits.
int64_t FractionNanoseconds(const CComtradeTime& time) {
  int64_t nFraction = time.m_nFraction;
  for (int i = time.m_nFractionDigits; i < 9; ++i) nFraction *= 10;
  for (int i = time.m_nFractionDigits; i > 9; --i) nFraction /= 10;
  return nFraction;
}

// Seconds since 1970 (a leap second 60 runs on into the next minute, as the clock writes it).
int64_t EpochSeconds(const CComtradeTime& time) {
  const int64_t nDays = DaysFromCivil(time.m_nYear, time.m_nMonth, time.m_nDay);
  return ((nDays * 24 + time.m_nHour) * 60 + time.m_nMinute) * 60 + time.m_nSecond;
}

}  // namespace

std::string FormatIsoTimeAsWritten(const CComtradeTime& time) {
  char szText[64];
  int nLength = std::snprintf(szText, sizeof szText, "%04d-%02d-%02d %02d:%02d:%02d", time.m_nYear, time.m_nMonth,
                              time.m_nDay, time.m_nHour, time.m_nMinute, time.m_nSecond);
  const int nDigits = time.m_nFractionDigits < 0 ? 0 : time.m_nFractionDigits > 9 ? 9 : time.m_nFractionDigits;
  if (nDigits > 0 && nLength > 0) {
    std::snprintf(szText + nLength, sizeof szText - nLength, ".%0*lld", nDigits,
                  static_cast<long long>(time.m_nFraction));
  }
  return szText;
}

bool NanosecondsBetween(const CComtradeTime& from, const CComtradeTime& to, int64_t& nNanoseconds) {
  if (!IsCalendarDate(from) || !IsCalendarDate(to)) return false;
  // Years are below 2^31 as read, so the seconds fit; nanoseconds only for differences of
  // less than about 292 years.
  const int64_t nSeconds = EpochSeconds(to) - EpochSeconds(from);
  constexpr int64_t kMaxSeconds = 9000000000;
  if (nSeconds > kMaxSeconds || nSeconds < -kMaxSeconds) return false;
  nNanoseconds = nSeconds * 1000000000 + FractionNanoseconds(to) - FractionNanoseconds(from);
  return true;
}

// By Howard Hinnant's algorithm.
int64_t DaysFromCivil(int64_t nYear, int nMonth, int nDay) {
  nYear -= nMonth <= 2;
  const int64_t nEra = (nYear >= 0 ? nYear : nYear - 399) / 400;
  const int64_t nYearOfEra = nYear - nEra * 400;
  const int64_t nDayOfYear = (153 * (nMonth + (nMonth > 2 ? -3 : 9)) + 2) / 5 + nDay - 1;
  const int64_t nDayOfEra = nYearOfEra * 365 + nYearOfEra / 4 - nYearOfEra / 100 + nDayOfYear;
  return nEra * 146097 + nDayOfEra - 719468;
}
