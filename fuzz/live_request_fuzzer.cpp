// The live viewer's endpoints with any request body: a clear answer every time, and a waveform
// whose FRW1 form matches the rows. The stand-in queries hand the requested channel names back
// as the chart rows, so the fuzzer's texts reach the number parsing too. The library's own requests
// to the fault-record server end at once: the fixture's settings give them a time-out of 0.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>

#include "fuzz/fuzz_check.h"
#include "viewer/live/live_api.h"
#include "viewer/live/live_worker.h"

namespace {

void FileList(const char* groupCode, CPlugFaultRecord*) {
  ReceiveFileList({std::string(groupCode) + ".cfg", "b.cff"}, nullptr);
}

void ChannelInfo(const char*, const char*, CPlugFaultRecord*) {
  FR_CHANNEL_INFO info = {};
  info.aiCount = 200;  // more than the record holds: the reply must stay within it
  info.sampleCount = 3;
  std::memset(info.startTime, '7', sizeof info.startTime);  // no terminator either
  ReceiveChannel({"UA", "UB"}, {"Trip"}, info, nullptr);
}

void FileDetail(const char*, const char*, std::list<std::string> channelNames, int32_t, CPlugFaultRecord*) {
  ReceiveChart(std::move(channelNames), -1, nullptr);
}

// A platform root whose server settings end every request at once, so no input waits on the
// network; removed when the run ends.
struct CQuickSettings {
  CQuickSettings() {
    char szRoot[] = "/tmp/fuzz-live-XXXXXX";
    if (mkdtemp(szRoot) == nullptr) return;
    root = szRoot;
    std::error_code ec;
    std::filesystem::create_directories(root / "cfg", ec);
    std::ofstream(root / "cfg" / "FaultRecordSet.ini") << "[General]\nTimeout=0\n";
    setenv("KXROOT", szRoot, 1);
  }
  ~CQuickSettings() {
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
};

void UseQuickSettings() { static CQuickSettings settings; }

struct CFixture {
  CFixture() {
    UseQuickSettings();
    std::strcpy(table.groups[0].code, "G1");
    table.count = 1;
    table.pfnGetFRFileByGroupCode = &FileList;
    table.pfnGetChannelInofByFileName = &ChannelInfo;
    table.pfnGetFRFileDetail = &FileDetail;
    dialog.pGroupTable = &table;
    dialog.report.groups = {{"G1", "group one", 1}};
  }
  FR_GROUP_TABLE table = {};
  UiSession dialog;
  CLiveWorker worker;
  CLiveApi api{dialog, worker, {}};
};

uint32_t CommaCount(const std::string& strText) {
  uint32_t nCount = 0;
  for (char ch : strText) nCount += ch == ',';
  return nCount;
}

// A delivered waveform: one row per requested name, each with one value per comma-separated text.
void CheckWaveform(const std::string& strBody, const std::string& strRequest) {
  FR_FUZZ_CHECK(strBody.size() >= 16 && std::memcmp(strBody.data(), "FRW1", 4) == 0);
  uint32_t nRows = 0;
  std::memcpy(&nRows, strBody.data() + 8, 4);
  size_t nValues = 0;
  for (uint32_t i = 0; i < nRows; ++i) {
    uint32_t nCount = 0;
    FR_FUZZ_CHECK(strBody.size() >= 16 + 4 * (i + 1));
    std::memcpy(&nCount, strBody.data() + 16 + 4 * i, 4);
    nValues += nCount;
  }
  FR_FUZZ_CHECK(strBody.size() == (16 + 4 * static_cast<size_t>(nRows) + 7) / 8 * 8 + 8 * nValues);
  FR_FUZZ_CHECK(nValues >= nRows);  // names are non-empty: at least one value each
  FR_FUZZ_CHECK(nValues <= nRows + CommaCount(strRequest));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static CFixture* pFixture = new CFixture();  // one worker thread for the whole run
  if (nSize == 0) return 0;
  const std::string strBody(reinterpret_cast<const char*>(pData + 1), nSize - 1);
  LiveReply reply;
  switch (pData[0] % 4) {
    case 0:
      reply = pFixture->api.Files(strBody);
      break;
    case 1:
      reply = pFixture->api.Channels(strBody);
      break;
    case 3:
      reply = pFixture->api.RecordingSearch(strBody);
      break;
    default:
      reply = pFixture->api.Waveform(strBody);
      break;
  }
  FR_FUZZ_CHECK(reply.nStatus == 200 || reply.nStatus == 400 || reply.nStatus == 404);
  if (reply.strType == "application/octet-stream") {
    FR_FUZZ_CHECK(reply.nStatus == 200);
    CheckWaveform(reply.strBody, strBody);
  } else {
    FR_FUZZ_CHECK(reply.strType == "application/json" && !reply.strBody.empty() && reply.strBody.front() == '{');
  }
  return 0;
}
