// Looking up an export of the user-interface library right before it is called.
#pragma once
#include "platform/win_api.h"

// The export pszName of hUILib as PFN, or null when no library is loaded or it lacks the export;
// the caller then skips the call without a log line.
template <typename PFN>
PFN FindUIExport(HMODULE hUILib, const char* pszName) {
  if (hUILib == nullptr) return nullptr;
  return reinterpret_cast<PFN>(GetProcAddress(hUILib, pszName));
}
