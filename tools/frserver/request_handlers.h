// Answers to the three requests of the fault-record server, from recordings below a data folder.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include <json/value.h>

#include "tools/frserver/data_folder.h"
#include "tools/frserver/recording_cache.h"

struct CServerSettings {
  std::string m_strFileEncoding = "UTF-8";     // of the texts inside the recordings
  std::string m_strRequestEncoding = "UTF-8";  // of the channel names that requests carry
  size_t m_nCacheEntries = 4;
};

// A reply document and its outcome code, which is also its "result".
struct CReply {
  int m_nResult = 200;
  std::string m_strBody;
};

class CRequestHandlers {
 public:
  CRequestHandlers(const std::filesystem::path& dataDir, const CServerSettings& settings);

  bool IsReady() const { return m_folder.IsOpen(); }

  // The reply to the request of that name ("getFileName_list", "getChannelInfo", "getFileInfo",
  // and the viewer's own "getRecordInfo") with that body. Never throws: every failure is a document with a result other than 200.
  CReply Answer(const std::string& strRequestName, const std::string& strBody);

 private:
  CReply Dispatch(const std::string& strRequestName, const Json::Value& request);
  CReply FileNameList(const Json::Value& request);
  CReply ChannelInfo(const Json::Value& request);
  CReply FileInfo(const Json::Value& request);
  CReply RecordInfo(const Json::Value& request);
  // The group folder and recording the request names; a failure reply when there is none.
  bool LocateRecording(const Json::Value& request, std::filesystem::path& filePath, CReply& failure) const;
  std::shared_ptr<const CComtradeRecording> Load(const std::filesystem::path& filePath, CReply& failure);

  CDataFolder m_folder;
  CServerSettings m_settings;
  CRecordingCache m_cache;
};

// A failure document: {"result":code,"message":text}.
CReply FailureReply(int nResult, const std::string& strMessage);
