// Writing COMTRADE recordings in a chosen revision and data format, as .cfg with .dat or as .cff.
#pragma once
#include <filesystem>
#include <string>

#include "standins/comtrade/comtrade_types.h"

struct CWriteOptions {
  ComtradeRevision m_revision = ComtradeRevision::Rev2013;
  ComtradeFormat m_format = ComtradeFormat::Binary;
  bool m_bSingleFile = false;           // one .cff (2013) in place of .cfg and .dat
  std::string m_strEncoding = "UTF-8";  // of the configuration's texts
  std::string m_strLineEnd = "\r\n";
};

// The configuration text, in UTF-8, for the recording's channels, rates and times.
std::string ComposeCfgText(const CComtradeConfig& config, const CWriteOptions& options);

// The data part: each engineering value turned back into the stored value (x = (v - b) / a),
// missing values written as the revision's and format's marker.
std::string ComposeDatBytes(const CComtradeRecording& recording, const CWriteOptions& options);

// Writes <basePath>.cfg and <basePath>.dat, or <basePath>.cff. BINARY32, FLOAT32 and the single
// file exist from 2013 on; asking for them in an older revision fails with strError set.
bool WriteComtrade(const CComtradeRecording& recording, const std::filesystem::path& basePath,
                   const CWriteOptions& options, std::string& strError);

// Writes strBytes as the whole of the file at path; false with strError set when it cannot.
bool WriteFileBytes(const std::filesystem::path& path, const std::string& strBytes, std::string& strError);
