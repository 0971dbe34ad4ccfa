// libFuzzer harness: the COMTRADE reader on arbitrary configuration and data bytes. The input is
// the .cfg text, a zero byte and the .dat bytes; an input without a zero byte is read as a .cff.
// The seeds "untidy_*" are the hand-written files of tests/comtrade/data/untidy in that form.
// Each recording read is also written as frserver's details reply, which must be a JSON document
// whose stamp runs give back the stamps.
#include <json/json.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "standins/comtrade/cff_splitter.h"
#include "standins/comtrade/comtrade_reader.h"
#include "standins/comtrade/text_codec.h"
#include "standins/frserver/record_info.h"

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
  for (const auto& channel : config.m_analogs)
    FR_FUZZ_CHECK(IsValidUtf8(channel.m_strName) && IsValidUtf8(channel.m_strUnit));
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

// The stamps from the runs, where a run gives them: each equals the stamp the reader has.
void CheckStampRuns(const CComtradeRecording& recording, const Json::Value& stamps) {
  FR_FUZZ_CHECK(stamps.isObject() && stamps["runs"].isArray() && stamps["unit"].isNumeric());
  const std::vector<int64_t>& read = recording.m_timeStamps;
  size_t nSample = 0;
  const bool bFirst = stamps["first"].isInt64();
  FR_FUZZ_CHECK(read.empty() || bFirst == (read[0] != kMissingStamp));
  int64_t nLast = bFirst ? stamps["first"].asInt64() : 0;
  for (const Json::Value& run : stamps["runs"]) {
    FR_FUZZ_CHECK(run.isArray() && run.size() == 2 && run[1].isUInt64() && run[1].asUInt64() > 0);
    for (uint64_t k = 0; k < run[1].asUInt64(); ++k) {
      ++nSample;
      FR_FUZZ_CHECK(nSample < read.size());
      if (run[0].isNull()) continue;
      nLast += run[0].asInt64();
      FR_FUZZ_CHECK(read[nSample] == nLast);
    }
  }
  FR_FUZZ_CHECK(read.empty() || nSample == read.size() - 1);
}

void CheckRecordInfo(const CComtradeRecording& recording) {
  const std::string strBody = RecordInfoBody(recording);
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  const std::unique_ptr<Json::CharReader> pReader(builder.newCharReader());
  Json::Value root;
  std::string strErrors;
  FR_FUZZ_CHECK(pReader->parse(strBody.data(), strBody.data() + strBody.size(), &root, &strErrors));
  FR_FUZZ_CHECK(root.isObject() && root["result"].asInt() == 200);
  FR_FUZZ_CHECK(root["aiList"].size() == recording.m_config.m_analogs.size());
  FR_FUZZ_CHECK(root["diList"].size() == recording.m_config.m_digitals.size());
  if (!root["stamps"].isNull()) CheckStampRuns(recording, root["stamps"]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  CComtradeRecording recording;
  std::string strError;
  if (LoadInput(std::string_view(reinterpret_cast<const char*>(pData), nSize), recording, strError)) {
    CheckRecording(recording);
    CheckRecordInfo(recording);
  } else {
    FR_FUZZ_CHECK(!strError.empty());
  }
  return 0;
}
