// What the index keeps of one recording, and how it is read from the recording's files.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "standins/comtrade/comtrade_types.h"

// Sort key of a recording whose start time is unreadable: below every real time.
inline constexpr int64_t kNoTimeKey = -(int64_t(1) << 62);

struct CIndexRecord {
  std::string strGroup, strName;     // as replies show them: well-formed UTF-8, a stray byte as "\xNN"
  std::string strStart, strTrigger;  // "YYYY-MM-DD HH:MM:SS.ffffff"; empty when unreadable
  int64_t nStartKey = kNoTimeKey;    // microseconds since 1970 of the start time as written
  std::string strStation, strDevice;
  int nRevision = 0;
  int64_t nSamples = 0;
  std::optional<double> span;  // seconds, from the rates; none when timed by stamps
  int nAnalogs = 0, nDigitals = 0;
  int64_t nSize = 0;     // bytes of the configuration and data files together
  int64_t nMtimeNs = 0;  // the latest modification time of them, nanoseconds since 1970
};

// Size and modification time of one file; false when it cannot be read (it is gone).
bool StatFile(const std::filesystem::path& path, int64_t& nSize, int64_t& nMtimeNs);

// Fills the record's fields from the configuration at cfgPath (a .cfg or .cff); a configuration
// that cannot be read leaves them empty, as the list still shows such a recording.
void ReadIndexFields(const std::filesystem::path& cfgPath, const std::string& strEncoding, CIndexRecord& record);

// Microseconds since 1970 of a time as written (no zone).
int64_t TimeKey(const CComtradeTime& time);
// "YYYY-MM-DD[( |T)HH:MM[:SS[.f...]]]" as a key; missing parts are the earliest (bLatest: the
// latest) the text allows. False when the text is not such a time.
bool ParseTimeKey(const std::string& strText, bool bLatest, int64_t& nKey);
// Nanoseconds since 1970 as "YYYY-MM-DD HH:MM:SS.ffffff" (UTC).
std::string FormatUtcNs(int64_t nNs);
// The text as a reply shows it: well-formed UTF-8, each stray byte as "\xNN".
std::string WellFormed(const std::string& strText);
