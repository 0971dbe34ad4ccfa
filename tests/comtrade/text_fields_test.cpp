// Number fields as recorders write them: blanks and one sign allowed, nothing else.
#include <gtest/gtest.h>

#include <string>

#include "standins/comtrade/text_fields.h"

namespace {

// Runs one table of texts through ParseDouble, ParseDecimalUnits and ParseInt64, so the three must
// agree on which texts are numbers, except that ParseInt64 must also refuse fractions.
TEST(TextFields, NumbersTakeBlanksAndOneSign) {
  const struct {
    const char* szText;
    bool bNumber;
    double dValue;
  } kCases[] = {
      {"12", true, 12},  {" +12 ", true, 12}, {"-12", true, -12}, {"\t-0.5", true, -0.5}, {"+-1", false, 0},
      {"-+1", false, 0}, {"++1", false, 0},   {"--1", false, 0},  {"+ 1", false, 0},      {"+", false, 0},
      {"-", false, 0},   {"", false, 0},      {"1 2", false, 0},  {"12x", false, 0},
  };
  for (const auto& c : kCases) {
    double dValue = 0.0;
    int64_t nValue = 0, nUnits = 0;
    int nDecimals = 0;
    EXPECT_EQ(ParseDouble(c.szText, dValue), c.bNumber) << '"' << c.szText << '"';
    EXPECT_EQ(ParseDecimalUnits(c.szText, nUnits, nDecimals), c.bNumber) << '"' << c.szText << '"';
    // The value is compared only for accepted texts, so the test sets no rule for what a refused
    // text leaves in dValue.
    if (c.bNumber) {
      EXPECT_EQ(dValue, c.dValue) << c.szText;
    }
    // The cast drops the fraction: -0.5 becomes 0, which differs, so ParseInt64 must refuse it.
    const bool bWhole = c.bNumber && c.dValue == static_cast<int64_t>(c.dValue);
    EXPECT_EQ(ParseInt64(c.szText, nValue), bWhole) << '"' << c.szText << '"';
    if (bWhole) {
      EXPECT_EQ(nValue, static_cast<int64_t>(c.dValue)) << c.szText;
    }
  }
}

}  // namespace
