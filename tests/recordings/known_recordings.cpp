// The known recordings. Values are sines of the true sample time, so a viewer that places a
// sample at a wrong time reads a wrong value, RMS or phasor.
//
// KNOWN_3RATE_60HZ (.cfg + .dat, 2013, FLOAT32), station "Lakeside 345kV", device "DFR-7":
//   rates 1200 Hz to sample 121, 4800 Hz to sample 601, 600 Hz to sample 781 (500 ms in all);
//   start 01/04/2026 12:00:00.123456789, trigger 50 ms later; line frequency 60 Hz.
//   VA (A, "Bus 1", kV, a 1, b 0, 345000/115 P): 127 kV RMS, cos(2 pi 60 t)
//   IA (A, "Feeder 2", A, a 1, b 0, 2000/5 P): RMS 1000 A before 100 ms, 5000 A to 200 ms,
//      2000 A after, cos(2 pi 60 t - 30 deg)
//   IN (N, "Feeder 2", A, a 0.5, b 0.25, 2000/5 S): 10 A RMS, cos(2 pi 60 t - 90 deg)
//   TRIP (A, "Feeder 2", normal 0): 1 from 50 ms on;  CB_52A (A, "Feeder 2", normal 1): 1 before 150 ms
// KNOWN_STAMPS (.cff, 2013, ASCII), device "DFR-7 SOE", line 50 Hz, no rate, time multiplier 10,
//   stamps in microseconds (so 10 us per count): first stamp 100, then steps of 25 counts for
//   samples 2..100, 100 counts for 101..150, 25 counts for 151..250; start
//   02/04/2026 08:30:00.250000, trigger 50 ms later.
//   UA (A, "Bus 1", kV, a 0.01, b 0, 110000/100 P): 63.5 kV RMS, cos(2 pi 50 t), t from sample 1
//   TRIP (A, "Bus 1", normal 0): 1 from sample 101 on
// KNOWN_100HZ (.cfg + .dat, 1999, ASCII), device "SLOW-1", line 50 Hz, 100 Hz to sample 2000 (20 s);
//   start 03/04/2026 00:00:00.000000, trigger 0.5 s later.
//   VA (A, "Bus 1", kV, a 0.01, b 0, 345000/115 P): 100 kV RMS, cos(2 pi 50 t + 45 deg)
#include "tests/recordings/known_recordings.h"

#include <cmath>

#include "standins/comtrade/comtrade_time.h"
#include "standins/comtrade/comtrade_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
const double kRoot2 = std::sqrt(2.0);

CAnalogChannel Analog(int nIndex, const char* szName, const char* szPhase, const char* szCircuit, const char* szUnit,
                      double dA, double dB, double dPrimary, double dSecondary, char chPS) {
  CAnalogChannel channel;
  channel.m_nIndex = nIndex;
  channel.m_strName = szName;
  channel.m_strPhase = szPhase;
  channel.m_strCircuit = szCircuit;
  channel.m_strUnit = szUnit;
  channel.m_dA = dA;
  channel.m_dB = dB;
  channel.m_dMin = -99998;
  channel.m_dMax = 99998;
  channel.m_dPrimary = dPrimary;
  channel.m_dSecondary = dSecondary;
  channel.m_chPS = chPS;
  return channel;
}

CDigitalChannel Digital(int nIndex, const char* szName, const char* szPhase, const char* szCircuit, int nNormal) {
  CDigitalChannel channel;
  channel.m_nIndex = nIndex;
  channel.m_strName = szName;
  channel.m_strPhase = szPhase;
  channel.m_strCircuit = szCircuit;
  channel.m_nNormalState = nNormal;
  return channel;
}

double Sine(double dRms, double dHz, double t, double dDegrees) {
  return dRms * kRoot2 * std::cos(2.0 * kPi * dHz * t + dDegrees * kPi / 180.0);
}

double StepRms(double t) { return t < 0.1 ? 1000.0 : t < 0.2 ? 5000.0 : 2000.0; }

void SetCodes(CComtradeConfig& config) {
  config.m_strTimeCode = config.m_strLocalCode = "0";
  config.m_strTmqCode = "0";
}

CComtradeRecording ThreeRate() {
  CComtradeRecording recording;
  CComtradeConfig& config = recording.m_config;
  config.m_strStation = "Lakeside 345kV";
  config.m_strDevice = "DFR-7";
  config.m_dLineFrequency = 60.0;
  config.m_rates = {{1200.0, 121}, {4800.0, 601}, {600.0, 781}};
  config.m_startTime = MakeComtradeTime(2026, 4, 1, 12, 0, 0, 123456789, 9);
  config.m_triggerTime = MakeComtradeTime(2026, 4, 1, 12, 0, 0, 173456789, 9);
  SetCodes(config);
  config.m_analogs = {Analog(1, "VA", "A", "Bus 1", "kV", 1.0, 0.0, 345000, 115, 'P'),
                      Analog(2, "IA", "A", "Feeder 2", "A", 1.0, 0.0, 2000, 5, 'P'),
                      Analog(3, "IN", "N", "Feeder 2", "A", 0.5, 0.25, 2000, 5, 'S')};
  config.m_digitals = {Digital(1, "TRIP", "A", "Feeder 2", 0), Digital(2, "CB_52A", "A", "Feeder 2", 1)};
  recording.m_nSamples = 781;
  recording.m_analogValues.assign(3, std::vector<double>(recording.m_nSamples));
  recording.m_digitalValues.assign(2, std::vector<uint8_t>(recording.m_nSamples));
  for (size_t i = 0; i < recording.m_nSamples; ++i) {
    const double t = ThreeRateSampleTime(static_cast<int>(i) + 1);
    recording.m_analogValues[0][i] = static_cast<float>(Sine(127.0, 60.0, t, 0.0));
    recording.m_analogValues[1][i] = static_cast<float>(Sine(StepRms(t), 60.0, t, -30.0));
    recording.m_analogValues[2][i] = Sine(10.0, 60.0, t, -90.0);
    recording.m_digitalValues[0][i] = t >= 0.05 - 1e-9;
    recording.m_digitalValues[1][i] = t < 0.15 - 1e-9;
  }
  recording.m_bFloatValues = true;
  return recording;
}

