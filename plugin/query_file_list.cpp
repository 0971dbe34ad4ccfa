// The file list query: GetFRFileByGroupCode for the library, GetFRFileList for the launch.
#include <string>
#include <type_traits>

#include "plugin/faultrecordplug.h"
#include "plugin/fr_queries.h"
#include "plugin/query_messages.h"
#include "plugin/ui_exports.h"

namespace {

// Empties m_fileNameList, asks the server for the files of the group and, on success, refills
// the list. Writes the empty-reply line; the failure lines differ by form and are the caller's.
ReplyCase RefillFileList(CPlugFaultRecord& plug, const std::string& strGroupCode, int32_t& nErrorCode) {
  plug.m_fileNameList.clear();
  Json::Value rootSender(Json::objectValue);
  rootSender["groupName"] = strGroupCode;
  rootSender["type"] = "ALL";
  Json::Value root;
  ReplyCase replyCase = SendAndJudge("getFileName_list", WriteRequestBody(rootSender), root);
  if (replyCase == ReplyCase::kEmpty) {
    plug.Log("getFRFileList strCallback is Empty !");
  } else if (replyCase == ReplyCase::kFailure) {
    nErrorCode = ReplyErrorCode(root);
  } else if (replyCase == ReplyCase::kSuccess) {
    AppendTexts(Member(root, "fileName_list"), plug.m_fileNameList);
  }
  return replyCase;
}

void RunExportedFileList(CPlugFaultRecord& plug, const std::string& strGroupCode) {
  int32_t nErrorCode = 0;
  ReplyCase replyCase = RefillFileList(plug, strGroupCode, nErrorCode);
  if (replyCase == ReplyCase::kEmpty) return;
  if (replyCase == ReplyCase::kFailure) {
    plug.Log("Get fileList return faild: groupName = %s type: %s, Error:%d", strGroupCode.c_str(), "ALL", nErrorCode);
  }
  if (auto pfnUpdate = FindUIExport<PFN_UPDATEFRFILELIST>(plug.m_hUILib, "UpdateFRFileList")) {
    pfnUpdate(plug.m_fileNameList, plug.m_hParentWnd);
  }
}

}  // namespace

extern "C" void GetFRFileByGroupCode(const char* groupCode, CPlugFaultRecord* pPlug) {
  if (pPlug == nullptr) return;
  try {
    RunExportedFileList(*pPlug, TextOrEmpty(groupCode));
  } catch (...) {
    // Nothing may reach the user-interface library; the list holds what was read.
  }
}

void CPlugFaultRecord::GetFRFileList(std::string strGroupCode) {
  try {
    int32_t nErrorCode = 0;
    if (RefillFileList(*this, strGroupCode, nErrorCode) == ReplyCase::kFailure) {
      Log("Get fileList return faild: groupName = %s type: %s", strGroupCode.c_str(), "ALL");
    }
  } catch (...) {
    // The launch goes on whatever the request met.
  }
}

static_assert(std::is_same_v<decltype(&GetFRFileByGroupCode), PFN_GETFRFILEBYGROUPCODE>,
              "GetFRFileByGroupCode signature");
