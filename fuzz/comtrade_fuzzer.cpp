// libFuzzer harness: the COMTRADE reader on arbitrary configuration and data bytes. The input is
// the .cfg text, a zero byte and the .dat bytes; an input without a zero byte is read as a .cff.
// The seeds "untidy_*" are the hand-written files of tests/comtrade/data/untidy in that form.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "tools/comtrade/cff_splitter.h"
#include "tools/comtrade/comtrade_reader.h"
#include "tools/comtrade/text_codec.h"

namespace {

bool LoadInput(std::string_view input, CComtradeRecording& recording, std::string& strError) {
  size_t nSplit = input.find('\0');
  if (nSplit != std::string_view::npos) {
    return LoadComtradeParts(input.substr(0, nSplit), input.substr(nSplit + 1), "UTF-8", recording, strError);
  }
  CCffSections sections;
  if (!SplitCff(input, sections, strError)) return false;
  return LoadComtradeParts(sections.m_cfg, sections.m_dat, "UTF-8", recording, strError);
}

// Every channel holds one value per sample, and every sample has its time stamp; a value is a
// finite number or missing, a state 0, 1 or missing; every text is well-formed UTF-8, so that a
// strict client can read it.
void CheckRecording(const CComtradeRecording& recording) {
  const CComtradeConfig& config = recording.m_config;
  FR_FUZZ_CHECK(IsValidUtf8(config.m_strStation) && IsValidUtf8(config.m_strDevice));
  for (const auto& channel : config.m_analogs) FR_FUZZ_CHECK(IsValidUtf8(channel.m_strName) && IsValidUtf8(channel.m_strUnit));
  for (const auto& channel : config.m_digitals) FR_FUZZ_CHECK(IsValidUtf8(channel.m_strName));
  FR_FUZZ_CHECK(recording.m_timeStamps.size() == recording.m_nSamples);
  FR_FUZZ_CHECK(recording.m_analogValues.size() == config.m_analogs.size());
  FR_FUZZ_CHECK(recording.m_digitalValues.size() == config.m_digitals.size());
  for (const auto& values : recording.m_analogValues) FR_FUZZ_CHECK(values.size() == recording.m_nSamples);
  for (const auto& values : recording.m_digitalValues) FR_FUZZ_CHECK(values.size() == recording.m_nSamples);
  for (const auto& values : recording.m_analogValues) {
    for (double dValue : values) FR_FUZZ_CHECK(std::isnan(dValue) || std::isfinite(dValue));
  }
  for (const auto& values : recording.m_digitalValues) {
    for (uint8_t nState : values) FR_FUZZ_CHECK(nState == 0 || nState == 1 || nState == kMissingState);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  CComtradeRecording recording;
  std::string strError;
  if (LoadInput(std::string_view(reinterpret_cast<const char*>(pData), nSize), recording, strError)) {
    CheckRecording(recording);
  } else {
    FR_FUZZ_CHECK(!strError.empty());
  }
  return 0;
}
