// Reads a data row into numbers, independent of the process's locale.
#include "viewer/batch/chart_series.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

// Trims by moving the two pointers, so nothing is copied and the text needs no terminating null.
double ParseValueText(const char* pBegin, const char* pEnd) {
  while (pBegin < pEnd && (*pBegin == ' ' || *pBegin == '\t')) ++pBegin;
  while (pEnd > pBegin && (pEnd[-1] == ' ' || pEnd[-1] == '\t' || pEnd[-1] == '\r')) --pEnd;
  if (pBegin < pEnd && *pBegin == '+') ++pBegin;  // from_chars takes no plus sign
  double dValue = 0.0;
  auto result = std::from_chars(pBegin, pEnd, dValue);
  // from_chars succeeds on a leading number, so "12a" is caught only by the end pointer; it also
  // accepts "inf" and "nan", which isfinite turns away.
  if (pBegin == pEnd || result.ec != std::errc() || result.ptr != pEnd || !std::isfinite(dValue)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return dValue;
}

namespace {

// Adds one sample to the series and its range.
void AddSample(ChartSeries& series, double dValue) {
  series.values.push_back(dValue);
  // The NaN stays in values, because a sample's index is its position in time.
  if (std::isnan(dValue)) {
    ++series.nMissing;
    return;
  }
  // The first number sets both ends; starting from 0 would stretch data of 5 to 7 down to 0.
  if (!series.bHasRange) {
    series.dMin = series.dMax = dValue;
    series.bHasRange = true;
  } else {
    series.dMin = std::min(series.dMin, dValue);
    series.dMax = std::max(series.dMax, dValue);
  }
}

}  // namespace

ChartSeries ParseChartRow(const std::string& strRow) {
  ChartSeries series;
  if (strRow.empty()) return series;
  const char* p = strRow.data();
  const char* pEnd = p + strRow.size();
  for (;;) {
    const char* pComma = p;
    while (pComma < pEnd && *pComma != ',') ++pComma;
    AddSample(series, ParseValueText(p, pComma));
    // Tested before stepping past the comma, so "1,,3" gives three samples with one missing, and a
    // trailing comma adds another missing one.
    if (pComma == pEnd) break;
    p = pComma + 1;
  }
  return series;
}
