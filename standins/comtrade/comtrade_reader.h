// Loading COMTRADE recordings: a .cfg with its .dat, or a .cff single file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "standins/comtrade/comtrade_types.h"

// Builds a recording from the bytes of a configuration and of its data. strEncoding names the
// character encoding of the configuration's texts (channel names, units), which become UTF-8.
bool LoadComtradeParts(std::string_view cfgBytes, std::string_view datBytes, const std::string& strEncoding,
                       CComtradeRecording& recording, std::string& strError);

// A recording whose samples would take more than nMaxSampleBytes in memory (SampleBytes) is
// refused before they are read, the message giving both in MiB.
bool LoadCfgDat(const std::filesystem::path& cfgPath, const std::filesystem::path& datPath,
                const std::string& strEncoding, CComtradeRecording& recording, std::string& strError,
                size_t nMaxSampleBytes = SIZE_MAX);

bool LoadCff(const std::filesystem::path& cffPath, const std::string& strEncoding, CComtradeRecording& recording,
             std::string& strError, size_t nMaxSampleBytes = SIZE_MAX);

// Reads only the configuration of a recording (a .cfg, or the CFG section of a .cff), as the loads
// above read it; for listing many recordings without reading their data.
bool LoadComtradeConfig(const std::filesystem::path& path, const std::string& strEncoding, CComtradeConfig& config,
                        std::string& strError);

// How well strCandidate fits as the data file of the configuration strCfgName: 0 no fit; higher
// is better (the exact stem over one in other letter case, then ".dat" in the configuration's case).
int DataFileFit(const std::filesystem::path& candidate, const std::filesystem::path& cfgName);

// The data file beside a configuration: the same stem with "dat", each in any letter case (the
// exact stem first, then ".dat" in the configuration's case, then byte order); empty when none.
std::filesystem::path FindDataFile(const std::filesystem::path& cfgPath);

// The message for a configuration without its data file, naming both.
std::string MissingDataFileText(const std::string& strCfgName);

// True for names ending in ".cfg" or ".cff" in any case.
bool IsRecordingName(std::string_view name);
bool IsSingleFileName(std::string_view name);

// Loads by extension: ".cff" alone, ".cfg" with the data file found beside it.
bool LoadComtradeFile(const std::filesystem::path& path, const std::string& strEncoding, CComtradeRecording& recording,
                      std::string& strError);
