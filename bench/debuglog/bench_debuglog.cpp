// WriteLog messages per second: one writer against the floor of the same work here (a loop that
// opens the same file for appending, writes the same line and closes it), and 2, 4 and 8 processes
// writing one log together against one writer. Each ratio from pairs taken in turn.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/paired_ratio.h"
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

// Messages per second of one writer, over samples of about 100 ms.
frbench::Side Rate(std::function<void()> writeOne) {
  return [timed = frbench::TimedSide(std::move(writeOne), 100)] { return 1000.0 / timed(); };
}

// Messages per second of nProcesses processes at once, each writing kMessagesPerProcess lines.
frbench::Side ProcessesRate(int nProcesses) {
  return [nProcesses] {
    const double dMs = frbench::MsPerRun(
        [nProcesses] {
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
        },
        1);
    return nProcesses * kMessagesPerProcess * 1000.0 / dMs;
  };
}

}  // namespace

int main() {
  if (!PrepareRoot()) return 1;
  CDebugLog log(kModule, kFile);
  TruncateFiles();
  const frbench::Side oneWriter = Rate([&log] { log.WriteLog("benchmark message %d", 12345); });
  frbench::PrintPairs("WriteLog/floor, one writer",
                      frbench::TakePairs(oneWriter, Rate(AppendFloorLine), frbench::ShortCase()), frbench::AtLeast(0.8),
                      "WriteLog", "floor", "messages/s");
  for (int nProcesses : {2, 4, 8}) {
    TruncateFiles();
    frbench::PrintPairs(std::to_string(nProcesses) + " processes together/one writer",
                        frbench::TakePairs(ProcessesRate(nProcesses), oneWriter, frbench::ShortCase()),
                        nProcesses == 4 ? frbench::AtLeast(0.9) : frbench::NoGoal(), "together", "one writer",
                        "messages/s");
  }
  std::string strCommand = "rm -rf " + g_strRoot;
  return std::system(strCommand.c_str()) == 0 ? 0 : 1;
}
