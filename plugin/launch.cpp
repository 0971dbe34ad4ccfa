// The dialog launch: gathers groups, settings and the first file list, loads the user-interface
// library and hands everything to its ShowDialog.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/win_api.h"
#include "plugin/faultrecordplug.h"
#include "plugin/fr_queries.h"
#include "plugin/ui_exports.h"

namespace {

const char kDefaultUILibrary[] = "faultRecorduid.dll";
const char kDebugSuffix[] = "d.dll";

// Runs the initial file-list request for the first group; an empty catalogue asks nothing.
void RequestFirstGroupFiles(CPlugFaultRecord& plug) {
  if (plug.m_groupTable.count <= 0) return;
  char chGroupCode[40];
  memset(chGroupCode, 0, sizeof(chGroupCode));
  memcpy(chGroupCode, plug.m_groupTable.groups[0].code, sizeof(chGroupCode) - 1);
  plug.GetFRFileList(chGroupCode);
}

// Puts the default name into an empty m_chUILibrary and "d.dll" behind a name without ".dll".
// Answers false, leaving the name as it was, when the suffix does not fit.
bool ComposeLibraryName(char (&chUILibrary)[32]) {
  if (strlen(chUILibrary) == 0) {
    memset(chUILibrary, 0, sizeof(chUILibrary));
    memcpy(chUILibrary, kDefaultUILibrary, sizeof(kDefaultUILibrary));
  }
  char chPostfix[8];
  memset(chPostfix, 0, sizeof(chPostfix));
  memcpy(chPostfix, ".dll", 4);
  if (strstr(chUILibrary, chPostfix) != nullptr) return true;
  if (strlen(chUILibrary) + strlen(kDebugSuffix) >= sizeof(chUILibrary)) return false;
  strcat(chUILibrary, kDebugSuffix);
  return true;
}

// Answers false, with a log line saying why, when the configured name cannot be loaded whole.
bool LibraryNameUsable(CPlugFaultRecord& plug) {
  const int nMaxName = static_cast<int>(sizeof(plug.m_chUILibrary)) - 1;
  if (plug.m_bUILibraryCut) {
    plug.Log("UI library name in FaultRecordSet.ini is longer than %d bytes (read as %s); not loaded", nMaxName,
             plug.m_chUILibrary);
    return false;
  }
  if (!ComposeLibraryName(plug.m_chUILibrary)) {
    plug.Log("UI library name %s does not fit %d bytes with the suffix %s; not loaded", plug.m_chUILibrary, nMaxName,
             kDebugSuffix);
    return false;
  }
  return true;
}

// Gives up the handle of an earlier launch once a new load has succeeded. The same library
// loaded again only drops its extra reference; a different one closes its dialog first, since
// no call may follow its release.
void ReleaseEarlierLibrary(HMODULE hEarlier, HMODULE hLoaded, HWND hEarlierParentWnd) {
  if (hEarlier == nullptr) return;
  if (hEarlier != hLoaded) CloseUIDialog(hEarlier, hEarlierParentWnd);
  FreeLibrary(hEarlier);
}

// Loads m_chUILibrary into m_hUILib. A failed load keeps the earlier handle, which destruction
// still closes and releases, and logs the system's error code.
bool LoadUILibrary(CPlugFaultRecord& plug, HWND hEarlierParentWnd) {
  HMODULE hLoaded = LoadLibraryA(plug.m_chUILibrary);
  if (hLoaded == nullptr) {
    plug.Log("LoadLibrary(%s) Error!---> ErrorCode: %d", plug.m_chUILibrary, static_cast<int>(GetLastError()));
    return false;
  }
  ReleaseEarlierLibrary(plug.m_hUILib, hLoaded, hEarlierParentWnd);
  plug.m_hUILib = hLoaded;
  return true;
}

void StoreQueryEntryPoints(FR_GROUP_TABLE& groupTable) {
  groupTable.pfnGetFRFileByGroupCode = GetFRFileByGroupCode;
  groupTable.pfnGetChannelInofByFileName = GetChannelInofByFileName;
  groupTable.pfnGetFRFileDetail = GetFRFileDetail;
}

// right minus left and bottom minus top wrap as 32-bit values do on the host.
int32_t Extent(int nFrom, int nTo) {
  return static_cast<int32_t>(static_cast<uint32_t>(nTo) - static_cast<uint32_t>(nFrom));
}

void CallShowDialog(CPlugFaultRecord& plug, const RECT& rect) {
  auto pfnShowDialog = FindUIExport<PFN_SHOWDIALOG>(plug.m_hUILib, "ShowDialog");
  if (pfnShowDialog == nullptr) return;
  UI_PARAM uiParam;
  uiParam.hParentWnd = plug.m_hParentWnd;
  uiParam.x = rect.left;
  uiParam.y = rect.top;
  uiParam.width = Extent(rect.left, rect.right);
  uiParam.height = Extent(rect.top, rect.bottom);
  pfnShowDialog(&uiParam, &plug.m_groupTable, plug.m_fileNameList, plug.m_chartColorList, plug.m_gridLineVisible,
                plug.m_chBKColor, &plug);
}

BOOL Launch(CPlugFaultRecord& plug, HWND hParentWnd, const RECT& rect) {
  HWND hEarlierParentWnd = plug.m_hParentWnd;
  plug.m_hParentWnd = hParentWnd;
  plug.BuildGroupCatalogue();
  plug.ReadDisplaySettings();
  RequestFirstGroupFiles(plug);
  if (!LibraryNameUsable(plug) || !LoadUILibrary(plug, hEarlierParentWnd)) {
    // A library kept from an earlier launch has its dialog in the earlier window: its
    // callbacks and its CloseDialog go there. That dialog still holds the rebuilt table and
    // queries through it.
    if (plug.m_hUILib != nullptr) {
      plug.m_hParentWnd = hEarlierParentWnd;
      StoreQueryEntryPoints(plug.m_groupTable);
    }
    return 0;
  }
  plug.Log("Loading UI library: %s", plug.m_chUILibrary);
  StoreQueryEntryPoints(plug.m_groupTable);
  CallShowDialog(plug, rect);
  return 1;
}

}  // namespace

BOOL CPlugFaultRecord::ShowPlugIn(CWnd* pParentWnd, int left, int top, int right, int bottom, DWORD /*reserved1*/,
                                  DWORD /*reserved2*/, DWORD /*reserved3*/) {
  if (pParentWnd == nullptr) return 0;
  try {
    return Launch(*this, pParentWnd->GetSafeHwnd(), RECT{left, top, right, bottom});
  } catch (...) {
    // Nothing may be thrown to the host: copying the lists can run out of memory.
    Log("ShowPlugIn stopped by an exception");
    return 0;
  }
}
