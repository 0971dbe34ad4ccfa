// Tiny recordings written as text, quickly: 100,000 of them take a few seconds.
#include "standins/samplegen/tiny_recordings.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Generates numbered four-sample recordings from fixed text, without the fault model. The number n
// alone decides start time, station and device, so a name and its contents can be worked out again
// at any time. WriteTinyRecordings writes a .dat and a .cfg file for each number in its range.
constexpr time_t kFirstStart = 1577836800;  // 2020-01-01 00:00:00 UTC

struct tm StartOf(size_t n) {
  // One minute per number: n = 1441 starts at 00:01 on 2 January 2020.
  const time_t nStart = kFirstStart + static_cast<time_t>(n) * 60;
  struct tm parts;
  gmtime_r(&nStart, &parts);
  return parts;
}

std::string CfgText(size_t n) {
  const struct tm parts = StartOf(n);
  char szDate[32], szClock[32];
  std::snprintf(szDate, sizeof szDate, "%02d/%02d/%04d", parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900);
  std::snprintf(szClock, sizeof szClock, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
  // The channel counts, the rate of 1000 and the 4 samples must agree with kData below. The
  // trigger, 1 ms after the start, falls on the second sample, where TRIP turns on.
  return "Station " + std::to_string(n % 10) + ",Device " + std::to_string(n % 7) +
         ",1999\n2,1A,1D\n1,IA,A,,A,1.0,0.0,0,-32767,32767,1,1,P\n1,TRIP,,,0\n50\n1\n1000,4\n" + szDate + "," +
         szClock + ".000000\n" + szDate + "," + szClock + ".001000\nASCII\n1.0\n";
}

bool WriteFile(const fs::path& path, const std::string& strText) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Flushing here brings write errors to light while the result can still be returned.
  return out.write(strText.data(), static_cast<std::streamsize>(strText.size())) && out.flush();
}

}  // namespace

std::string TinyRecordingName(const std::string& strPrefix, size_t n) {
  const struct tm parts = StartOf(n);
  char szName[64];
  std::snprintf(szName, sizeof szName, "_%04d%02d%02d_%02d%02d%02d_%zu.cfg", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, n);
  return strPrefix + szName;
}

bool WriteTinyRecordings(const fs::path& groupDir, const std::string& strPrefix, size_t nFirst, size_t nCount,
                         std::string& strError) {
  std::error_code ec;
  fs::create_directories(groupDir, ec);
  static const std::string kData = "1,0,10,0\n2,1000,20,1\n3,2000,30,1\n4,3000,40,0\n";
  for (size_t n = nFirst; n < nFirst + nCount; ++n) {
    const fs::path cfgPath = groupDir / TinyRecordingName(strPrefix, n);
    // The data file goes first, so a .cfg file that is present already has its data beside it.
    if (!WriteFile(fs::path(cfgPath).replace_extension(".dat"), kData) || !WriteFile(cfgPath, CfgText(n))) {
      strError = "cannot write " + cfgPath.string();
      return false;
    }
  }
  return true;
}
