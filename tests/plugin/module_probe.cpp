// Loads, uses once and unloads the module named on the command line, reporting each step.
// The module's trace goes to standard error.
#include <dlfcn.h>

#include <cstdio>

#include "platform/qp_plugin_core.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* pHandle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (pHandle == nullptr) {
    std::printf("load failed: %s\n", dlerror());
    return 1;
  }
  std::printf("loaded\n");
  std::fflush(stdout);
  auto pfnCreatePlugIn = reinterpret_cast<PFN_CREATEPLUGIN>(dlsym(pHandle, "CreatePlugIn"));
  CQPPlugInCore* pPlugIn = pfnCreatePlugIn("probe");
  std::printf("created %s\n", pPlugIn != nullptr ? "yes" : "no");
  std::fflush(stdout);
  delete pPlugIn;
  dlclose(pHandle);
  std::printf("unloaded\n");
  return 0;
}
