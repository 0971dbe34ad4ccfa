// Many tiny recordings in one group folder, for large archives in tests and benchmarks.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

// Writes recordings nFirst .. nFirst + nCount - 1 into groupDir (made when missing): each a
// COMTRADE 1999 ASCII .cfg and .dat of one analogue and one digital channel and four samples,
// named <prefix>_YYYYMMDD_HHMMSS_<n>.cfg and starting n minutes after 2020-01-01 00:00:00, of
// station "Station <n mod 10>" and device "Device <n mod 7>". The data file is written first.
bool WriteTinyRecordings(const std::filesystem::path& groupDir, const std::string& strPrefix, size_t nFirst,
                         size_t nCount, std::string& strError);

// The name WriteTinyRecordings gives recording n.
std::string TinyRecordingName(const std::string& strPrefix, size_t n);
