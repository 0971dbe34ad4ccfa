/*
 * Builds a COMTRADE recording in memory and writes it out. FloatRecording comes first, because it
 * fixes the rates and the sample count from which SampleTimes derives the time of each sample. The
 * caller computes values from those times and appends channels, so each list of values needs one
 * entry per sample. The recording collects everything until WriteFloatRecording hands it to the
 * writer.
 */
#include "comtrade_case_writer.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <utility>

#include "standins/comtrade/comtrade_timing.h"
#include "standins/comtrade/comtrade_writer.h"

namespace {

// The time dSeconds (at most a minute) after a time, in microseconds.
CComtradeTime Later(CComtradeTime time, double dSeconds) {
  // The fraction must already be in microseconds. For example, 59 s and 250000 us plus 0.8 s gives
  // 1050000 us, which carries to 60 s and 50000 us, then to the next minute at 0 s. The carry ends
  // at the minute, so the result has to stay within the hour.
  time.m_nFraction += std::llround(dSeconds * 1e6);
  time.m_nSecond += static_cast<int>(time.m_nFraction / 1000000);
  time.m_nFraction %= 1000000;
  time.m_nMinute += time.m_nSecond / 60;
  time.m_nSecond %= 60;
  return time;
}

}  // namespace

CComtradeRecording FloatRecording(const std::string& strStation, const std::string& strDevice,
                                  const std::vector<CRateSegment>& rates, const CComtradeTime& start,
                                  double dTriggerSeconds) {
  CComtradeRecording recording;
  CComtradeConfig& config = recording.m_config;
  config.m_strStation = strStation;
  config.m_strDevice = strDevice;
  config.m_revision = ComtradeRevision::Rev2013;
  config.m_dLineFrequency = kLineFrequency;
  config.m_rates = rates;
  config.m_startTime = start;
  config.m_triggerTime = Later(start, dTriggerSeconds);
  config.m_strTimeCode = config.m_strLocalCode = config.m_strTmqCode = "0";
  // Segments end at running sample numbers, so the last one gives the total; rates must not be
  // empty.
  recording.m_nSamples = static_cast<size_t>(rates.back().m_nEndSample);
  recording.m_bFloatValues = true;
  return recording;
}

std::vector<double> SampleTimes(const CComtradeRecording& recording) {
  std::vector<double> times(recording.m_nSamples);
  for (size_t i = 0; i < times.size(); ++i) times[i] = SampleTimeMicroseconds(recording, i) / 1e6;
  return times;
}

void AddAnalog(CComtradeRecording& recording, const std::string& strName, const std::string& strPhase,
               const std::string& strCircuit, const std::string& strUnit, std::vector<double> values) {
  CAnalogChannel channel;
  channel.m_nIndex = static_cast<int>(recording.m_config.m_analogs.size()) + 1;
  channel.m_strName = strName;
  channel.m_strPhase = strPhase;
  channel.m_strCircuit = strCircuit;
  channel.m_strUnit = strUnit;
  channel.m_dMin = -3.4e38;
  channel.m_dMax = 3.4e38;
  // Rounding here makes the values in memory equal to what a FLOAT32 file can hold.
  for (double& dValue : values) dValue = static_cast<float>(dValue);
  recording.m_config.m_analogs.push_back(channel);
  recording.m_analogValues.push_back(std::move(values));
}

void AddToggles(CComtradeRecording& recording, const std::string& strName, const std::string& strCircuit, int nNormal,
                const std::vector<double>& at, const std::vector<double>& times) {
  CDigitalChannel channel;
  channel.m_nIndex = static_cast<int>(recording.m_config.m_digitals.size()) + 1;
  channel.m_strName = strName;
  channel.m_strCircuit = strCircuit;
  channel.m_nNormalState = nNormal;
  std::vector<uint8_t> states(times.size());
  for (size_t i = 0; i < times.size(); ++i) {
    int nState = nNormal;
    for (double dAt : at) {
      // Each time already reached flips the state once, so the order of the times does not matter.
      // With normal state 0 and times 0.1 and 0.15, a sample at 0.12 s gives 1 and one at 0.2 s
      // gives 0. The small tolerance counts a sample whose computed time falls just short by
      // rounding.
      if (times[i] >= dAt - 1e-12) nState = 1 - nState;
    }
    states[i] = static_cast<uint8_t>(nState);
  }
  recording.m_config.m_digitals.push_back(channel);
  recording.m_digitalValues.push_back(std::move(states));
}

bool WriteFloatRecording(const CComtradeRecording& recording, const std::string& strBase, const char* szProgram) {
  CWriteOptions options;
  options.m_format = ComtradeFormat::Float32;
  std::string strError;
  if (WriteComtrade(recording, strBase, options, strError)) return true;
  std::cerr << szProgram << ": " << strBase << ": " << strError << "\n";
  return false;
}
