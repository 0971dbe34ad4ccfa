// The waveform detail query, GetFRFileDetail: sampled values of chosen channels as chart rows.
#include <string>
#include <type_traits>
#include <utility>

#include "platform/memory_release.h"
#include "plugin/chart_reply.h"
#include "plugin/faultrecordplug.h"
#include "plugin/fr_queries.h"
#include "plugin/query_messages.h"
#include "plugin/ui_exports.h"
#include "transport/http_client.h"

namespace {

// A reply from this size on is followed by giving the freed memory back.
const size_t kLargeReplyBytes = 16u * 1024 * 1024;

// "channelList": the names converted to the ANSI code page, each cut to 63 bytes before a
// character that does not fit whole; absent when there is no channel.
void SetChannelList(Json::Value& rootSender, const std::list<std::string>& channelNames) {
  Json::ArrayIndex p = 0;
  for (auto itor = channelNames.begin(); itor != channelNames.end(); ++itor) {
    char chChannelName[64];
    // The converted name already fits the field, so the copy cuts nothing of it.
    CopyToField(chChannelName, Utf8ToAnsiWithin(itor->c_str(), sizeof(chChannelName) - 1));
    rootSender["channelList"][p] = chChannelName;
    ++p;
  }
}

// Asks the server and fills m_chartDataList and nInterval. False when nothing is to be
// delivered. The reply and its document are gone when this returns; nReplyBytes tells how long
// the reply was.
bool RequestChartData(CPlugFaultRecord& plug, const std::string& strFileName, const std::string& strGroupCode,
                      const std::list<std::string>& channelNames, int32_t channelType, int32_t& nInterval,
                      size_t& nReplyBytes) {
  Json::Value rootSender = FileRequest(strFileName, strGroupCode);
  rootSender["channeltype"] = Json::Int(channelType);
  SetChannelList(rootSender, channelNames);
  std::string strSenderStr = WriteRequestBody(rootSender);

  plug.Log("GetFRFileDetail SendReq Begin ****");
  CHART_REPLY reply;
  ReplyCase replyCase;
  {
    // The end line follows the request at once, before the reply is judged.
    std::string strCallback;
    SendHttpRequest("getFileInfo", strSenderStr, strCallback);
    plug.Log("GetFRFileDetail SendReq End");
    nReplyBytes = strCallback.size();
    replyCase = ReadChartReply(std::move(strCallback), reply);
  }
  switch (replyCase) {
    case ReplyCase::kEmpty:
      plug.Log("GetFRFileDetail strCallback is Empty !");
      return false;
    case ReplyCase::kUnreadable:
      return true;
    case ReplyCase::kFailure:
      plug.Log("Get GetFRFileDetail return faild: groupName = %s type: %s, Error: %d", strGroupCode.c_str(), "ALL",
               ReplyErrorCode(reply.root));
      return false;
    case ReplyCase::kSuccess:
      break;
  }
  nInterval = ReadInt(Member(reply.root, "interval"));
  plug.m_chartDataList.splice(plug.m_chartDataList.end(), reply.rows);
  return true;
}

void RunFileDetail(CPlugFaultRecord& plug, const std::string& strFileName, const std::string& strGroupCode,
                   const std::list<std::string>& channelNames, int32_t channelType) {
  plug.m_chartDataList.clear();
  int32_t nInterval = 0;
  size_t nReplyBytes = 0;
  const bool bDeliver = RequestChartData(plug, strFileName, strGroupCode, channelNames, channelType, nInterval,
                                         nReplyBytes);
  if (bDeliver) {
    if (auto pfnUpdate = FindUIExport<PFN_UPDATECHART>(plug.m_hUILib, "UpdateChart")) {
      pfnUpdate(plug.m_chartDataList, nInterval, plug.m_hParentWnd);
    }
  }
  // A long recording's reply and its parse leave the allocator holding hundreds of megabytes
  // that the host process would otherwise keep.
  if (nReplyBytes >= kLargeReplyBytes) ReturnFreeMemoryToSystem();
}

}  // namespace

// The channel list is this call's own copy; it is released on every path when the call returns.
extern "C" void GetFRFileDetail(const char* fileName, const char* groupCode, std::list<std::string> channelNames,
                                int32_t channelType, CPlugFaultRecord* pPlug) {
  if (pPlug == nullptr) return;
  try {
    RunFileDetail(*pPlug, TextOrEmpty(fileName), TextOrEmpty(groupCode), channelNames, channelType);
  } catch (...) {
    // Nothing may reach the user-interface library.
  }
}

static_assert(std::is_same_v<decltype(&GetFRFileDetail), PFN_GETFRFILEDETAIL>, "GetFRFileDetail signature");
