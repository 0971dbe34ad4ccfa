// fr_sine_recording: writes a COMTRADE recording of pure 50 Hz sinusoids whose amplitudes and
// phases are known, and one digital channel with known changes, for the browser test and bench.
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include "standins/comtrade/comtrade_writer.h"

namespace {

// Builds a recording in memory from a formula and writes it as 32-bit floats, so that whoever
// reads the files can work out the expected values independently. main checks the numbers first,
// because MakeRecording divides by the rate and sizes its arrays from the sample count. Each
// channel added to the configuration gets its value array at the same position.
constexpr double kPi = 3.14159265358979323846;

const char kUsage[] =
    "Usage: fr_sine_recording BASE_PATH CHANNELS SAMPLES RATE_HZ\n"
    "Writes BASE_PATH.cfg and .dat (FLOAT32): channel k (1-based) is named \"Sk (V)\" and holds\n"
    "100*k*cos(2*pi*50*t - 30*(k-1) degrees); the digital channel \"Pulse\" is on from sample\n"
    "SAMPLES/4 up to, not including, SAMPLES/2.\n";

// Channel k's value at time t: the amplitude and phase that the usage text promises.
double SineValue(int k, double t) { return 100.0 * k * std::cos(2.0 * kPi * 50.0 * t - (k - 1) * 30.0 * kPi / 180.0); }

CComtradeRecording MakeRecording(int nChannels, int nSamples, double dRate) {
  CComtradeRecording recording;
  CComtradeConfig& config = recording.m_config;
  config.m_strStation = "Test bench";
  config.m_strDevice = "SINE";
  config.m_revision = ComtradeRevision::Rev2013;
  config.m_dLineFrequency = 50.0;
  config.m_rates = {{dRate, nSamples}};
  config.m_startTime = {2026, 1, 2, 3, 4, 5, 0, 6};
  config.m_triggerTime = config.m_startTime;
  config.m_strTimeCode = config.m_strLocalCode = "0";
  config.m_strTmqCode = "0";
  recording.m_nSamples = static_cast<size_t>(nSamples);
  for (int k = 1; k <= nChannels; ++k) {
    CAnalogChannel channel;
    channel.m_nIndex = k;
    channel.m_strName = "S" + std::to_string(k) + " (V)";
    channel.m_strUnit = "V";
    // These limits lie just inside the range of a 32-bit float, which ends near 3.4028e38.
    channel.m_dMin = -3.4e38;
    channel.m_dMax = 3.4e38;
    config.m_analogs.push_back(channel);
    std::vector<double> values(recording.m_nSamples);
    // The cast rounds each value to what a FLOAT32 file can hold. Sample i lies at i / dRate
    // seconds, so sample 0 of channel 3 is 300 * cos(-60 degrees) = 150.
    for (int i = 0; i < nSamples; ++i) values[i] = static_cast<float>(SineValue(k, i / dRate));
    recording.m_analogValues.push_back(values);
  }
  CDigitalChannel pulse;
  pulse.m_nIndex = 1;
  pulse.m_strName = "Pulse";
  config.m_digitals.push_back(pulse);
  std::vector<uint8_t> states(recording.m_nSamples, 0);
  // Integer division sets the bounds: 10 samples turn on samples 2, 3 and 4. The smallest count
  // that main accepts, 2, still turns on sample 0.
  for (int i = nSamples / 4; i < nSamples / 2; ++i) states[i] = 1;
  recording.m_digitalValues.push_back(states);
  recording.m_bFloatValues = true;
  return recording;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << kUsage;
    return 2;
  }
  const int nChannels = std::atoi(argv[2]), nSamples = std::atoi(argv[3]);
  const double dRate = std::atof(argv[4]);
  // atoi and atof give 0 for text that is no number, so such arguments end here too. The form
  // !(dRate > 0.0) also catches NaN, which dRate <= 0.0 would let through.
  if (nChannels < 1 || nSamples < 2 || !(dRate > 0.0)) {
    std::cerr << kUsage;
    return 2;
  }
  CWriteOptions options;
  options.m_format = ComtradeFormat::Float32;
  std::string strError;
  if (!WriteComtrade(MakeRecording(nChannels, nSamples, dRate), argv[1], options, strError)) {
    std::cerr << "fr_sine_recording: " << strError << "\n";
    return 1;
  }
  return 0;
}
