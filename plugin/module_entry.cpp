// The module's load and unload handling and its factory, CreatePlugIn.
#include "platform/module_entry.h"

#include <new>
#include <type_traits>

#include "platform/afx_module.h"
#include "platform/module_export.h"
#include "plugin/faultrecordplug.h"

namespace {
AFX_EXTENSION_MODULE FaultRecordDLL = {};
}

extern "C" BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID /*lpReserved*/) {
  if (dwReason == DLL_PROCESS_ATTACH) {
    TRACE0("FAULTRECORD.DLL Initializing!\n");
    if (!AfxInitExtensionModule(FaultRecordDLL, hInstance)) return 0;
    try {
      // The framework keeps the record in its module list and deletes it at deregistration.
      new CDynLinkLibrary(FaultRecordDLL);
    } catch (...) {
      AfxTermExtensionModule(FaultRecordDLL);
      return 0;
    }
  } else if (dwReason == DLL_PROCESS_DETACH) {
    TRACE0("FAULTRECORD.DLL Terminating!\n");
    AfxTermExtensionModule(FaultRecordDLL);
  }
  return 1;
}

// A shared object cannot fail its own load, so a module whose registration failed refuses to
// create plug-in objects instead.
extern "C" FR_EXPORT CQPPlugInCore* CreatePlugIn(const char* pszArg) {
  if (!FaultRecordDLL.bInitialized) return nullptr;
  try {
    return new (std::nothrow) CPlugFaultRecord(pszArg);
  } catch (...) {
    return nullptr;
  }
}

static_assert(std::is_same_v<decltype(&CreatePlugIn), PFN_CREATEPLUGIN>, "CreatePlugIn signature");
