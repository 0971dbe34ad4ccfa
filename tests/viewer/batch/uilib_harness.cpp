// Loads faultRecorduid.dll with dlopen and plays the plug-in's part of the contract.
#include "uilib_harness.h"

#include <stdlib.h>

#include <fstream>

namespace {

// Stands in for the plug-in: it shows the library's dialog, takes its queries through function
// pointers in the group table, and answers them with the library's own Update functions. The
// harness passes its own address as the plug-in pointer, and HarnessOf turns it back in the static
// callbacks, so the library may only hand that pointer on and not use it as an object. Queries are
// noted in calls and replies come from answers, which a test must fill before Show, because the
// callbacks run while the library is browsing.
CUiLibHarness* HarnessOf(CPlugFaultRecord* pPlug) { return reinterpret_cast<CUiLibHarness*>(pPlug); }

}  // namespace

// Members are built in the order declared, so m_folder exists before its path is taken here. The
// library is already loaded when the body runs, so the variables below reach it only if it reads
// them later.
CUiLibHarness::CUiLibHarness() : m_strFolder(m_folder.Path().string()) {
  // The environment belongs to the whole process, so choices made by an earlier test are removed
  // here.
  for (const char* pszName : {"FRUI_GROUP", "FRUI_FILE", "FRUI_CHANNELS", "FRUI_ANALOGUE_COUNT", "FRUI_DIGITAL_COUNT",
                              "FRUI_INTERVAL_UNIT", "FRUI_INTERACTIVE", "FRUI_UNITS"}) {
    unsetenv(pszName);
  }
  setenv("FRUI_QUIET", "1", 1);
  setenv("FRUI_OUT", (m_strFolder + "/charts").c_str(), 1);
  setenv("FRUI_RECORD", (m_strFolder + "/record.json").c_str(), 1);
  table.pfnGetFRFileByGroupCode = &CUiLibHarness::GetFRFileByGroupCode;
  table.pfnGetChannelInofByFileName = &CUiLibHarness::GetChannelInofByFileName;
  table.pfnGetFRFileDetail = &CUiLibHarness::GetFRFileDetail;
}

// The leading :: picks the free function; without it the name would find this member, which takes
// no table.
void CUiLibHarness::AddGroup(const std::string& strCode, const std::string& strDesc, int32_t nNumber) {
  ::AddGroup(table, strCode, strDesc, nNumber);
}

void CUiLibHarness::AddAnalogue(const std::string& strName, float fMin, float fMax) {
  answers.AddAnalogue(strName, fMin, fMax);
}

void CUiLibHarness::Show(const std::list<std::string>& firstFiles, const std::list<std::string>& chartColours,
                         int32_t nGrid, const char* pszBkColor) {
  // The position and size are compared with the record in the browse tests; change them together.
  UI_PARAM param = {hWnd, 10, 20, 800, 600};
  m_lib.Export<PFN_SHOWDIALOG>("ShowDialog")(&param, &table, firstFiles, chartColours, nGrid, pszBkColor,
                                             reinterpret_cast<CPlugFaultRecord*>(this));
}

void CUiLibHarness::ShowWithNullPointers() {
  m_lib.Export<PFN_SHOWDIALOG>("ShowDialog")(nullptr, nullptr, {}, {}, 1, nullptr,
                                             reinterpret_cast<CPlugFaultRecord*>(this));
}

void CUiLibHarness::Close() { m_lib.Export<PFN_CLOSEDIALOG>("CloseDialog")(hWnd); }

Json::Value CUiLibHarness::Record() const {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string strErrors;
  std::ifstream in(m_strFolder + "/record.json");
  // A missing or unreadable record gives a null value, so a test sees isObject() false or empty
  // fields, not an exception.
  if (!Json::parseFromStream(builder, in, &root, &strErrors)) return Json::Value();
  return root;
}

void CUiLibHarness::GetFRFileByGroupCode(const char* groupCode, CPlugFaultRecord* pPlug) {
  CUiLibHarness* pSelf = HarnessOf(pPlug);
  // Noted before answering, as the Update call may lead the library to its next query before it
  // returns.
  pSelf->calls.fileListGroups.push_back(groupCode);
  pSelf->m_lib.Export<PFN_UPDATEFRFILELIST>("UpdateFRFileList")(pSelf->answers.filesByGroup[groupCode],
                                                                pSelf->answers.hCallbackWnd);
}

void CUiLibHarness::GetChannelInofByFileName(const char* fileName, const char*, CPlugFaultRecord* pPlug) {
  CUiLibHarness* pSelf = HarnessOf(pPlug);
  pSelf->calls.channelFiles.push_back(fileName);
  // The query is already counted, so a test can tell "asked but not answered" from "not asked".
  if (!pSelf->answers.bAnswerChannels) return;
  pSelf->m_lib.Export<PFN_UPDATECHANNEL>("UpdateChannel")(pSelf->answers.aiNames, pSelf->answers.diNames,
                                                          pSelf->answers.channelInfo, pSelf->answers.hCallbackWnd);
}

void CUiLibHarness::GetFRFileDetail(const char* fileName, const char* groupCode, std::list<std::string> channelNames,
                                    int32_t channelType, CPlugFaultRecord* pPlug) {
  CUiLibHarness* pSelf = HarnessOf(pPlug);
  pSelf->calls.details.push_back(
      {fileName, groupCode, std::vector<std::string>(channelNames.begin(), channelNames.end()), channelType});
  if (!pSelf->answers.bAnswerCharts) return;
  // Rows are sent without channel names, so the library can match them only by position.
  pSelf->m_lib.Export<PFN_UPDATECHART>("UpdateChart")(pSelf->answers.RowsFor(channelNames), pSelf->answers.nInterval,
                                                      pSelf->answers.hCallbackWnd);
}
