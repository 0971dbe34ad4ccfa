// Pairs taken in turn, the spread of their ratios and the verdict on a goal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bench/support/paired_ratio.h"

namespace {

using frbench::CSpread;

// Checks the benchmark comparison from the bottom up: summarising samples, judging a summary
// against a goal, then collecting the pairs that supply the ratios. The inputs are small numbers
// with exact results, so most figures are compared for equality, and the measured functions are
// lambdas that return set values instead of timing anything.
TEST(PairedRatio, SpreadIsMedianMinAndMax) {
  const struct {
    std::vector<double> values;
    double dMedian, dMin, dMax;
    size_t nCount;
  } kCases[] = {
      {{3, 1, 2}, 2, 1, 3, 3},
      {{4, 1, 3, 2}, 2.5, 1, 4, 4},
      {{5}, 5, 5, 5, 1},
      {{NAN, 2, 1, NAN, 3}, 2, 1, 3, 3},  // a sample that gave no figure is left out
  };
  for (const auto& c : kCases) {
    const CSpread spread = frbench::SpreadOf(c.values);
    EXPECT_EQ(spread.dMedian, c.dMedian);
    EXPECT_EQ(spread.dMin, c.dMin);
    EXPECT_EQ(spread.dMax, c.dMax);
    EXPECT_EQ(spread.nCount, c.nCount);
  }
  // With no usable sample the count is zero and the median is NaN rather than a number that could
  // pass for a result.
  EXPECT_EQ(frbench::SpreadOf({}).nCount, 0u);
  EXPECT_TRUE(std::isnan(frbench::SpreadOf({NAN}).dMedian));
}

TEST(PairedRatio, VerdictOnTheWholeSpread) {
  const struct {
    double dMin, dMax;
    frbench::CGoal goal;
    const char* pszVerdict;
  } kCases[] = {
      {0.90, 1.05, frbench::AtMost(1.1), "held"},
      {0.90, 1.10, frbench::AtMost(1.1), "held"},  // on the bound
      {1.05, 1.15, frbench::AtMost(1.1), "within the spread"},
      {1.10, 1.20, frbench::AtMost(1.1), "within the spread"},
      {1.11, 1.20, frbench::AtMost(1.1), "missed"},
      {0.85, 0.95, frbench::AtLeast(0.8), "held"},
      {0.80, 0.95, frbench::AtLeast(0.8), "held"},
      {0.75, 0.85, frbench::AtLeast(0.8), "within the spread"},
      {0.70, 0.79, frbench::AtLeast(0.8), "missed"},
  };
  // Held needs both ends on the right side, missed needs both beyond it, and the bound itself
  // counts as right. So 1.10..1.20 against at most 1.1 is not missed, although its median of 1.15
  // is over.
  for (const auto& c : kCases) {
    CSpread spread;
    spread.dMin = c.dMin;
    spread.dMax = c.dMax;
    spread.dMedian = (c.dMin + c.dMax) / 2;
    // Any count above zero would do here; the default spread below has no samples.
    spread.nCount = 5;
    EXPECT_STREQ(frbench::Verdict(spread, c.goal), c.pszVerdict) << c.dMin << ".." << c.dMax;
  }
  EXPECT_STREQ(frbench::Verdict(CSpread(), frbench::AtMost(1.1)), "not measured");
}

TEST(PairedRatio, PairsTakeTurnsAndDivideEachPair) {
  std::string strOrder;
  int nA = 0, nB = 0;
  const frbench::CPairs pairs = frbench::TakePairs(
      [&] {
        strOrder += 'A';
        return 2.0 * ++nA;
      },
      [&] {
        strOrder += 'B';
        return 1.0 * ++nB;
      },
      frbench::ShortCase());
  EXPECT_EQ(strOrder, "ABABABABABABAB");
  ASSERT_EQ(pairs.Ratios().size(), 7u);
  // A gives 2, 4 .. 14 and B gives 1, 2 .. 7, so each true pair divides to 2. Dividing across
  // pairs would show: A's second by B's first is 4. The medians are the fourth values, 8 and 4.
  for (double dRatio : pairs.Ratios()) EXPECT_EQ(dRatio, 2.0);
  EXPECT_EQ(pairs.MedianA(), 8.0);
  EXPECT_EQ(pairs.MedianB(), 4.0);
}

TEST(PairedRatio, BudgetAddsPairsBetweenTheLeastAndTheMost) {
  // Both functions return at once, so the plan alone decides how many pairs are taken.
  const auto count = [](const frbench::CPairPlan& plan) {
    return frbench::TakePairs([] { return 1.0; }, [] { return 1.0; }, plan).a.size();
  };
  EXPECT_EQ(count(frbench::LongCase(0)), 3u) << "the least is taken whatever the budget";
  EXPECT_EQ(count(frbench::LongCase(1e6)), 7u) << "a budget that lasts stops at the most";
}

}  // namespace
