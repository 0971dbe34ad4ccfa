// Chooses axis ranges and ticks that a reader takes in at a glance.
#include "viewer/batch/chart_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The round step (1, 2 or 5 times a power of ten) nearest above dRough.
double RoundStep(double dRough) {
  double dPower = std::pow(10.0, std::floor(std::log10(dRough)));
  double dFraction = dRough / dPower;
  double dNice = dFraction <= 1.0 ? 1.0 : dFraction <= 2.0 ? 2.0 : dFraction <= 5.0 ? 5.0 : 10.0;
  return dNice * dPower;
}

// Widens an empty or non-finite span so that the axis has a length.
void WidenEmptySpan(double& dLow, double& dHigh) {
  if (!std::isfinite(dLow) || !std::isfinite(dHigh)) {
    dLow = 0.0;
    dHigh = 1.0;
    return;
  }
  if (dHigh < dLow) std::swap(dLow, dHigh);
  // Keeps the span and the padding below finite for values near the largest double.
  const double kLimit = 1e300;
  dLow = std::clamp(dLow, -kLimit, kLimit);
  dHigh = std::clamp(dHigh, -kLimit, kLimit);
  if (dHigh - dLow > std::max(std::fabs(dLow), std::fabs(dHigh)) * 1e-12) return;
  double dPad = dLow == 0.0 ? 1.0 : std::fabs(dLow) * 0.1;
  dLow -= dPad;
  dHigh += dPad;
}

}  // namespace

AxisScale NiceScale(double dLow, double dHigh, int nTargetTicks) {
  WidenEmptySpan(dLow, dHigh);
  AxisScale scale;
  scale.dStep = RoundStep((dHigh - dLow) / std::max(1, nTargetTicks));
  scale.dLow = std::floor(dLow / scale.dStep) * scale.dStep;
  scale.dHigh = std::ceil(dHigh / scale.dStep) * scale.dStep;
  if (scale.dHigh <= scale.dLow) scale.dHigh = scale.dLow + scale.dStep;
  // Ticks from their index, so that rounding does not add up along the axis.
  for (int i = 0; i <= 100; ++i) {
    double dTick = scale.dLow + i * scale.dStep;
    if (dTick > scale.dHigh + scale.dStep * 1e-6) break;
    scale.ticks.push_back(std::fabs(dTick) < scale.dStep * 1e-9 ? 0.0 : dTick);
  }
  return scale;
}

std::string TickLabel(double dValue, double dStep) {
  // Very large or very fine scales read better in exponent form than as long digit strings.
  if (std::fabs(dValue) >= 1e7 || dStep >= 1e7 || (dStep < 1e-6 && dValue != 0.0)) {
    char szShort[32];
    std::snprintf(szShort, sizeof(szShort), "%.4g", dValue);
    return szShort;
  }
  int nDecimals = dStep >= 1.0 ? 0 : std::min(9, static_cast<int>(std::ceil(-std::log10(dStep) - 1e-9)));
  char szBuf[48];
  std::snprintf(szBuf, sizeof(szBuf), "%.*f", nDecimals, dValue);
  std::string str = szBuf;
  if (str.find_first_not_of("-0.") == std::string::npos) return nDecimals == 0 ? "0" : str.substr(str[0] == '-');
  return str;
}
