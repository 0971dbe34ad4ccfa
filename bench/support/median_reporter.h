// The console report of Google Benchmark that also keeps each benchmark's medians for the ratios.
#pragma once
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

class CMedianReporter : public benchmark::ConsoleReporter {
 public:
  CMedianReporter() : ConsoleReporter(OO_Tabular) {}  // no colour codes before the ratio lines

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      const std::string& strName = run.run_name.function_name;
      m_realTimes[strName] = run.GetAdjustedRealTime();
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end()) m_itemRates[strName] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Median real time in the benchmark's unit; NaN when it did not run.
  double Median(const std::string& strName) const { return Find(m_realTimes, strName); }
  // Median items per second; NaN when it did not run or counted no items.
  double MedianRate(const std::string& strName) const { return Find(m_itemRates, strName); }

 private:
  static double Find(const std::map<std::string, double>& values, const std::string& strName) {
    auto it = values.find(strName);
    return it == values.end() ? NAN : it->second;
  }

  std::map<std::string, double> m_realTimes;
  std::map<std::string, double> m_itemRates;
};
