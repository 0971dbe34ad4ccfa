// A server's reply to the waveform query: nChannels rows of nSamples real numbers of six
// significant digits, as a recorder's samples read, for the tests and benchmarks of long replies.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

inline std::string WaveformReply(int nChannels, int nSamples, int nIntervalMicroseconds) {
  std::string strReply = "{\"result\":200,\"interval\":" + std::to_string(nIntervalMicroseconds) + ",\"comDataList\":[";
  strReply.reserve(static_cast<size_t>(nChannels) * nSamples * 9);
  char szValue[32];
  for (int c = 0; c < nChannels; ++c) {
    strReply += c ? ",[" : "[";
    for (int s = 0; s < nSamples; ++s) {
      std::snprintf(szValue, sizeof szValue, "%s%.6g", s ? "," : "", 1000.0 * std::sin(0.001 * s + c) + 0.5);
      strReply += szValue;
    }
    strReply += "]";
  }
  return strReply + "]}";
}
