// The channel information query, GetChannelInofByFileName: the channels of one file.
#include <algorithm>
#include <string>
#include <type_traits>

#include "plugin/faultrecordplug.h"
#include "plugin/fr_queries.h"
#include "plugin/query_messages.h"
#include "plugin/ui_exports.h"

namespace {

const int32_t kMaxAIEntries = static_cast<int32_t>(sizeof(FR_CHANNEL_INFO::ai) / sizeof(FR_AI_INFO));

// What the query hands to UpdateChannel.
struct CHANNEL_REPLY {
  std::list<std::string> lstAIChannelName;
  std::list<std::string> lstDIChannelName;
  FR_CHANNEL_INFO channelInfo = {};
};

FR_AI_INFO ReadAIInfo(const Json::Value& element, std::string& strAIChannelName) {
  FR_AI_INFO aiInfo = {};
  strAIChannelName = ReadText(Member(element, "name"));
  CopyToField(aiInfo.name, strAIChannelName);
  aiInfo.max = ReadFloat(Member(element, "max"));
  aiInfo.min = ReadFloat(Member(element, "min"));
  return aiInfo;
}

// Reads the analogue channels. The record holds the first 100 and counts those; the name list
// keeps every one. False when a null element ends the query.
bool ReadAIList(const Json::Value& aiList, CHANNEL_REPLY& reply) {
  int32_t nIndex = 0;
  for (const Json::Value& element : ReadArray(aiList)) {
    if (element.isNull()) return false;
    std::string strAIChannelName;
    FR_AI_INFO aiInfo = ReadAIInfo(element, strAIChannelName);
    reply.lstAIChannelName.push_back(strAIChannelName);
    if (nIndex < kMaxAIEntries) reply.channelInfo.ai[nIndex] = aiInfo;
    ++nIndex;
  }
  reply.channelInfo.aiCount = std::min(nIndex, kMaxAIEntries);
  return true;
}

// Asks the server and reads its reply into reply. False when nothing is to be delivered.
bool RequestChannelInfo(CPlugFaultRecord& plug, const std::string& strFileName, const std::string& strGroupCode,
                        CHANNEL_REPLY& reply) {
  std::string strSenderStr = WriteRequestBody(FileRequest(strFileName, strGroupCode));
  Json::Value root;
  switch (SendAndJudge("getChannelInfo", strSenderStr, root)) {
    case ReplyCase::kEmpty:
      plug.Log("GetChannelInofByFileName strCallback is Empty !");
      return false;
    case ReplyCase::kUnreadable:
      return true;
    case ReplyCase::kFailure:
      plug.Log("Get GetChannelInofByFileName return faild: groupName = %s fileName: %s, Error: %d",
               strGroupCode.c_str(), strFileName.c_str(), ReplyErrorCode(root));
      return true;
    case ReplyCase::kSuccess:
      break;
  }
  if (!ReadAIList(Member(root, "aiList"), reply)) return false;
  AppendTexts(Member(root, "diList"), reply.lstDIChannelName);
  CopyToField(reply.channelInfo.startTime, ReadText(Member(root, "startTime")));
  reply.channelInfo.sampleCount = ReadUInt(Member(root, "samp_count"));
  return true;
}

void RunChannelInfo(CPlugFaultRecord& plug, const std::string& strFileName, const std::string& strGroupCode) {
  CHANNEL_REPLY reply;
  if (!RequestChannelInfo(plug, strFileName, strGroupCode, reply)) return;
  if (auto pfnUpdate = FindUIExport<PFN_UPDATECHANNEL>(plug.m_hUILib, "UpdateChannel")) {
    pfnUpdate(reply.lstAIChannelName, reply.lstDIChannelName, reply.channelInfo, plug.m_hParentWnd);
  }
}

}  // namespace

extern "C" void GetChannelInofByFileName(const char* fileName, const char* groupCode, CPlugFaultRecord* pPlug) {
  if (pPlug == nullptr) return;
  try {
    RunChannelInfo(*pPlug, TextOrEmpty(fileName), TextOrEmpty(groupCode));
  } catch (...) {
    // Nothing may reach the user-interface library.
  }
}

static_assert(std::is_same_v<decltype(&GetChannelInofByFileName), PFN_GETCHANNELINOFBYFILENAME>,
              "GetChannelInofByFileName signature");
