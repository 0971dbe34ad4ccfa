// Calls the module's DllMain at load and unload of the shared object it is linked into.
#include <dlfcn.h>

#include "platform/module_entry.h"

namespace {

// The module instance, as on Windows: the address at which the shared object is loaded.
HINSTANCE ThisModuleInstance() {
  Dl_info info = {};
  static const int nAnchor = 0;
  if (dladdr(&nAnchor, &info) == 0) return nullptr;
  return static_cast<HINSTANCE>(info.dli_fbase);
}

// A constructor cannot fail the load; a module whose attach answers 0 refuses its work itself.
__attribute__((constructor)) void NotifyProcessAttach() { DllMain(ThisModuleInstance(), DLL_PROCESS_ATTACH, nullptr); }

__attribute__((destructor)) void NotifyProcessDetach() { DllMain(ThisModuleInstance(), DLL_PROCESS_DETACH, nullptr); }

}  // namespace
