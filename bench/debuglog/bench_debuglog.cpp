// WriteLog messages per second against the floor of the same work here: a loop that opens the
// same file for appending, writes the same line and closes it. Prints the ratios of the medians.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "bench/support/median_reporter.h"
#include "debuglog/debug_log.h"

namespace {

const char kModule[] = "BENCHLOG";
const char kFile[] = "bench.log";
const char kLine[] = "[12:34:56:0789] : benchmark message 12345\n";  // what WriteLog writes
const int kMessagesPerProcess = 2000;

std::string g_strRoot;

std::string FloorPath() { return g_strRoot + "/floor.log"; }

// A KXROOT whose debug.ini enables level 3 and never rotates, as the floor does not.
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
  return setenv("KXROOT", g_strRoot.c_str(), 1) == 0;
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

// Four processes at once, each writing kMessagesPerProcess lines; wall time of the whole batch.
void RunFourProcesses(benchmark::State& state, const std::function<void()>& write) {
  TruncateFiles();
  for (auto _ : state) {
    auto tpStart = std::chrono::steady_clock::now();
    pid_t aChildren[4];
    for (pid_t& pid : aChildren) {
      pid = fork();
      if (pid == 0) {
        for (int i = 0; i < kMessagesPerProcess; ++i) write();
        _exit(0);
      }
    }
    for (pid_t pid : aChildren) waitpid(pid, nullptr, 0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - tpStart).count());
  }
  state.SetItemsProcessed(state.iterations() * 4 * kMessagesPerProcess);
}

void BM_FloorFourProcesses(benchmark::State& state) { RunFourProcesses(state, AppendFloorLine); }

void BM_WriteLogFourProcesses(benchmark::State& state) {
  RunFourProcesses(state, [] {
    static CDebugLog* pLog = new CDebugLog(kModule, kFile);  // one per child, made after the fork
    pLog->WriteLog("benchmark message %d", 12345);
  });
}

BENCHMARK(BM_Floor)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteLog)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FloorFourProcesses)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteLogFourProcesses)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);

void PrintRatio(const CMedianReporter& reporter, const char* pszWhat, const char* pszLog,
                const char* pszFloor) {
  double dLog = reporter.MedianRate(pszLog), dFloor = reporter.MedianRate(pszFloor);
  if (std::isnan(dLog) || std::isnan(dFloor)) return;
  std::printf("WriteLog/floor ratio, %s: %.2f (%.0f vs %.0f messages/s)\n", pszWhat,
              dLog / dFloor, dLog, dFloor);
}

}  // namespace

int main(int argc, char** argv) {
  if (!PrepareRoot()) return 1;
  benchmark::Initialize(&argc, argv);
  CMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::fflush(stdout);
  PrintRatio(reporter, "one writer", "BM_WriteLog", "BM_Floor");
  PrintRatio(reporter, "four processes", "BM_WriteLogFourProcesses", "BM_FloorFourProcesses");
  std::string strCommand = "rm -rf " + g_strRoot;
  return std::system(strCommand.c_str()) == 0 ? 0 : 1;
}
