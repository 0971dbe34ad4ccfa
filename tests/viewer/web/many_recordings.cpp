// fr_many_recordings: writes a large group of tiny COMTRADE recordings whose names carry their
// times, for the recordings list's browser test and benchmark.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

#include "standins/comtrade/comtrade_time.h"
#include "standins/comtrade/comtrade_writer.h"

namespace {

// Writes numbered COMTRADE recordings into a folder, one after another. For each k the loop in
// main turns a start second into UTC calendar fields and uses those fields twice, for the
// recording's start time and for its file name, so the two agree whenever the name holds a time.
// The first failed write ends the run and leaves the earlier files in place.
const char kUsage[] =
    "Usage: fr_many_recordings FOLDER COUNT\n"
    "Writes COUNT recordings of one channel and two samples into FOLDER. Recording k (0-based)\n"
    "starts at 2026-01-01 00:00:00 + k * 1013 s (UTC) and is named\n"
    "  REC_YYYYMMDD_HHMMSS_k.cfg                 most of them,\n"
    "  YYMMDD,HHMMSSfff,+1h,Station k,Dev,Co.cfg  the C37.232 form, when k % 10 == 3,\n"
    "  bay_k.cfg                                 no time in the name, when k % 50 == 7.\n";

// 1013 s is 16 min 53 s, so hour, minute and second all vary along the list, and about 85
// recordings fall on one day (86400 / 1013).
constexpr long kStepSeconds = 1013;

CComtradeRecording MakeRecording(const CComtradeTime& start) {
  CComtradeRecording recording;
  CComtradeConfig& config = recording.m_config;
  config.m_strStation = "Many";
  config.m_strDevice = "LIST";
  config.m_revision = ComtradeRevision::Rev1999;
  config.m_dLineFrequency = 50.0;
  // The 2 must agree with m_nSamples and with the number of values pushed below.
  config.m_rates = {{1000.0, 2}};
  config.m_startTime = config.m_triggerTime = start;
  recording.m_nSamples = 2;
  CAnalogChannel channel;
  channel.m_nIndex = 1;
  channel.m_strName = "UA";
  channel.m_strUnit = "kV";
  config.m_analogs.push_back(channel);
  recording.m_analogValues.push_back({1.0, -1.0});
  return recording;
}

std::string Name(long k, const std::tm& t) {
  char szName[128];
  // k = 57 gives bay_57; k = 3 gives 260101,005039003,+1h,Station 3,Dev,Co, because 3 * 1013 s is
  // 00:50:39. The two tests never both hold, since k % 50 == 7 means that k ends in 7.
  if (k % 50 == 7) {
    std::snprintf(szName, sizeof szName, "bay_%ld", k);
  } else if (k % 10 == 3) {
    std::snprintf(szName, sizeof szName, "%02d%02d%02d,%02d%02d%02d%03ld,+1h,Station %ld,Dev,Co", t.tm_year % 100,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, k % 1000, k);
  } else {
    std::snprintf(szName, sizeof szName, "REC_%04d%02d%02d_%02d%02d%02d_%ld", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec, k);
  }
  return szName;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::atol(argv[2]) < 1) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string strFolder = argv[1];
  const long nCount = std::atol(argv[2]);
  CWriteOptions options;
  options.m_format = ComtradeFormat::Ascii;
  const std::time_t base = 1767225600;  // 2026-01-01 00:00:00 UTC
  for (long k = 0; k < nCount; ++k) {
    const std::time_t at = base + k * kStepSeconds;
    std::tm t{};
    gmtime_r(&at, &t);
    // Only the comma form prints milliseconds, so only its start time gets them, with the same k %
    // 1000 that Name prints.
    const int64_t nMillis = k % 10 == 3 ? k % 1000 : 0;
    const CComtradeTime start = MakeComtradeTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                                                 t.tm_sec, nMillis * 1000);
    std::string strError;
    if (!WriteComtrade(MakeRecording(start), strFolder + "/" + Name(k, t), options, strError)) {
      std::cerr << "fr_many_recordings: " << strError << "\n";
      return 1;
    }
  }
  return 0;
}
