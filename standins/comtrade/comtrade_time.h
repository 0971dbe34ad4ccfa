// Dates and times of COMTRADE configurations: reading both date orders, and writing them back.
#pragma once
#include <string>
#include <string_view>

#include "standins/comtrade/comtrade_types.h"

// Reads "dd/mm/yyyy" (1999, 2013) or "mm/dd/yy" (1991) and "hh:mm:ss.ffffff" into time.
// A day and month given in the other order are recognised when one of them exceeds 12.
bool ParseComtradeTime(std::string_view date, std::string_view clock, ComtradeRevision revision, CComtradeTime& time);

// A time from its parts; nFraction counts units of 10^-nDigits seconds.
CComtradeTime MakeComtradeTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int64_t nFraction,
                               int nDigits = 6);

// "2026-03-14 09:26:53.589793": always six fraction digits; finer fractions are cut, not rounded.
std::string FormatIsoTime(const CComtradeTime& time);

// The two configuration fields "date,time" in the form of the given revision.
std::string FormatCfgTime(const CComtradeTime& time, ComtradeRevision revision);
