// The module's requests for the recordings of a data folder, sent by its request client as the
// settings point, for the tests that load frserver and HAProxy with many clients.
#pragma once
#include <json/json.h>

#include <cstddef>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

struct CRequest {
  std::string strName;
  std::string strBody;
};

// The request client's reply ("" when it got none).
std::string Send(const CRequest& request);

// The document in strText; null when it is none.
Json::Value ParseJson(const std::string& strText);

// Writes the sample set into root/data (its model database root/kxmodel.db): its recordings (.cfg,
// .cff) by group, in written order; none when it failed, strError saying why.
std::map<std::string, std::vector<std::string>> WriteSampleRecordings(const std::filesystem::path& root,
                                                                      std::string& strError);

// For each group its file list, then for each recording its channels (and, with bRecordInfo, its
// details) and the waveforms of its first nMaxChannels analogue channels, those named in the
// server's answer to the channel request.
std::vector<CRequest> RecordingRequests(const std::map<std::string, std::vector<std::string>>& recordings,
                                        bool bRecordInfo, size_t nMaxChannels = std::numeric_limits<size_t>::max());
