// Looking up an export of the user-interface library right before it is called; closing its dialog.
#pragma once
#include "platform/ui_contract.h"
#include "platform/win_api.h"

// The export pszName of hUILib as PFN, or null when no library is loaded or it lacks the export;
// the caller then skips the call without a log line.
template <typename PFN>
PFN FindUIExport(HMODULE hUILib, const char* pszName) {
  if (hUILib == nullptr) return nullptr;
  return reinterpret_cast<PFN>(GetProcAddress(hUILib, pszName));
}

// Calls the library's CloseDialog for the dialog in hParentWnd, when it exports one. Whatever it
// throws stops here, so that the release of the library that follows always happens.
inline void CloseUIDialog(HMODULE hUILib, HWND hParentWnd) {
  auto pfnCloseDialog = FindUIExport<PFN_CLOSEDIALOG>(hUILib, "CloseDialog");
  if (pfnCloseDialog == nullptr) return;
  try {
    pfnCloseDialog(hParentWnd);
  } catch (...) {
    // The library's failure must not keep its handle from being released.
  }
}
