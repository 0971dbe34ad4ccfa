// Several processes writing one log through the named mutex: while the file rotates, while a
// holder dies inside its write, and in a child forked in the middle of another thread's write.
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "debuglog/debug_log.h"
#include "platform/afx_sync.h"
#include "tests/debuglog/child_payload.h"
#include "tests/debuglog/log_fixture.h"
#include "tests/debuglog/log_pipe.h"

// Runs real processes against one log file and reads back what they wrote, checking each line
// against the payload its number demands. The rotation test lets the children finish and then
// collects the log with its backups. The other two put a CLogPipe at the log's path before any
// logger opens it: a writer whose message exceeds the pipe stops inside its write with the locks
// held, until the test reads. In that state one test kills the holder and the other forks.
extern char** environ;

namespace {

class DebugLogProcesses : public LogRootTest {
 protected:
  // Returns without waiting, so children overlap; the caller has to reap each pid.
  pid_t StartChild(const std::string& strTag, int nCount) {
    std::string strCount = std::to_string(nCount);
    char* argv[] = {const_cast<char*>(FR_LOG_CHILD),     const_cast<char*>(kModule),        const_cast<char*>(kFile),
                    const_cast<char*>(strCount.c_str()), const_cast<char*>(strTag.c_str()), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, FR_LOG_CHILD, nullptr, nullptr, argv, environ), 0);
    return pid;
  }

  // Every line of the log file and its backups.
  std::vector<std::string> AllLines(int* pnFiles) {
    std::vector<std::string> lines;
    DIR* pDir = opendir((m_root / "log/TESTMOD").c_str());
    *pnFiles = 0;
    if (pDir == nullptr) return lines;
    while (struct dirent* pEntry = readdir(pDir)) {
      std::string strName = pEntry->d_name;
      // The prefix takes in the backups, whose names begin with that of the log.
      if (strName.compare(0, 8, "test.log") != 0) continue;
      ++*pnFiles;
      for (const std::string& strLine : SplitLines(LogText(strName))) lines.push_back(strLine);
    }
    closedir(pDir);
    return lines;
  }
};

TEST_F(DebugLogProcesses, EveryMessageArrivesOnceAndWholeAcrossRotations) {
  const int kChildren = 6, kMessages = 300;
  // The long payloads alone make 6 * 60 * 4300 = 1548000 characters, over 23 times 65536, so the
  // log must rotate often. MaxFiles lies far above that, so no backup is dropped and no message is
  // lost with it.
  Configure("DebugFlag=1\nDebugLevel=3\nMaxFileSize=65536\nMaxFiles=2000\n");
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) children.push_back(StartChild("child" + std::to_string(c), kMessages));
  for (pid_t pid : children) {
    int nStatus = -1;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
  }
  int nFiles = 0;
  std::vector<std::string> lines = AllLines(&nFiles);
  EXPECT_GT(nFiles, 10);  // the log rotated many times meanwhile
  std::map<std::string, int> seen;
  int nBanners = 0;
  std::regex reMessage(R"(\[\d\d:\d\d:\d\d:\d{4}\] : (child\d) (\d+) ([a-z]+))");
  for (const std::string& strLine : lines) {
    if (strLine.empty() || strLine.compare(0, 6, "Date: ") == 0) continue;
    if (strLine == "------- New log system start -------") {
      ++nBanners;
      continue;
    }
    std::smatch match;
    // The whole line has to match, so a message mixed with another's text fails here. It is an
    // ASSERT because the groups read below exist only after a match.
    ASSERT_TRUE(std::regex_match(strLine, match, reMessage)) << strLine;
    int i = std::stoi(match[2]);
    // The number in the line gives the payload back: message 3 is 40 + 21 = 61 times 'd', message
    // 4 is 4300 times 'e'.
    EXPECT_EQ(match[3].str(), ChildPayload(i)) << strLine;
    ++seen[match[1].str() + " " + match[2].str()];
  }
  // One banner for each process, not for each file: rotation starts no new one.
  EXPECT_EQ(nBanners, kChildren);
  // The number of keys shows a lost message, the count of each key below a doubled one.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kChildren * kMessages));
  for (const auto& entry : seen) EXPECT_EQ(entry.second, 1) << entry.first;
}


// The number of times strWhat occurs in strText.
size_t CountOf(const std::string& strText, const std::string& strWhat) {
  size_t nCount = 0;
  // Advancing by one character counts overlapping hits as well: "aa" occurs three times in "aaaa".
  // The last check of the fork test relies on this.
  for (size_t nAt = strText.find(strWhat); nAt != std::string::npos; nAt = strText.find(strWhat, nAt + 1)) ++nCount;
  return nCount;
}

int ExitCodeOf(pid_t pid) {
  int nStatus = -1;
  if (waitpid(pid, &nStatus, 0) != pid) return -1;
  // A death by signal is mapped above 128, as shells do: SIGKILL, 9, gives 137.
  return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
}

