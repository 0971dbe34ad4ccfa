// Answers to the three requests of the fault-record server, from recordings below a data folder.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <json/value.h>

#include "standins/frserver/data_folder.h"
#include "standins/frserver/line_data.h"
#include "standins/frserver/recording_cache.h"

struct CServerSettings {
  std::string m_strFileEncoding = "UTF-8";     // of the texts inside the recordings
  std::string m_strRequestEncoding = "UTF-8";  // of the channel names that requests carry
  size_t m_nCacheEntries = 4;
  // What one recording's samples may take in memory; a larger one is refused, saying both sizes.
  size_t m_nMaxSampleBytes = size_t(512) << 20;
};

// Takes the next piece of a reply's text; false when it cannot go on (the client is gone).
using ReplySink = std::function<bool(std::string_view piece)>;

// A reply document and its outcome code, which is also its "result".
struct CReply {
  int m_nResult = 200;
  std::string m_strBody;
  // Set for replies as large as the recording itself: writes the rest of the document after
  // m_strBody piece by piece, so that its whole text is never held; false when the sink stopped.
  // Unlike Answer it may throw std::bad_alloc, which its caller must catch.
  std::function<bool(const ReplySink& sink)> m_writeRest;
};

// The reply's whole text, m_writeRest's pieces included.
std::string WholeBody(const CReply& reply);

class CRecordingIndex;

class CRequestHandlers {
 public:
  CRequestHandlers(const std::filesystem::path& dataDir, const CServerSettings& settings);

  bool IsReady() const { return m_folder.IsOpen(); }
  // Lists come from the index while it can answer; null: from the folder.
  void SetIndex(CRecordingIndex* pIndex) { m_pIndex = pIndex; }

  // The reply to the request of that name ("getFileName_list", "getChannelInfo", "getFileInfo",
  // and the viewer's own "getRecordInfo") with that body. Never throws: every failure is a document with a result other than 200.
  CReply Answer(const std::string& strRequestName, const std::string& strBody);

 private:
  CReply Dispatch(const std::string& strRequestName, const Json::Value& request);
  CReply FileNameList(const Json::Value& request);
  CReply ChannelInfo(const Json::Value& request);
  CReply FileInfo(const Json::Value& request);
  CReply RecordInfo(const Json::Value& request);
  CReply WaitRecordings(const Json::Value& request);
  // The group folder and recording the request names; a failure reply when there is none.
  bool LocateRecording(const Json::Value& request, std::filesystem::path& filePath, CReply& failure) const;
  std::shared_ptr<const CComtradeRecording> Load(const std::filesystem::path& filePath, CReply& failure);
  // The recording the request names, loaded; null with the failure reply when it cannot be.
  std::shared_ptr<const CComtradeRecording> LoadRequested(const Json::Value& request, CReply& failure);

  CDataFolder m_folder;
  CServerSettings m_settings;
  CRecordingCache m_cache;
  CLineDataFile m_lines;  // lines.ini at the data folder's top
  CRecordingIndex* m_pIndex = nullptr;
};

// A failure document: {"result":code,"message":text}.
CReply FailureReply(int nResult, const std::string& strMessage);
