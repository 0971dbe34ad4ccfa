// libFuzzer harness: a real query of a real CPlugFaultRecord handles the fuzz input as the
// server's reply. Built once per query (FR_FUZZ_QUERY_file_list, _channel_info, _file_detail).
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <string>

#include "fuzz/fuzz_check.h"
#include "plugin/faultrecordplug.h"
#include "plugin/fr_queries.h"
#include "transport/http_client.h"
#include "transport/utf8_cut.h"

namespace {

std::string g_strReply;
CPlugFaultRecord* g_pPlug = nullptr;
HWND const kParentWnd = reinterpret_cast<HWND>(0x1234);

// Bytes from the first zero on are all zero, and there is a first zero.
bool IsZeroPadded(const char* pField, size_t nSize) {
  size_t nLen = strnlen(pField, nSize);
  if (nLen == nSize) return false;
  for (size_t i = nLen; i < nSize; ++i) {
    if (pField[i] != '\0') return false;
  }
  return true;
}

bool IsAllZero(const void* pData, size_t nSize) {
  const unsigned char* p = static_cast<const unsigned char*>(pData);
  for (size_t i = 0; i < nSize; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

void CheckChannelRecord(const std::list<std::string>& aiNames, const FR_CHANNEL_INFO& info) {
  const int32_t kEntries = static_cast<int32_t>(sizeof(info.ai) / sizeof(info.ai[0]));
  FR_FUZZ_CHECK(info.aiCount >= 0 && info.aiCount <= kEntries);
  FR_FUZZ_CHECK(IsZeroPadded(info.startTime, sizeof(info.startTime)));
  FR_FUZZ_CHECK(static_cast<size_t>(info.aiCount) <= aiNames.size());
  auto itName = aiNames.begin();
  for (int32_t i = 0; i < kEntries; ++i) {
    const FR_AI_INFO& entry = info.ai[i];
    if (i >= info.aiCount) {
      FR_FUZZ_CHECK(IsAllZero(&entry, sizeof(entry)));
      continue;
    }
    FR_FUZZ_CHECK(IsZeroPadded(entry.name, sizeof(entry.name)));
    // The record holds the list's name up to its first zero byte, cut to 63 bytes before a
    // UTF-8 character that does not fit whole.
    std::string strExpected(itName->c_str(), Utf8PrefixLength(itName->c_str(), sizeof(entry.name) - 1));
    FR_FUZZ_CHECK(strExpected == entry.name);
    ++itName;
  }
}

void RunQuery() {
#if defined(FR_FUZZ_QUERY_file_list)
  GetFRFileByGroupCode("G1", g_pPlug);
#elif defined(FR_FUZZ_QUERY_channel_info)
  GetChannelInofByFileName("F1.cfg", "G1", g_pPlug);
#elif defined(FR_FUZZ_QUERY_file_detail)
  GetFRFileDetail("F1.cfg", "G1", {"A", "B"}, 0, g_pPlug);
#else
#error "define FR_FUZZ_QUERY_file_list, FR_FUZZ_QUERY_channel_info or FR_FUZZ_QUERY_file_detail"
#endif
}

}  // namespace

// The request client of this harness: whatever was asked, the reply is the fuzz input.
int SendHttpRequest(const std::string&, const std::string&, std::string& strCallback) {
  strCallback = g_strReply;
  return 1;
}

// The user-interface library's callbacks, found by the queries in this executable's exports.
extern "C" __attribute__((visibility("default"))) void UpdateFRFileList(std::list<std::string> fileNames,
                                                                        HWND hParentWnd) {
  FR_FUZZ_CHECK(hParentWnd == kParentWnd);
  FR_FUZZ_CHECK(fileNames == g_pPlug->m_fileNameList);
}

extern "C" __attribute__((visibility("default"))) void UpdateChannel(std::list<std::string> aiNames,
                                                                     std::list<std::string>,
                                                                     FR_CHANNEL_INFO channelInfo, HWND hParentWnd) {
  FR_FUZZ_CHECK(hParentWnd == kParentWnd);
  CheckChannelRecord(aiNames, channelInfo);
}

extern "C" __attribute__((visibility("default"))) void UpdateChart(std::list<std::string> chartRows, int32_t,
                                                                   HWND hParentWnd) {
  FR_FUZZ_CHECK(hParentWnd == kParentWnd);
  FR_FUZZ_CHECK(chartRows == g_pPlug->m_chartDataList);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_pPlug = new CPlugFaultRecord("fuzz");
  g_pPlug->m_hParentWnd = kParentWnd;
  // This executable stands in for the library: its exports are the callbacks above.
  g_pPlug->m_hUILib = reinterpret_cast<HMODULE>(dlopen(nullptr, RTLD_NOW));
  FR_FUZZ_CHECK(g_pPlug->m_hUILib != nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  g_strReply.assign(reinterpret_cast<const char*>(pData), nSize);
  RunQuery();
  return 0;
}