TEST_F(DebugLogProcesses, AHolderKilledInsideItsWriteTearsOnlyItsOwnMessage) {
  const int kChildren = 3, kMessages = 20;
  Configure("DebugFlag=1\nDebugLevel=3\n");
  MakeFolders(m_root / "log/TESTMOD");
  CLogPipe pipe(LogPath());
  ASSERT_TRUE(pipe.IsOpen());
  const std::string strVictim(10000, 'v');  // more than the pipe holds: its writer stops inside
  pid_t victim = fork();
  if (victim == 0) {
    CDebugLog log(kModule, kFile);
    log.WriteText(strVictim.c_str(), 3, 0, 1, 0);
    // _exit skips the destructors of the fixture copied by fork, which would otherwise remove the
    // parent's folders.
    _exit(0);
  }
  ASSERT_TRUE(pipe.WaitForWriter(10));  // the victim now holds the lock and cannot finish
  std::vector<pid_t> children;
  // Started while the victim still holds the lock, so they compete for a lock whose holder then
  // dies.
  for (int c = 0; c < kChildren; ++c) children.push_back(StartChild("child" + std::to_string(c), kMessages));
  ASSERT_EQ(kill(victim, SIGKILL), 0);
  EXPECT_EQ(ExitCodeOf(victim), 128 + SIGKILL);
  auto tpKilled = CLogPipe::Clock::now();

  ASSERT_TRUE(pipe.ReadUntil(
      [&](const std::string& strText) {  // every message begun, the last one ended
        // The count is tested first, so back() is never called on an empty text.
        return CountOf(strText, " : child") == static_cast<size_t>(kChildren * kMessages) && strText.back() == '\n';
      },
      60))
      << CountOf(pipe.Text(), " : child") << " messages arrived";
  for (pid_t pid : children) EXPECT_EQ(ExitCodeOf(pid), 0);
  const std::string& strText = pipe.Text();
  // The first message of a child must arrive within a second of the kill: the dead holder's lock
  // passes on promptly, not after a long timeout.
  EXPECT_LT(pipe.ArrivalOf(strText.find(" : child")) - tpKilled, std::chrono::seconds(1));

  std::regex reMessage(R"(\[\d\d:\d\d:\d\d:\d{4}\] : (child\d) (\d+) ([a-z]+))");
  // The victim's remains must fill a line of their own; had the next writer continued on it,
  // neither pattern would match and the line would count as torn.
  std::regex reTorn(R"(\[\d\d:\d\d:\d\d:\d{4}\] : (v+))");
  std::map<std::string, int> seen;
  int nBanners = 0, nTorn = 0;
  for (const std::string& strLine : SplitLines(strText)) {
    std::smatch match;
    if (strLine.empty() || strLine.compare(0, 6, "Date: ") == 0) continue;
    if (strLine == "------- New log system start -------") {
      ++nBanners;
    } else if (std::regex_match(strLine, match, reTorn)) {
      ++nTorn;
      EXPECT_LT(match[1].length(), static_cast<long>(strVictim.size())) << "the victim's message came whole";
    } else if (std::regex_match(strLine, match, reMessage)) {
      EXPECT_EQ(match[3].str(), ChildPayload(std::stoi(match[2]))) << strLine.substr(0, 40);
      ++seen[match[1].str() + " " + match[2].str()];
    } else {
      ADD_FAILURE() << "torn line: " << strLine.substr(0, 120);
    }
  }
  EXPECT_EQ(nTorn, 1);
  // The victim's banner came out before its message stopped, hence one more than the children.
  EXPECT_EQ(nBanners, 1 + kChildren);
  EXPECT_EQ(seen.size(), static_cast<size_t>(kChildren * kMessages));
  for (const auto& entry : seen) EXPECT_EQ(entry.second, 1) << entry.first;
}

TEST_F(DebugLogProcesses, AChildForkedInTheMiddleOfAnotherThreadsWriteWritesToo) {
  Configure("DebugFlag=1\nDebugLevel=3\n");
  MakeFolders(m_root / "log/TESTMOD");
  CLogPipe pipe(LogPath());
  ASSERT_TRUE(pipe.IsOpen());
  // Built before the fork, so the child works with a copy of this very logger, including its locks
  // in the state the writing thread left them.
  CDebugLog log(kModule, kFile);
  const std::string strLong(10000, 't');  // the thread stops inside its write, holding every lock
  std::thread writer([&] { log.WriteLog("%s", strLong.c_str()); });
  ASSERT_TRUE(pipe.WaitForWriter(10));
  // Only the forking thread lives on in the child. The writer that holds the in-process lock does
  // not exist there and could never release it.
  pid_t child = fork();
  if (child == 0) {
    alarm(10);  // a child that hangs ends here, and the test sees the signal
    log.WriteLog("from the child");
    _exit(0);
  }
  // Reading empties the pipe, which lets the writer finish and give up the lock between processes;
  // only then can the child's line arrive.
  bool bChildWrote =
      pipe.ReadUntil([](const std::string& strText) { return strText.find("from the child\n") != std::string::npos; },
                     20);
  EXPECT_TRUE(bChildWrote) << "the child wrote nothing";
  EXPECT_TRUE(pipe.ReadUntil(
      [&](const std::string& strText) {  // the thread's message, ended
        return strText.find(strLong.substr(0, 4339) + "\n") != std::string::npos;
      },
      20));
  // Joining before the reads above would hang, as the writer waits for room in the pipe.
  writer.join();
  EXPECT_EQ(ExitCodeOf(child), 0);
  // WriteLog leaves 4339 of the 10000 characters. Since overlapping hits count, a run of 4340
  // would give 2, so a count of 1 proves the exact length and that the child did not write the
  // text again.
  EXPECT_EQ(CountOf(pipe.Text(), std::string(4339, 't')), 1u);  // the thread's text, cut as WriteLog cuts
}

}  // namespace
