// Configuration times at the precision the file gives them, and exact differences between them.
#pragma once
#include <cstdint>
#include <string>

#include "standins/comtrade/comtrade_types.h"

// "2026-04-01 12:00:00.123456789": the fraction with exactly the digits the file wrote (none
// without a dot).
std::string FormatIsoTimeAsWritten(const CComtradeTime& time);

// Nanoseconds from one time to another, exact across days, months and years (finer fractions
// are cut to nanoseconds when read); false when a date is no calendar date or the two lie
// more than about 285 years apart.
bool NanosecondsBetween(const CComtradeTime& from, const CComtradeTime& to, int64_t& nNanoseconds);

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t nYear, int nMonth, int nDay);
