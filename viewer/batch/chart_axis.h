// Axis ranges and tick marks at round numbers.
#pragma once
#include <string>
#include <vector>

struct AxisScale {
  double dLow = 0.0;   // the value at the start of the axis
  double dHigh = 1.0;  // the value at its end, always above dLow
  double dStep = 0.1;  // distance between ticks
  std::vector<double> ticks;
};

// A scale that covers low..high with about nTargetTicks ticks at 1, 2 or 5 times a power of ten.
// An empty span (one value, or a constant series) is widened around the value.
AxisScale NiceScale(double dLow, double dHigh, int nTargetTicks);

// The tick text: as many decimals as the step needs, no "-0".
std::string TickLabel(double dValue, double dStep);
