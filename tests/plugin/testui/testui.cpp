// Test user-interface library: exports the five functions of the contract and records every call.
#include <cstring>
#include <type_traits>
#include <utility>

#include "tests/plugin/testui/testui_record.h"

// Stands in for the real user interface: each contract export packs its arguments into a
// TESTUI_CALL and passes it to Record, which stores it and then runs the test's hook. All exports
// share one record, which a test reaches through TestUiRecord. C linkage keeps the names unmangled
// so that they can be looked up by name, and default visibility exports them even in a build that
// hides symbols. Macros can leave single exports out, and the checks at the end compare those
// present with the contract's types.
#define TESTUI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

TESTUI_RECORD g_record;

// The call is stored before the hook runs, so a nested call lands behind the one that caused it. A
// variant may leave out every export that uses this helper, hence the attribute.
[[maybe_unused]] void Record(TESTUI_CALL&& call) {
  g_record.calls.push_back(std::move(call));
  if (g_record.pfnOnCall) {
    // A copy: the hook may call into the library again and grow the record.
    TESTUI_CALL last = g_record.calls.back();
    g_record.pfnOnCall(last, g_record.pOnCallContext);
  }
}

[[maybe_unused]] TESTUI_CALL NewCall(const char* pszExport, HWND hParentWnd) {
  TESTUI_CALL call;
  call.strExport = pszExport;
  call.hParentWnd = hParentWnd;
  return call;
}

}  // namespace

TESTUI_EXPORT TESTUI_RECORD* TestUiRecord() { return &g_record; }

#ifndef TESTUI_WITHOUT_SHOWDIALOG
TESTUI_EXPORT void ShowDialog(UI_PARAM* pParam, FR_GROUP_TABLE* pGroupTable, std::list<std::string> fileNames,
                              std::list<std::string> chartColors, int32_t gridLineVisible, const char* bkColor,
                              CPlugFaultRecord* pPlug) {
  TESTUI_CALL call = NewCall("ShowDialog", pParam ? pParam->hParentWnd : nullptr);
  call.bParamNull = pParam == nullptr;
  if (pParam) call.uiParam = *pParam;
  call.pGroupTable = pGroupTable;
  // The pointer shows which table was passed, while the byte copy keeps its contents even if the
  // owner changes the table later.
  if (pGroupTable) std::memcpy(&call.groupTable, pGroupTable, sizeof call.groupTable);
  call.lstFileNames = std::move(fileNames);
  call.lstChartColors = std::move(chartColors);
  call.nGridLineVisible = gridLineVisible;
  // A separate flag is needed because a null colour and an empty one both leave the text empty.
  call.bBKColorNull = bkColor == nullptr;
  if (bkColor) call.strBKColor = bkColor;
  call.pPlug = pPlug;
  Record(std::move(call));
}
#endif

#ifndef TESTUI_WITHOUT_CLOSEDIALOG
TESTUI_EXPORT void CloseDialog(HWND hParentWnd) { Record(NewCall("CloseDialog", hParentWnd)); }
#endif

#ifndef TESTUI_WITHOUT_UPDATEFRFILELIST
// The list arrives by value, so moving it into the record leaves the caller's own list untouched.
TESTUI_EXPORT void UpdateFRFileList(std::list<std::string> fileNames, HWND hParentWnd) {
  TESTUI_CALL call = NewCall("UpdateFRFileList", hParentWnd);
  call.lstFileNames = std::move(fileNames);
  Record(std::move(call));
}
#endif

#ifndef TESTUI_WITHOUT_UPDATECHANNEL
TESTUI_EXPORT void UpdateChannel(std::list<std::string> aiNames, std::list<std::string> diNames,
                                 FR_CHANNEL_INFO channelInfo, HWND hParentWnd) {
  TESTUI_CALL call = NewCall("UpdateChannel", hParentWnd);
  call.lstAINames = std::move(aiNames);
  call.lstDINames = std::move(diNames);
  // Copies the whole block byte for byte, so a test can also compare it as raw memory.
  std::memcpy(&call.channelInfo, &channelInfo, sizeof call.channelInfo);
  Record(std::move(call));
}
#endif

#ifndef TESTUI_WITHOUT_UPDATECHART
TESTUI_EXPORT void UpdateChart(std::list<std::string> chartRows, int32_t interval, HWND hParentWnd) {
  TESTUI_CALL call = NewCall("UpdateChart", hParentWnd);
  call.lstChartRows = std::move(chartRows);
  call.nInterval = interval;
  Record(std::move(call));
}
#endif

// Compile-time check that each export matches the contract's signature.
#ifndef TESTUI_WITHOUT_SHOWDIALOG
static_assert(std::is_same_v<decltype(&ShowDialog), PFN_SHOWDIALOG>, "ShowDialog signature");
#endif
#ifndef TESTUI_WITHOUT_CLOSEDIALOG
// Callers get these functions as untyped addresses and cast them, so a differing signature would
// otherwise go unnoticed until the call. Each check sits under the same macro as its export, since
// a left-out function has no name to test.
static_assert(std::is_same_v<decltype(&CloseDialog), PFN_CLOSEDIALOG>, "CloseDialog signature");
#endif
#ifndef TESTUI_WITHOUT_UPDATEFRFILELIST
static_assert(std::is_same_v<decltype(&UpdateFRFileList), PFN_UPDATEFRFILELIST>, "UpdateFRFileList signature");
#endif
#ifndef TESTUI_WITHOUT_UPDATECHANNEL
static_assert(std::is_same_v<decltype(&UpdateChannel), PFN_UPDATECHANNEL>, "UpdateChannel signature");
#endif
#ifndef TESTUI_WITHOUT_UPDATECHART
static_assert(std::is_same_v<decltype(&UpdateChart), PFN_UPDATECHART>, "UpdateChart signature");
#endif
