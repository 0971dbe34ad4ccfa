// Sample times of a COMTRADE recording.
#include "standins/comtrade/comtrade_timing.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Time from sample 1 to sample n (1-based) by the rate segments: the step into sample s is one
// period of the segment that holds s; samples past the last segment keep its rate.
static double RateTimeMicroseconds(const CComtradeConfig& config, int64_t nSample) {
  double dTime = 0.0;
  int64_t nPrevEnd = 1;
  for (size_t k = 0; k < config.m_rates.size() && nPrevEnd < nSample; ++k) {
    const CRateSegment& segment = config.m_rates[k];
    const bool bLast = k + 1 == config.m_rates.size();
    const int64_t nEnd = bLast ? nSample : std::min(segment.m_nEndSample, nSample);
    if (nEnd > nPrevEnd && segment.m_dRate > 0.0) dTime += static_cast<double>(nEnd - nPrevEnd) * 1e6 / segment.m_dRate;
    nPrevEnd = std::max(nPrevEnd, nEnd);
  }
  return dTime;
}

double SampleTimeMicroseconds(const CComtradeRecording& recording, size_t nIndex) {
  const CComtradeConfig& config = recording.m_config;
  if (!config.TimeFromStamps()) return RateTimeMicroseconds(config, static_cast<int64_t>(nIndex) + 1);
  const double dNaN = std::numeric_limits<double>::quiet_NaN();
  if (nIndex >= recording.m_timeStamps.size() || recording.m_timeStamps.empty()) return dNaN;
  const int64_t nFirst = recording.m_timeStamps[0], nStamp = recording.m_timeStamps[nIndex];
  if (nFirst == kMissingStamp || nStamp == kMissingStamp) return dNaN;
  // In doubles: stamps may be negative, and their difference need not fit 64 bits.
  return (static_cast<double>(nStamp) - static_cast<double>(nFirst)) * config.m_dTimeMult *
         config.StampUnitMicroseconds();
}

int32_t FirstIntervalMicroseconds(const CComtradeRecording& recording) {
  if (recording.m_nSamples < 2) return 0;
  const double dInterval = SampleTimeMicroseconds(recording, 1) - SampleTimeMicroseconds(recording, 0);
  if (!std::isfinite(dInterval)) return 0;
  const double dLimit = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::llround(std::max(-dLimit, std::min(dLimit, dInterval))));
}
