// One host of the long-recording load test: under an address-space limit it loads the module,
// runs one waveform query and checks the rows, in the module and in the library. Reports on
// standard error; its standard output (the request client prints every reply) goes nowhere.
#include <dlfcn.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/qp_plugin_core.h"
#include "platform/ui_contract.h"
#include "platform/win_api.h"
#include "plugin/faultrecordplug.h"
#include "tests/plugin/testui/testui_record.h"

namespace {

// Each row holds nSamples values, so nSamples - 1 commas.
bool RowsHaveSamples(const std::list<std::string>& rows, size_t nChannels, size_t nSamples) {
  if (rows.size() != nChannels) return false;
  for (const std::string& strRow : rows) {
    size_t nCommas = 0;
    for (char ch : strRow) nCommas += ch == ',';
    if (nCommas + 1 != nSamples) return false;
  }
  return true;
}

int Fail(const char* pszWhat) {
  std::fprintf(stderr, "long recording: %s\n", pszWhat);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s MODULE UILIB LIMIT_MB CHANNELS SAMPLES\n", argv[0]);
    return 2;
  }
  const size_t nChannels = std::strtoul(argv[4], nullptr, 10);
  const size_t nSamples = std::strtoul(argv[5], nullptr, 10);
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(std::strtoul(argv[3], nullptr, 10)) << 20;
  if (setrlimit(RLIMIT_AS, &limit) != 0) return Fail("cannot set the address-space limit");
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return Fail("cannot silence standard output");

  void* pModule = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  auto pfnCreate = pModule != nullptr ? reinterpret_cast<PFN_CREATEPLUGIN>(dlsym(pModule, "CreatePlugIn")) : nullptr;
  auto pfnQuery = pModule != nullptr ? reinterpret_cast<PFN_GETFRFILEDETAIL>(dlsym(pModule, "GetFRFileDetail"))
                                     : nullptr;
  if (pfnCreate == nullptr || pfnQuery == nullptr) return Fail("cannot load the module");
  CPlugFaultRecord* pPlug = static_cast<CPlugFaultRecord*>(pfnCreate("load test"));
  pPlug->m_hUILib = LoadLibraryA(argv[2]);
  auto pfnRecord = reinterpret_cast<TESTUI_RECORD* (*)()>(dlsym(pPlug->m_hUILib, "TestUiRecord"));
  if (pfnRecord == nullptr) return Fail("cannot load the user-interface library");

  pfnQuery("F1", "G1", {"Ua"}, 0, pPlug);

  if (!RowsHaveSamples(pPlug->m_chartDataList, nChannels, nSamples)) {
    return Fail("the module's rows are not those of the reply");
  }
  const TESTUI_RECORD& record = *pfnRecord();
  if (record.calls.size() != 1 || record.calls[0].strExport != "UpdateChart" ||
      !RowsHaveSamples(record.calls[0].lstChartRows, nChannels, nSamples) ||
      record.calls[0].lstChartRows != pPlug->m_chartDataList) {
    return Fail("the library did not get the rows");
  }
  delete pPlug;
  std::fprintf(stderr, "long recording: %zu rows of %zu samples\n", nChannels, nSamples);
  return 0;
}
