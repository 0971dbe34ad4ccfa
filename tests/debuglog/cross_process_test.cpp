// Several processes writing one log through the named mutex while the file rotates.
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "debuglog/debug_log.h"
#include "tests/debuglog/child_payload.h"
#include "tests/debuglog/log_fixture.h"

extern char** environ;

namespace {

class DebugLogProcesses : public LogRootTest {
 protected:
  pid_t StartChild(const std::string& strTag, int nCount) {
    std::string strCount = std::to_string(nCount);
    char* argv[] = {const_cast<char*>(FR_LOG_CHILD), const_cast<char*>(kModule),
                    const_cast<char*>(kFile), const_cast<char*>(strCount.c_str()),
                    const_cast<char*>(strTag.c_str()), nullptr};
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
    ASSERT_TRUE(std::regex_match(strLine, match, reMessage)) << strLine;
    int i = std::stoi(match[2]);
    EXPECT_EQ(match[3].str(), ChildPayload(i)) << strLine;
    ++seen[match[1].str() + " " + match[2].str()];
  }
  EXPECT_EQ(nBanners, kChildren);
  EXPECT_EQ(seen.size(), static_cast<size_t>(kChildren * kMessages));
  for (const auto& entry : seen) EXPECT_EQ(entry.second, 1) << entry.first;
}

}  // namespace
