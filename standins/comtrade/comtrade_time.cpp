// Dates and times of COMTRADE configurations.
#include "standins/comtrade/comtrade_time.h"

#include <cstdio>
#include <utility>

#include "standins/comtrade/text_fields.h"

// Splits "a<sep>b<sep>c" into three integers.
static bool ParseTriple(std::string_view text, char chSep, int nPart[3]) {
  for (int i = 0; i < 3; ++i) {
    const size_t nSep = text.find(chSep);
    // The separator must follow the first two parts and be absent from the third, so "1/2" and
    // "1/2/3/4" are both refused.
    if ((i < 2) != (nSep != std::string_view::npos)) return false;
    if (!ParseInt(text.substr(0, nSep), nPart[i]) || nPart[i] < 0) return false;
    if (i < 2) text.remove_prefix(nSep + 1);
  }
  return true;
}

// Two-digit years of the 1991 form: 70 to 99 are 19xx, the rest 20xx.
static int FullYear(int nYear, size_t nDigits) {
  // The number of digits as written decides, not the value: "05" becomes 2005, while "0005" stays
  // year 5.
  if (nDigits > 2) return nYear;
  return nYear >= 70 ? 1900 + nYear : 2000 + nYear;
}

static bool ParseDate(std::string_view date, ComtradeRevision revision, CComtradeTime& time) {
  date = TrimBlanks(date);
  int nPart[3] = {0, 0, 0};
  if (!ParseTriple(date, '/', nPart)) return false;
  int nDay = nPart[0], nMonth = nPart[1];
  // After this swap the two values stand in the order the revision prescribes. The next test swaps
  // them again when the month comes out above 12: "14/03/26" under 1991 first gives month 14 and
  // day 3, then ends as 14 March. If both are 12 or less, the revision's order stands.
  if (revision == ComtradeRevision::Rev1991) std::swap(nDay, nMonth);
  if (nMonth > 12 && nDay <= 12) std::swap(nDay, nMonth);
  if (nMonth > 12 || nDay > 31) return false;
  time.m_nDay = nDay;
  time.m_nMonth = nMonth;
  time.m_nYear = FullYear(nPart[2], TrimBlanks(date.substr(date.rfind('/') + 1)).size());
  return true;
}

static bool ParseClock(std::string_view clock, CComtradeTime& time) {
  clock = TrimBlanks(clock);
  std::string_view fraction;
  const size_t nDot = clock.find('.');
  if (nDot != std::string_view::npos) {
    fraction = clock.substr(nDot + 1);
    clock = clock.substr(0, nDot);
  }
  int nPart[3] = {0, 0, 0};
  // A second of 60 is accepted so that a leap second can be read.
  if (!ParseTriple(clock, ':', nPart) || nPart[0] > 23 || nPart[1] > 59 || nPart[2] > 60) return false;
  time.m_nHour = nPart[0];
  time.m_nMinute = nPart[1];
  time.m_nSecond = nPart[2];
  if (fraction.size() > 9) fraction = fraction.substr(0, 9);  // finer than nanoseconds: cut
  time.m_nFraction = 0;
  // The digit count gives the fraction its scale: ".5" is stored as 5 with one digit, and a clock
  // without a dot gets zero digits. A count above six also makes StampUnitMicroseconds treat the
  // stamps as nanoseconds.
  time.m_nFractionDigits = static_cast<int>(fraction.size());
  for (char ch : fraction) {
    if (ch < '0' || ch > '9') return false;
    time.m_nFraction = time.m_nFraction * 10 + (ch - '0');
  }
  return true;
}

bool ParseComtradeTime(std::string_view date, std::string_view clock, ComtradeRevision revision, CComtradeTime& time) {
  // Parsing into a local keeps the caller's time unchanged when the date is good but the clock
  // fails halfway.
  CComtradeTime parsed;
  if (!ParseDate(date, revision, parsed) || !ParseClock(clock, parsed)) return false;
  time = parsed;
  return true;
}

// The fraction scaled to exactly nDigits digits.
static long long ScaledFraction(const CComtradeTime& time, int nDigits) {
  long long nFraction = time.m_nFraction;
  // At most one of the two loops runs. For six digits, 5 with one digit grows to 500000, and
  // 123456789 with nine is cut to 123456.
  for (int i = time.m_nFractionDigits; i < nDigits; ++i) nFraction *= 10;
  for (int i = time.m_nFractionDigits; i > nDigits; --i) nFraction /= 10;
  return nFraction;
}

std::string FormatIsoTime(const CComtradeTime& time) {
  char szText[48];
  std::snprintf(szText, sizeof szText, "%04d-%02d-%02d %02d:%02d:%02d.%06lld", time.m_nYear, time.m_nMonth, time.m_nDay,
                time.m_nHour, time.m_nMinute, time.m_nSecond, ScaledFraction(time, 6));
  return szText;
}

std::string FormatCfgTime(const CComtradeTime& time, ComtradeRevision revision) {
  // Seven to nine digits are written as nine, so a reader of the new file still sees more than six
  // and keeps counting stamps in nanoseconds. The 1991 branch does not use this and writes six.
  const int nDigits = time.m_nFractionDigits > 6 ? 9 : 6;
  char szText[64];
  if (revision == ComtradeRevision::Rev1991) {
    std::snprintf(szText, sizeof szText, "%02d/%02d/%02d,%02d:%02d:%02d.%06lld", time.m_nMonth, time.m_nDay,
                  time.m_nYear % 100, time.m_nHour, time.m_nMinute, time.m_nSecond, ScaledFraction(time, 6));
  } else {
    std::snprintf(szText, sizeof szText, "%02d/%02d/%04d,%02d:%02d:%02d.%0*lld", time.m_nDay, time.m_nMonth,
                  time.m_nYear, time.m_nHour, time.m_nMinute, time.m_nSecond, nDigits, ScaledFraction(time, nDigits));
  }
  return szText;
}

CComtradeTime MakeComtradeTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int64_t nFraction,
                               int nDigits) {
  CComtradeTime time;
  time.m_nYear = nYear;
  time.m_nMonth = nMonth;
  time.m_nDay = nDay;
  time.m_nHour = nHour;
  time.m_nMinute = nMinute;
  time.m_nSecond = nSecond;
  time.m_nFraction = nFraction;
  time.m_nFractionDigits = nDigits;
  return time;
}
