// Configuration times at the precision written, and exact differences across the calendar.
#include <gtest/gtest.h>

#include "standins/comtrade/comtrade_time.h"
#include "standins/comtrade/time_precision.h"

namespace {

// Parses day-first date and clock texts into times, then checks them written back as ISO text and
// subtracted to a signed count of nanoseconds. Read supplies the parsed times; a text that does
// not parse is recorded as a failure, but the test carries on with the time it got.
CComtradeTime Read(const char* pszDate, const char* pszClock) {
  CComtradeTime time;
  EXPECT_TRUE(ParseComtradeTime(pszDate, pszClock, ComtradeRevision::Rev2013, time)) << pszDate << " " << pszClock;
  return time;
}

// "06:30:15" and "06:30:15.000" are the same instant yet must come back different, so a parsed
// time has to carry its number of decimals too.
TEST(TimePrecision, TimesKeepTheDigitsTheFileWrote) {
  const struct {
    const char* pszClock;
    const char* pszWritten;
  } cases[] = {
      {"06:30:15", "2026-03-12 06:30:15"},
      {"06:30:15.1", "2026-03-12 06:30:15.1"},
      {"06:30:15.000", "2026-03-12 06:30:15.000"},
      {"06:30:15.123456", "2026-03-12 06:30:15.123456"},
      {"06:30:15.000000007", "2026-03-12 06:30:15.000000007"},
      {"06:30:15.1234567891", "2026-03-12 06:30:15.123456789"},  // finer than nanoseconds: cut
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatIsoTimeAsWritten(Read("12/03/2026", c.pszClock)), c.pszWritten) << c.pszClock;
}

// The result is the second time minus the first, so going from .5 to .250 gives -250000000.
TEST(TimePrecision, DifferencesAreExactAcrossDaysMonthsAndYears) {
  const struct {
    const char *pszFromDate, *pszFromClock, *pszToDate, *pszToClock;
    // The int64_t factor in the expected values keeps the products out of 32-bit int: one day is
    // already 86400000000000.
    int64_t nNanoseconds;
  } cases[] = {
      {"01/04/2026", "12:00:00.123456789", "01/04/2026", "12:00:00.173456789", 50000000},
      {"01/04/2026", "12:00:00.5", "01/04/2026", "12:00:00.250", -250000000},
      {"31/12/2025", "23:59:59.9", "01/01/2026", "00:00:00.1", 200000000},
      {"28/02/2024", "12:00:00", "01/03/2024", "12:00:00", 2 * 86400 * int64_t(1000000000)},  // leap year
      {"28/02/2026", "12:00:00", "01/03/2026", "12:00:00", 86400 * int64_t(1000000000)},
      {"01/01/1970", "00:00:00", "01/01/2100", "00:00:00.000000001", 4102444800 * int64_t(1000000000) + 1},
  };
  for (const auto& c : cases) {
    int64_t nNanoseconds = 0;
    ASSERT_TRUE(NanosecondsBetween(Read(c.pszFromDate, c.pszFromClock), Read(c.pszToDate, c.pszToClock), nNanoseconds))
        << c.pszFromDate << " " << c.pszToDate;
    EXPECT_EQ(nNanoseconds, c.nNanoseconds) << c.pszFromDate << " " << c.pszFromClock << " to " << c.pszToDate;
  }
}

// A signed 64-bit count of nanoseconds spans about 292 years, so the 326 years from 1700 to 2026
// must be refused.
TEST(TimePrecision, NoDifferenceWithoutADateOrBeyondWhatNanosecondsHold) {
  CComtradeTime none;  // day and month 0: no calendar date
  int64_t nNanoseconds = 0;
  EXPECT_FALSE(NanosecondsBetween(none, Read("01/01/2026", "00:00:00"), nNanoseconds));
  EXPECT_FALSE(NanosecondsBetween(Read("01/01/1700", "00:00:00"), Read("01/01/2026", "00:00:00"), nNanoseconds));
}

}  // namespace
