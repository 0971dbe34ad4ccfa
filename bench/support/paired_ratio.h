// Ratios from pairs taken in turn (A, B, A, B, ...): the ratio of each pair, their median with its
// minimum and maximum, and whether a goal is held, missed, or within the spread.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace frbench {

// The median of some figures with their least and greatest; NaN when there are none.
struct CSpread {
  double dMedian = NAN;
  double dMin = NAN;
  double dMax = NAN;
  size_t nCount = 0;
};

inline CSpread SpreadOf(std::vector<double> values) {
  CSpread spread;
  values.erase(std::remove_if(values.begin(), values.end(), [](double d) { return std::isnan(d); }), values.end());
  if (values.empty()) return spread;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  spread.dMedian = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  spread.dMin = values.front();
  spread.dMax = values.back();
  spread.nCount = n;
  return spread;
}

// How many pairs: nMinPairs always; then up to nMaxPairs, as long as one more pair of the mean
// length so far still ends within dBudgetSeconds from the first.
struct CPairPlan {
  int nMinPairs = 7;
  int nMaxPairs = 7;
  double dBudgetSeconds = 0;
};

// The plan of a short case: seven pairs.
inline CPairPlan ShortCase() { return CPairPlan{}; }
// The plan of a long case: at least three pairs, more while the budget lasts, up to seven.
inline CPairPlan LongCase(double dBudgetSeconds) { return CPairPlan{3, 7, dBudgetSeconds}; }

// Each side's figure, pair by pair, and the ratio of each pair (A over B).
struct CPairs {
  std::vector<double> a, b;
  std::vector<double> Ratios() const {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(a[i] / b[i]);
    return ratios;
  }
  CSpread Ratio() const { return SpreadOf(Ratios()); }
  double MedianA() const { return SpreadOf(a).dMedian; }
  double MedianB() const { return SpreadOf(b).dMedian; }
};

// A side of a pair: one sample, answering its figure (a time, a rate, a size).
using Side = std::function<double()>;

// Takes sample A, then sample B, pair after pair, as the plan says.
inline CPairs TakePairs(const Side& a, const Side& b, const CPairPlan& plan) {
  using Clock = std::chrono::steady_clock;
  CPairs pairs;
  const Clock::time_point start = Clock::now();
  for (int nPair = 0; nPair < plan.nMaxPairs; ++nPair) {
    const Clock::time_point pairStart = Clock::now();
    if (nPair >= plan.nMinPairs) {
      const double dSpent = std::chrono::duration<double>(pairStart - start).count();
      if (dSpent + dSpent / nPair > plan.dBudgetSeconds) break;
    }
    pairs.a.push_back(a());
    pairs.b.push_back(b());
  }
  return pairs;
}

// Milliseconds per run of fn, over nRuns runs.
inline double MsPerRun(const std::function<void()>& fn, int nRuns) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < nRuns; ++i) fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / nRuns;
}

// A side that times fn over as many runs as make a sample of about dSampleMs; the count is
// found once, by a first run that also warms fn up.
inline Side TimedSide(std::function<void()> fn, double dSampleMs) {
  const double dOnceMs = MsPerRun(fn, 1);
  const int nRuns = static_cast<int>(std::clamp(std::ceil(dSampleMs / std::max(dOnceMs, 1e-6)), 1.0, 1e7));
  return [fn = std::move(fn), nRuns] { return MsPerRun(fn, nRuns); };
}

// A goal on a ratio: at most or at least a bound, or none (a ratio for information).
struct CGoal {
  enum EKind { kNone, kAtMost, kAtLeast } eKind = kNone;
  double dBound = 0;
};
inline CGoal AtMost(double dBound) { return {CGoal::kAtMost, dBound}; }
inline CGoal AtLeast(double dBound) { return {CGoal::kAtLeast, dBound}; }
inline CGoal NoGoal() { return {}; }

// "held" when the whole spread meets the goal, "missed" when none of it does, else "within the
// spread"; "not measured" without figures.
inline const char* Verdict(const CSpread& spread, const CGoal& goal) {
  if (spread.nCount == 0) return "not measured";
  const bool bAtMost = goal.eKind == CGoal::kAtMost;
  const double dBest = bAtMost ? spread.dMin : spread.dMax;
  const double dWorst = bAtMost ? spread.dMax : spread.dMin;
  const auto meets = [&](double d) { return bAtMost ? d <= goal.dBound : d >= goal.dBound; };
  if (meets(dWorst)) return "held";
  if (!meets(dBest)) return "missed";
  return "within the spread";
}

// The line of a ratio or a figure: its median with minimum and maximum, and what it is made of;
// then the goal line when it has a goal.
inline void PrintSpread(const char* pszKind, const std::string& strName, const CSpread& spread, const CGoal& goal,
                        const char* pszUnit, const std::string& strDetail) {
  std::printf("%s %s: %.2f%s (min %.2f, max %.2f, %zu %s)%s%s\n", pszKind, strName.c_str(), spread.dMedian, pszUnit,
              spread.dMin, spread.dMax, spread.nCount, *pszUnit ? "samples" : "pairs", strDetail.empty() ? "" : "; ",
              strDetail.c_str());
  if (goal.eKind != CGoal::kNone) {
    std::printf("goal %s: %s %.2f%s: %s\n", strName.c_str(), goal.eKind == CGoal::kAtMost ? "at most" : "at least",
                goal.dBound, pszUnit, Verdict(spread, goal));
  }
  std::fflush(stdout);
}

inline void PrintRatio(const std::string& strName, const CSpread& ratio, const CGoal& goal,
                       const std::string& strDetail = "") {
  PrintSpread("ratio", strName, ratio, goal, "", strDetail);
}

// A figure in pszUnit (" ms", say) whose goal is a bound of its own rather than a ratio.
inline void PrintFigure(const std::string& strName, const CSpread& figure, const CGoal& goal, const char* pszUnit,
                        const std::string& strDetail = "") {
  PrintSpread("figure", strName, figure, goal, pszUnit, strDetail);
}

// A figure with three significant digits, in full below a million: 0.107, 10.8, 296, 29450.
inline std::string FigureText(double d) {
  char szText[32];
  const double dSize = std::fabs(d);
  const int nDecimals = dSize >= 100 ? 0 : dSize >= 10 ? 1 : dSize >= 1 ? 2 : 3;
  if (dSize < 1e6) std::snprintf(szText, sizeof szText, "%.*f", nDecimals, d);
  else std::snprintf(szText, sizeof szText, "%.3g", d);
  return szText;
}

// The pairs' ratio line with both sides' medians, named pszA and pszB, in pszUnit.
inline void PrintPairs(const std::string& strName, const CPairs& pairs, const CGoal& goal, const char* pszA,
                       const char* pszB, const char* pszUnit) {
  PrintRatio(strName, pairs.Ratio(), goal,
             std::string("medians ") + pszA + " " + FigureText(pairs.MedianA()) + " " + pszUnit + ", " + pszB + " " +
                 FigureText(pairs.MedianB()) + " " + pszUnit);
}

// True when the program was started with --quick: the short cases only.
inline bool QuickRun(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) return true;
  }
  return false;
}

}  // namespace frbench
