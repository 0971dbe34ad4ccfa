// One workstation of the catalogue load test: waits for the start (its standard input ends), then
// loads the plug-in, launches it once and prints how long the launch took and the groups it read.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/qp_plugin_core.h"
#include "plugin/faultrecordplug.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MODULE\n", argv[0]);
    return 2;
  }
  char c;
  while (read(0, &c, 1) > 0) {
  }
  void* pModule = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  auto pfnCreate = pModule != nullptr ? reinterpret_cast<PFN_CREATEPLUGIN>(dlsym(pModule, "CreatePlugIn")) : nullptr;
  CQPPlugInCore* pCore = pfnCreate != nullptr ? pfnCreate("load test") : nullptr;
  if (pCore == nullptr) {
    std::fprintf(stderr, "cannot create the plug-in from %s\n", argv[1]);
    return 3;
  }
  CWnd parentWnd(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4D4D)));
  auto start = std::chrono::steady_clock::now();
  BOOL bShown = pCore->ShowPlugIn(&parentWnd, 0, 0, 100, 100, 0, 0, 0);
  auto nMicroseconds =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  const FR_GROUP_TABLE& table = static_cast<CPlugFaultRecord*>(pCore)->m_groupTable;
  std::printf("\nlaunch %d %lld\n", bShown, static_cast<long long>(nMicroseconds));
  for (int i = 0; i < table.count; ++i) {
    std::printf("group %d %s|%s\n", table.groups[i].number, table.groups[i].code, table.groups[i].desc);
  }
  std::fflush(stdout);
  delete pCore;
  return 0;
}
