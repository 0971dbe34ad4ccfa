// One chart's samples, read from a data row of comma-separated value texts.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct ChartSeries {
  std::vector<double> values;  // one per value text; NaN where the text is not a finite number
  size_t nMissing = 0;         // how many texts were empty or not a number
  bool bHasRange = false;      // false when no value is a finite number
  double dMin = 0.0;
  double dMax = 0.0;
};

// The finite number that the whole text (blanks around it allowed) spells, or NaN.
double ParseValueText(const char* pBegin, const char* pEnd);

// Splits the row at its commas; "" gives no sample at all, blanks around a text are ignored.
ChartSeries ParseChartRow(const std::string& strRow);
