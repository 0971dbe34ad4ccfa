// A synthetic three-phase fault: pre-fault load, fault inception with decaying offset, trip,
// breaker opening at current zeros, and the voltages recovering.
#include "standins/samplegen/fault_model.h"

#include <algorithm>
#include <cmath>

#include "standins/comtrade/comtrade_timing.h"

namespace {

// Computes the sampled voltages, currents and relay contacts of one simulated line fault from
// closed formulas and packs them into a COMTRADE recording. BaseConfig comes first, because
// SampleTimes takes the sample count and rates from it. InterruptionTime then finds when each
// phase current stops, and the latest of these among the faulted phases is the clearing time,
// which ends the voltage sag and soon after the start and trip signals. ScaleToFit runs once the
// values are in place, since it derives each factor from the channel's peak. The event-only
// variant builds the same recording and drops its analogue part.
constexpr double kPi = 3.14159265358979323846;
constexpr double kFrequency = 50.0;
constexpr double kOmega = 2.0 * kPi * kFrequency;
const double kPhaseVoltagePeak = 220.0 / std::sqrt(3.0) * std::sqrt(2.0);  // kV
const double kLoadCurrentPeak = 420.0 * std::sqrt(2.0);                    // A
const double kFaultCurrentPeak = 8200.0 * std::sqrt(2.0);                  // A
constexpr double kLoadAngle = 20.0 * kPi / 180.0, kFaultAngle = 82.0 * kPi / 180.0;
constexpr double kOffsetTau = 0.045;  // s: X/R of about 14
constexpr double kFaultInception = 0.100, kTripDelay = 0.022, kBreakerDelay = 0.048;
// Indexed by phase number, 0 to 2 for A to C, as are the phase loops below.
constexpr double kPhaseShift[3] = {0.0, -2.0 * kPi / 3.0, 2.0 * kPi / 3.0};

// Small deterministic noise, so the curves look measured without changing between runs.
class CNoise {
 public:
  explicit CNoise(unsigned nSeed) : m_nState(nSeed * 2654435761u + 1u) {}
  double Next(double dAmplitude) {
    // Unsigned arithmetic wraps, which the generator relies on. Its upper 24 bits give a fraction
    // from 0 up to but not including 1, so Next(3.0) lies between -1.5 and +1.5.
    m_nState = m_nState * 1664525u + 1013904223u;
    return dAmplitude * ((m_nState >> 8) / 16777216.0 - 0.5);
  }

