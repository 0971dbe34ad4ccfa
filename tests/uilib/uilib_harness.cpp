// Loads faultRecorduid.dll with dlopen and plays the plug-in's part of the contract.
#include "uilib_harness.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>

namespace {

// Undoes the cast in Show: the library gets the harness's address as its plug-in pointer and hands
// it back to the callbacks, which never use it as a real CPlugFaultRecord.
CUiLibHarness* HarnessOf(CPlugFaultRecord* pPlug) { return reinterpret_cast<CUiLibHarness*>(pPlug); }

}  // namespace

// m_strFolder is read from m_folder, so m_folder has to be constructed first.
CUiLibHarness::CUiLibHarness() : m_strFolder(m_folder.Path().string()) {
  m_hLib = dlopen(FR_UILIB_PATH, RTLD_NOW | RTLD_LOCAL);
  for (const char* pszName : {"FRUI_GROUP", "FRUI_FILE", "FRUI_CHANNELS", "FRUI_ANALOGUE_COUNT",
                              "FRUI_DIGITAL_COUNT", "FRUI_INTERVAL_UNIT", "FRUI_INTERACTIVE", "FRUI_UNITS"}) {
    // Settings inherited from the caller's environment would otherwise reach the library and
    // change a test's outcome.
    unsetenv(pszName);
  }
  setenv("FRUI_QUIET", "1", 1);
  setenv("FRUI_OUT", (m_strFolder + "/charts").c_str(), 1);
  setenv("FRUI_RECORD", (m_strFolder + "/record.json").c_str(), 1);
  // The callbacks are static, as plain function pointers carry no object; each finds its harness
  // through the pPlug argument.
  table.pfnGetFRFileByGroupCode = &CUiLibHarness::GetFRFileByGroupCode;
  table.pfnGetChannelInofByFileName = &CUiLibHarness::GetChannelInofByFileName;
  table.pfnGetFRFileDetail = &CUiLibHarness::GetFRFileDetail;
}

CUiLibHarness::~CUiLibHarness() {
  if (m_hLib != nullptr) dlclose(m_hLib);
}

template <typename T>
T CUiLibHarness::Export(const char* pszName) const {
  return reinterpret_cast<T>(dlsym(m_hLib, pszName));
}

void CUiLibHarness::AddGroup(const std::string& strCode, const std::string& strDesc, int32_t nNumber) {
  FR_GROUP& group = table.groups[table.count++];
  // The last byte of each field is never written, so a text that fills the field relies on the
  // table having been zeroed before.
  std::strncpy(group.code, strCode.c_str(), sizeof(group.code) - 1);
  std::strncpy(group.desc, strDesc.c_str(), sizeof(group.desc) - 1);
  group.number = nNumber;
}

void CUiLibHarness::AddAnalogue(const std::string& strName, float fMin, float fMax) {
  FR_CHANNEL_INFO& info = answers.channelInfo;
  FR_AI_INFO& ai = info.ai[info.aiCount++];
  std::strncpy(ai.name, strName.c_str(), sizeof(ai.name) - 1);
  ai.min = fMin;
  ai.max = fMax;
  // The name goes into both the record and the list, because UpdateChannel receives the two side
  // by side and they have to agree.
  answers.aiNames.push_back(strName);
}

// The library receives the addresses of table and of this harness, so both must stay alive for as
// long as it may call back.
void CUiLibHarness::Show(const std::list<std::string>& firstFiles, const std::list<std::string>& chartColours,
                         int32_t nGrid, const char* pszBkColor) {
  UI_PARAM param = {hWnd, 10, 20, 800, 600};
  Export<PFN_SHOWDIALOG>("ShowDialog")(&param, &table, firstFiles, chartColours, nGrid, pszBkColor,
                                       reinterpret_cast<CPlugFaultRecord*>(this));
}

void CUiLibHarness::ShowWithNullPointers() {
  Export<PFN_SHOWDIALOG>("ShowDialog")(nullptr, nullptr, {}, {}, 1, nullptr, reinterpret_cast<CPlugFaultRecord*>(this));
}

void CUiLibHarness::Close() { Export<PFN_CLOSEDIALOG>("CloseDialog")(hWnd); }

// Reads the file named by FRUI_RECORD in the constructor; a missing or malformed one gives a null
// value.
Json::Value CUiLibHarness::Record() const {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string strErrors;
  std::ifstream in(m_strFolder + "/record.json");
  if (!Json::parseFromStream(builder, in, &root, &strErrors)) return Json::Value();
  return root;
}

void CUiLibHarness::GetFRFileByGroupCode(const char* groupCode, CPlugFaultRecord* pPlug) {
  CUiLibHarness* pSelf = HarnessOf(pPlug);
  // The group is noted before the answer goes out. One without an entry in filesByGroup gets an
  // empty list there and is answered with it.
  pSelf->calls.fileListGroups.push_back(groupCode);
  pSelf->Export<PFN_UPDATEFRFILELIST>("UpdateFRFileList")(pSelf->answers.filesByGroup[groupCode],
                                                          pSelf->answers.hCallbackWnd);
}

void CUiLibHarness::GetChannelInofByFileName(const char* fileName, const char*, CPlugFaultRecord* pPlug) {
  CUiLibHarness* pSelf = HarnessOf(pPlug);
  pSelf->calls.channelFiles.push_back(fileName);
  // The call is already recorded here, so a test can still see the query it leaves unanswered.
  if (!pSelf->answers.bAnswerChannels) return;
  pSelf->Export<PFN_UPDATECHANNEL>("UpdateChannel")(pSelf->answers.aiNames, pSelf->answers.diNames,
                                                    pSelf->answers.channelInfo, pSelf->answers.hCallbackWnd);
}

void CUiLibHarness::GetFRFileDetail(const char* fileName, const char* groupCode, std::list<std::string> channelNames,
                                    int32_t channelType, CPlugFaultRecord* pPlug) {
  CUiLibHarness* pSelf = HarnessOf(pPlug);
  pSelf->calls.details.push_back(
      {fileName, groupCode, std::vector<std::string>(channelNames.begin(), channelNames.end()), channelType});
  if (!pSelf->answers.bAnswerCharts) return;
  std::list<std::string> rows;
  for (const std::string& strName : channelNames) {
    auto it = pSelf->answers.rowByChannel.find(strName);
    // Rows keep the order of the names asked for, without gaps: asked for A, B and C with rows for
    // A and C only, the chart gets two rows.
    if (it != pSelf->answers.rowByChannel.end()) rows.push_back(it->second);
  }
  pSelf->Export<PFN_UPDATECHART>("UpdateChart")(rows, pSelf->answers.nInterval, pSelf->answers.hCallbackWnd);
}
