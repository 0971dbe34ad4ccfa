/*
 * Writes a sample data folder and builds the requests that query it, sending single ones on the
 * way. The recordings are grouped by folder, and that map drives the builder, which turns each
 * group and file into JSON bodies. The builder sends each channel request itself and parses the
 * reply, so a server must already be answering when the list is built.
 */
#include "recording_requests.h"

#include <filesystem>
#include <memory>

#include "compact_json.h"
#include "standins/samplegen/sample_set.h"
#include "transport/http_client.h"

std::string Send(const CRequest& request) {
  std::string strReply;
  SendHttpRequest(request.strName, request.strBody, strReply);
  return strReply;
}

Json::Value ParseJson(const std::string& strText) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string strErrors;
  std::unique_ptr<Json::CharReader> pReader(builder.newCharReader());
  if (!pReader->parse(strText.data(), strText.data() + strText.size(), &root, &strErrors)) return Json::Value();
  return root;
}

std::map<std::string, std::vector<std::string>> WriteSampleRecordings(const std::filesystem::path& root,
                                                                      std::string& strError) {
  std::vector<std::string> written;
  if (!WriteSampleSet(root / "data", root / "kxmodel.db", written, strError)) return {};
  std::map<std::string, std::vector<std::string>> recordings;
  for (const std::string& strPath : written) {
    const std::filesystem::path path(strPath);
    if (path.extension() == ".cfg" || path.extension() == ".cff") {
      // A written path x/g1/a.cfg gives the key x/g1, later sent as groupName, and the entry
      // a.cfg.
      recordings[path.parent_path().string()].push_back(path.filename().string());
    }
  }
  return recordings;
}

std::vector<CRequest> RecordingRequests(const std::map<std::string, std::vector<std::string>>& recordings,
                                        bool bRecordInfo, size_t nMaxChannels) {
  std::vector<CRequest> requests;
  for (const auto& [strGroup, files] : recordings) {
    Json::Value list;
    list["groupName"] = strGroup;
    list["type"] = "ALL";
    requests.push_back({"getFileName_list", CompactJson(list)});
    for (const std::string& strFile : files) {
      Json::Value info = list;
      info["fileName"] = strFile;
      requests.push_back({"getChannelInfo", CompactJson(info)});
      const Json::Value channels = ParseJson(Send(requests.back()));
      if (bRecordInfo) requests.push_back({"getRecordInfo", CompactJson(info)});
      Json::Value detail = info;
      detail["channeltype"] = 0;
      for (const Json::Value& ai : channels["aiList"]) {
        // With nMaxChannels 2 and the names A, B and C, sizes 0 and 1 admit A and B, and size 2
        // keeps C out. An unparsable reply is null, so the loop adds nothing.
        if (detail["channelList"].size() < nMaxChannels) detail["channelList"].append(ai["name"]);
      }
      requests.push_back({"getFileInfo", CompactJson(detail)});
    }
  }
  return requests;
}