CComtradeRecording Stamps() {
  CComtradeRecording recording;
  CComtradeConfig& config = recording.m_config;
  config.m_strStation = "Lakeside 345kV";
  config.m_strDevice = "DFR-7 SOE";
  config.m_dLineFrequency = 50.0;
  config.m_rates = {{0.0, 250}};
  config.m_dTimeMult = 10.0;
  config.m_startTime = MakeComtradeTime(2026, 4, 2, 8, 30, 0, 250000, 6);
  config.m_triggerTime = MakeComtradeTime(2026, 4, 2, 8, 30, 0, 300000, 6);
  SetCodes(config);
  config.m_analogs = {Analog(1, "UA", "A", "Bus 1", "kV", 0.01, 0.0, 110000, 100, 'P')};
  config.m_digitals = {Digital(1, "TRIP", "A", "Bus 1", 0)};
  recording.m_nSamples = 250;
  recording.m_analogValues.assign(1, std::vector<double>(recording.m_nSamples));
  recording.m_digitalValues.assign(1, std::vector<uint8_t>(recording.m_nSamples));
  recording.m_timeStamps.resize(recording.m_nSamples);
  int64_t nStamp = 100;
  for (size_t i = 0; i < recording.m_nSamples; ++i) {
    const int nSample = static_cast<int>(i) + 1;
    if (nSample > 1) nStamp += nSample >= 101 && nSample <= 150 ? 100 : 25;
    recording.m_timeStamps[i] = nStamp;
    recording.m_analogValues[0][i] = std::round(Sine(63.5, 50.0, StampsSampleTime(nSample), 0.0) * 100.0) / 100.0;
    recording.m_digitalValues[0][i] = nSample >= 101;
  }
  return recording;
}

CComtradeRecording LowRate() {
  CComtradeRecording recording;
  CComtradeConfig& config = recording.m_config;
  config.m_strStation = "Lakeside 345kV";
  config.m_strDevice = "SLOW-1";
  config.m_dLineFrequency = 50.0;
  config.m_rates = {{100.0, 2000}};
  config.m_startTime = MakeComtradeTime(2026, 4, 3, 0, 0, 0, 0, 6);
  config.m_triggerTime = MakeComtradeTime(2026, 4, 3, 0, 0, 0, 500000, 6);
  config.m_analogs = {Analog(1, "VA", "A", "Bus 1", "kV", 0.01, 0.0, 345000, 115, 'P')};
  recording.m_nSamples = 2000;
  recording.m_analogValues.assign(1, std::vector<double>(recording.m_nSamples));
  for (size_t i = 0; i < recording.m_nSamples; ++i) {
    recording.m_analogValues[0][i] = std::round(Sine(100.0, 50.0, i / 100.0, 45.0) * 100.0) / 100.0;
  }
  return recording;
}

}  // namespace

double ThreeRateSampleTime(int nSample) {
  if (nSample <= 121) return (nSample - 1) / 1200.0;
  if (nSample <= 601) return 0.1 + (nSample - 121) / 4800.0;
  return 0.2 + (nSample - 601) / 600.0;
}

double StampsSampleTime(int nSample) {
  int64_t nCounts = 0;
  for (int n = 2; n <= nSample; ++n) nCounts += n >= 101 && n <= 150 ? 100 : 25;
  return static_cast<double>(nCounts) * 1e-5;
}

bool WriteKnownRecordings(const fs::path& dir, std::vector<std::string>& written, std::string& strError) {
  struct Item {
    const char* szName;
    CComtradeRecording recording;
    CWriteOptions options;
  };
  CWriteOptions threeRate, stamps, lowRate;
  threeRate.m_format = ComtradeFormat::Float32;
  stamps.m_format = ComtradeFormat::Ascii;
  stamps.m_bSingleFile = true;
  lowRate.m_format = ComtradeFormat::Ascii;
  lowRate.m_revision = ComtradeRevision::Rev1999;
  const Item items[] = {{kThreeRateName, ThreeRate(), threeRate},
                        {kStampsName, Stamps(), stamps},
                        {kLowRateName, LowRate(), lowRate}};
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (const Item& item : items) {
    if (!WriteComtrade(item.recording, dir / item.szName, item.options, strError)) return false;
    written.push_back(std::string(item.szName) + (item.options.m_bSingleFile ? ".cff" : ".cfg"));
  }
  return true;
}