 private:
  unsigned m_nState;
};

bool IsFaulted(const CFaultScenario& scenario, int nPhase) {
  // Matches capital letters only: "BC" marks phases 1 and 2, and an empty string marks none.
  return scenario.m_strFaultedPhases.find(static_cast<char>('A' + nPhase)) != std::string::npos;
}

double TripTime() { return kFaultInception + kTripDelay; }
double OpenTime() { return TripTime() + kBreakerDelay; }

// Phase current in A at time t; zero after the breaker has opened and the current crossed zero.
double PhaseCurrent(const CFaultScenario& scenario, int nPhase, double t, bool bInterrupted) {
  if (bInterrupted) return 0.0;
  const double dShift = kPhaseShift[nPhase];
  const double dLoad = kLoadCurrentPeak * std::sin(kOmega * t + dShift - kLoadAngle);
  if (t < kFaultInception || !IsFaulted(scenario, nPhase)) return dLoad;
  // The angle of the steady fault current at inception. The offset starts as the exact opposite of
  // that current, so the fault part begins at zero instead of jumping. For phase A the angle is
  // -82 degrees, which makes the offset start at about +11.5 kA and fall to 37% of that after 45
  // ms.
  const double dAngle = kOmega * kFaultInception + dShift - kFaultAngle;
  const double dSteady = kFaultCurrentPeak * std::sin(kOmega * t + dShift - kFaultAngle);
  const double dOffset = -kFaultCurrentPeak * std::sin(dAngle) * std::exp(-(t - kFaultInception) / kOffsetTau);
  // A fifth of the load current keeps flowing on top of the fault current.
  return dSteady + dOffset + dLoad * 0.2;
}

// Phase voltage in kV: faulted phases sag to a fraction while the fault lasts.
double PhaseVoltage(const CFaultScenario& scenario, int nPhase, double t, double dClearTime) {
  double dDepth = 1.0;
  if (t >= kFaultInception && t < dClearTime && IsFaulted(scenario, nPhase)) {
    // With a peak of about 179.6 kV, a ground fault leaves about 32 kV and a fault clear of ground
    // about 99 kV. Phases that are not faulted keep their full voltage.
    dDepth = scenario.m_bToGround ? 0.18 : 0.55;
  }
  return dDepth * kPhaseVoltagePeak * std::sin(kOmega * t + kPhaseShift[nPhase]);
}

CAnalogChannel Analog(int nIndex, const char* szName, const char* szPhase, const char* szUnit, double dPrimary,
                      double dSecondary) {
  CAnalogChannel channel;
  channel.m_nIndex = nIndex;
  channel.m_strName = szName;
  channel.m_strPhase = szPhase;
  channel.m_strCircuit = "Line 1";
  channel.m_strUnit = szUnit;
  channel.m_dMin = -32767;
  channel.m_dMax = 32767;
  channel.m_dPrimary = dPrimary;
  channel.m_dSecondary = dSecondary;
  channel.m_chPS = 'P';
  return channel;
}

CDigitalChannel Digital(int nIndex, const char* szName, const char* szPhase, int nNormal) {
  CDigitalChannel channel;
  channel.m_nIndex = nIndex;
  channel.m_strName = szName;
  channel.m_strPhase = szPhase;
  channel.m_strCircuit = "Line 1";
  channel.m_nNormalState = nNormal;
  return channel;
}

// The time a fraction of a second later, carried into the seconds, minutes and hours.
CComtradeTime LaterBy(CComtradeTime time, double dSeconds) {
  // Units per second at the precision of this time: six digits give 1,000,000. Adding 0.1 s to a
  // fraction of 950000 makes 1050000, which carries one second and leaves 50000.
  const int64_t nUnit = static_cast<int64_t>(std::llround(std::pow(10.0, time.m_nFractionDigits)));
  time.m_nFraction += std::llround(dSeconds * nUnit);
  int nCarry = static_cast<int>(time.m_nFraction / nUnit);
  time.m_nFraction %= nUnit;
  time.m_nSecond += nCarry;
  time.m_nMinute += time.m_nSecond / 60;
  time.m_nSecond %= 60;
  time.m_nHour += time.m_nMinute / 60;
  time.m_nMinute %= 60;
  time.m_nHour %= 24;  // a recording across midnight keeps its date: good enough for samples
  return time;
}

CComtradeConfig BaseConfig(const CFaultScenario& scenario) {
  CComtradeConfig config;
  config.m_strStation = scenario.m_strStation;
  config.m_strDevice = scenario.m_strDevice;
  config.m_revision = ComtradeRevision::Rev2013;
  config.m_dLineFrequency = kFrequency;
  config.m_rates = scenario.m_rates;
  config.m_startTime = scenario.m_startTime;
  config.m_triggerTime = LaterBy(scenario.m_startTime, kFaultInception);
  config.m_dTimeMult = 1.0;
  config.m_strTimeCode = "+8";
  config.m_strLocalCode = "+8";
  config.m_strTmqCode = "0";
  // The order is fixed: FillDigitals writes its rows by position, with row 0 for the start signal,
  // 1 to 3 for the trips, 4 to 6 for the breaker contacts and 7 for the reclose block.
  config.m_digitals = {Digital(1, "保护启动 Start", "", 0), Digital(2, "Trip A", "A", 0),
                       Digital(3, "Trip B", "B", 0),        Digital(4, "Trip C", "C", 0),
                       Digital(5, "CB 52a A", "A", 1),      Digital(6, "CB 52a B", "B", 1),
                       Digital(7, "CB 52a C", "C", 1),      Digital(8, "Reclose blocked", "", 0)};
  return config;
}

// Sample times in seconds; recordings timed by stamps get stamps of the nominal rate.
std::vector<double> SampleTimes(CComtradeRecording& recording, const CFaultScenario& scenario) {
  const CComtradeConfig& config = recording.m_config;
  // Set before the loop, together with the configuration, because SampleTimeMicroseconds works on
  // the recording itself.
  recording.m_nSamples = static_cast<size_t>(config.AnnouncedSamples());
  std::vector<double> times(recording.m_nSamples);
  const double dStampUnit = config.StampUnitMicroseconds();
  if (config.TimeFromStamps()) recording.m_timeStamps.resize(recording.m_nSamples);
  for (size_t i = 0; i < times.size(); ++i) {
    if (config.TimeFromStamps()) {
      // The rate segments hold no usable rate here, so m_dStampRate spaces the samples. At 4000
      // per second, sample 1 lies at 0.00025 s, and its stamp is 250 microseconds divided by the
      // stamp unit, rounded to a whole number.
      times[i] = i / scenario.m_dStampRate;
      recording.m_timeStamps[i] = std::llround(times[i] * 1e6 / dStampUnit);
    } else {
      times[i] = SampleTimeMicroseconds(recording, i) * 1e-6;
    }
  }
  return times;
}

// The earliest time after opening at which the phase current changes sign.
double InterruptionTime(const CFaultScenario& scenario, int nPhase) {
  double dPrev = PhaseCurrent(scenario, nPhase, OpenTime(), false);
  // Searches one full 50 Hz cycle in steps of 10 microseconds, with the current still flowing.
  // Healthy phase A stands at 160 degrees at 0.170 s and crosses zero 20 degrees later, near
  // 0.1711 s. If the sign never changes, the opening time itself is the answer.
  for (double t = OpenTime(); t < OpenTime() + 0.02; t += 1e-5) {
    const double dNow = PhaseCurrent(scenario, nPhase, t, false);
    if ((dNow >= 0.0) != (dPrev >= 0.0)) return t;
    dPrev = dNow;
  }
  return OpenTime();
}

// The multiplier that fills most of the 16-bit range with the channel's largest value.
void ScaleToFit(CAnalogChannel& channel, const std::vector<double>& values) {
  double dPeak = 0.0;
  for (double dValue : values) dPeak = std::max(dPeak, std::fabs(dValue));
  // Rounded to four significant digits, as recorders write their factors.
  const double dRaw = dPeak > 0.0 ? dPeak / 30000.0 : 1.0;
  // Leaves four digits before the decimal point. A peak of 185 gives a raw factor of 0.0061667 and
  // an exponent of -6, so the digits are 6167 and the factor 0.006167. Rounding up keeps the peak
  // at or below about 30000 counts, inside the channel's limit of 32767. A channel of zeros gets
  // the factor 1.
  const int nExponent = static_cast<int>(std::floor(std::log10(dRaw))) - 3;
  const double dDigits = std::ceil(dRaw / std::pow(10.0, nExponent));
  // Dividing by an exact power of ten gives the double nearest to the decimal factor.
  channel.m_dA = nExponent < 0 ? dDigits / std::pow(10.0, -nExponent) : dDigits * std::pow(10.0, nExponent);
  channel.m_dB = 0.0;
}

void FillDigitals(CComtradeRecording& recording, const CFaultScenario& scenario, const std::vector<double>& times,
                  double dClearTime) {
  recording.m_digitalValues.assign(8, std::vector<uint8_t>(times.size(), 0));
  for (size_t i = 0; i < times.size(); ++i) {
    const double t = times[i];
    // Pickup comes 4 ms after inception, and dropout 30 ms after clearing. Without a faulted phase
    // the clearing time is 0, so neither this signal nor the trips ever turn on.
    const bool bStarted = t >= kFaultInception + 0.004 && t < dClearTime + 0.030;
    const bool bTripping = t >= TripTime() && t < dClearTime + 0.015;
    recording.m_digitalValues[0][i] = bStarted;
    for (int p = 0; p < 3; ++p) {
      // A single-phase fault trips its own phase only. With two or more letters all three phases
      // trip, so "BC" sets Trip A as well.
      const bool bPhaseTrip = bTripping && (IsFaulted(scenario, p) || scenario.m_strFaultedPhases.size() > 1);
      recording.m_digitalValues[1 + p][i] = bPhaseTrip;
      // The contacts open 2 ms apart, at 0.170, 0.172 and 0.174 s, whichever phases are faulted.
      recording.m_digitalValues[4 + p][i] = t < OpenTime() + 0.002 * p;
    }
    recording.m_digitalValues[7][i] = scenario.m_strFaultedPhases.size() > 1 && t >= TripTime();
  }
}

}  // namespace

