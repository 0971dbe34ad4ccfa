// WriteLog messages per second: one writer against the floor of the same work here (a loop that
// opens the same file for appending, writes the same line and closes it), and 2, 4 and 8 processes
// writing one log together against one writer. Prints the ratios of the medians.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/median_reporter.h"
#include "debuglog/debug_log.h"

namespace {

const char kModule[] = "BENCHLOG";
const char kFile[] = "bench.log";
const char kLine[] = "[12:34:56:0789] : benchmark message 12345\n";  // what WriteLog writes
const int kMessagesPerProcess = 5000;

std::string g_strRoot;

std::string FloorPath() { return g_strRoot + "/floor.log"; }

// A KXROOT whose debug.ini enables level 3 and never rotates, as the floor does not; the lock
// files go into the root too, so the run leaves none behind.
bool PrepareRoot() {
  char szTemplate[] = "/tmp/frbench-XXXXXX";
  if (mkdtemp(szTemplate) == nullptr) return false;
  g_strRoot = szTemplate;
  std::string strCommand = "mkdir -p " + g_strRoot + "/cfg " + g_strRoot + "/log";
  if (std::system(strCommand.c_str()) != 0) return false;
  FILE* pIni = std::fopen((g_strRoot + "/cfg/debug.ini").c_str(), "w");
  if (pIni == nullptr) return false;
  std::fprintf(pIni, "[%s]\nDebugFlag=1\nDebugLevel=3\nMaxFileSize=2147483647\n", kModule);
  std::fclose(pIni);
  return setenv("KXROOT", g_strRoot.c_str(), 1) == 0 && setenv("FR_LOCK_DIR", (g_strRoot + "/locks").c_str(), 1) == 0;
}

// Empties both files between benchmarks so neither grows through the whole run.
void TruncateFiles() {
  std::string strCommand = "truncate -s 0 " + FloorPath() + " " + g_strRoot + "/log/" + kModule + "/" + kFile +
                           " 2>/dev/null";
  if (std::system(strCommand.c_str()) != 0) {
    // The log file may not exist yet.
  }
}

void AppendFloorLine() {
  FILE* pFile = std::fopen(FloorPath().c_str(), "a");
  if (pFile == nullptr) return;
  std::fputs(kLine, pFile);
  std::fclose(pFile);
}

void BM_Floor(benchmark::State& state) {
  TruncateFiles();
  for (auto _ : state) AppendFloorLine();
  state.SetItemsProcessed(state.iterations());
}

void BM_WriteLog(benchmark::State& state) {
  TruncateFiles();
  CDebugLog log(kModule, kFile);
  for (auto _ : state) log.WriteLog("benchmark message %d", 12345);
  state.SetItemsProcessed(state.iterations());
}

// nProcesses processes at once, each writing kMessagesPerProcess lines; wall time of the batch.
template <int nProcesses>
void BM_WriteLogProcesses(benchmark::State& state) {
  TruncateFiles();
  for (auto _ : state) {
    auto tpStart = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (int p = 0; p < nProcesses; ++p) {
      pid_t pid = fork();
      if (pid == 0) {
        CDebugLog log(kModule, kFile);
        for (int i = 0; i < kMessagesPerProcess; ++i) log.WriteLog("benchmark message %d", 12345);
        _exit(0);
      }
      children.push_back(pid);
    }
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - tpStart).count());
  }
  state.SetItemsProcessed(state.iterations() * nProcesses * kMessagesPerProcess);
}

BENCHMARK(BM_Floor)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteLog)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_TEMPLATE(BM_WriteLogProcesses, 2)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_TEMPLATE(BM_WriteLogProcesses, 4)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_TEMPLATE(BM_WriteLogProcesses, 8)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);

void PrintRatio(const CMedianReporter& reporter, const char* pszWhat, const std::string& strName, const char* pszBase) {
  double dRate = reporter.MedianRate(strName), dBase = reporter.MedianRate(pszBase);
  if (std::isnan(dRate) || std::isnan(dBase)) return;
  std::printf("%s: %.2f (%.0f vs %.0f messages/s)\n", pszWhat, dRate / dBase, dRate, dBase);
}

}  // namespace

int main(int argc, char** argv) {
  if (!PrepareRoot()) return 1;
  benchmark::Initialize(&argc, argv);
  CMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::fflush(stdout);
  PrintRatio(reporter, "WriteLog/floor ratio, one writer", "BM_WriteLog", "BM_Floor");
  for (int nProcesses : {2, 4, 8}) {
    std::string strWhat = std::to_string(nProcesses) + " processes together/one writer ratio";
    PrintRatio(reporter, strWhat.c_str(), "BM_WriteLogProcesses<" + std::to_string(nProcesses) + ">", "BM_WriteLog");
  }
  std::string strCommand = "rm -rf " + g_strRoot;
  return std::system(strCommand.c_str()) == 0 ? 0 : 1;
}