CComtradeRecording MakeFaultRecording(const CFaultScenario& scenario) {
  CComtradeRecording recording;
  recording.m_config = BaseConfig(scenario);
  CComtradeConfig& config = recording.m_config;
  // Rows of m_analogValues follow this order: 0 to 2 phase voltages, 3 their sum, 4 to 6 phase
  // currents, 7 their sum.
  config.m_analogs = {Analog(1, "UA", "A", "kV", 220000, 100), Analog(2, "UB", "B", "kV", 220000, 100),
                      Analog(3, "UC", "C", "kV", 220000, 100), Analog(4, "3U0", "N", "kV", 220000, 100),
                      Analog(5, "IA", "A", "A", 1200, 1),      Analog(6, "IB", "B", "A", 1200, 1),
                      Analog(7, "IC", "C", "A", 1200, 1),      Analog(8, "3I0 零序电流", "N", "A", 1200, 1)};
  const std::vector<double> times = SampleTimes(recording, scenario);
  double dInterrupt[3], dClearTime = 0.0;
  for (int p = 0; p < 3; ++p) {
    dInterrupt[p] = InterruptionTime(scenario, p);
    // Only faulted phases count, and the last one to stop sets the clearing time for all of them.
    if (IsFaulted(scenario, p)) dClearTime = std::max(dClearTime, dInterrupt[p]);
  }
  CNoise noise(scenario.m_nNoiseSeed);
  recording.m_analogValues.assign(8, std::vector<double>(times.size()));
  for (size_t i = 0; i < times.size(); ++i) {
    const double t = times[i];
    double dSumU = 0.0, dSumI = 0.0;
    for (int p = 0; p < 3; ++p) {
      // The draws share one generator, so their order, voltage before current and phase by phase,
      // is part of the result. Changing it alters the samples for a given seed.
      const double dU = PhaseVoltage(scenario, p, t, dClearTime) + noise.Next(0.4);
      const double dI = PhaseCurrent(scenario, p, t, t >= dInterrupt[p]) + noise.Next(3.0);
      recording.m_analogValues[p][i] = dU;
      recording.m_analogValues[4 + p][i] = dI;
      dSumU += dU;
      dSumI += dI;
    }
    // Summed from the noisy phase values, so the residual channels agree with the phase channels
    // at every sample.
    recording.m_analogValues[3][i] = dSumU;
    recording.m_analogValues[7][i] = dSumI;
  }
  for (size_t c = 0; c < config.m_analogs.size(); ++c) ScaleToFit(config.m_analogs[c], recording.m_analogValues[c]);
  FillDigitals(recording, scenario, times, dClearTime);
  return recording;
}

CComtradeRecording MakeEventRecording(const CFaultScenario& scenario) {
  CComtradeRecording recording = MakeFaultRecording(scenario);
  // Descriptions and values go together, so that the channel list still matches the rows. Sample
  // count, stamps and contacts stay, and the contacts do not depend on the noise seed.
  recording.m_config.m_analogs.clear();
  recording.m_analogValues.clear();
  return recording;
}
