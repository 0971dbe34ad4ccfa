// The log under load: processes and threads writing one file with rotation at 64 KiB. Nothing is
// lost, nothing torn, and the backups are numbered as rotation promises.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "debuglog/debug_log.h"
#include "support/scoped_env.h"
#include "support/temp_root.h"

namespace fs = std::filesystem;

namespace {

const char kModule[] = "LOADTEST";
const int kMaxFileSize = 64 * 1024;
const char kBanner[] = "------- New log system start -------";

// The message text of writer nWriter's nMessage-th message: its length varies with the number.
std::string Payload(int nWriter, int nMessage) {
  return std::string(10 + nMessage % 37, static_cast<char>('a' + nWriter));
}

void WriteMessages(CDebugLog& log, int nWriter, int nMessages) {
  for (int m = 0; m < nMessages; ++m) log.WriteLog("W%d M%05d %s", nWriter, m, Payload(nWriter, m).c_str());
}

// One log file's lines, split at line feeds; the last line has its line feed.
std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string strLine; std::getline(file, strLine);) lines.push_back(strLine);
  return lines;
}

// The message numbers in a file, in file order.
std::vector<int> MessageNumbers(const fs::path& path) {
  const std::regex numberOf(" M(\\d{5}) ");
  std::vector<int> numbers;
  for (const std::string& strLine : ReadLines(path)) {
    std::smatch match;
    if (std::regex_search(strLine, match, numberOf)) numbers.push_back(std::stoi(match[1]));
  }
  return numbers;
}

// What the log folder holds after a run, read in age order: backups by number, then the live file.
struct LogFolder {
  std::vector<fs::path> files;
  std::vector<std::string> otherNames;
};

LogFolder ReadLogFolder(const fs::path& folder, const std::string& strFileName) {
  LogFolder result;
  std::map<int, fs::path> backups;
  bool bLive = false;
  const std::regex backupName(std::regex_replace(strFileName, std::regex("\\."), "\\.") + "\\.(\\d{3,})");
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string strName = entry.path().filename().string();
    std::smatch match;
    if (strName == strFileName) {
      bLive = true;
    } else if (std::regex_match(strName, match, backupName)) {
      backups[std::stoi(match[1])] = entry.path();
    } else {
      result.otherNames.push_back(strName);
    }
  }
  int nExpected = 0;
  for (const auto& [nNumber, path] : backups) {
    EXPECT_EQ(nNumber, nExpected++) << "backup numbers have a gap";
    result.files.push_back(path);
  }
  if (bLive) result.files.push_back(folder / strFileName);
  return result;
}

// Checks every line of every file: banners where a writer began, otherwise whole messages, each
// written once, each writer's in its own order. Answers the number of messages found.
int CheckMessages(const LogFolder& folder, int nWriters, int nMessages, int nBanners) {
  const std::regex messageLine("\\[\\d\\d:\\d\\d:\\d\\d:\\d{4}\\] : W(\\d+) M(\\d{5}) ([a-z]+)");
  std::vector<int> nNext(nWriters, 0);
  int nFound = 0, nBannersFound = 0, nBlank = 0;
  for (const fs::path& path : folder.files) {
    std::vector<std::string> lines = ReadLines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& strLine = lines[i];
      std::smatch match;
      if (strLine.empty()) {
        ++nBlank;
      } else if (strLine == kBanner) {
        ++nBannersFound;
        EXPECT_TRUE(i + 1 < lines.size() && lines[i + 1].rfind("Date: ", 0) == 0) << path;
        if (i + 1 < lines.size()) ++i;
      } else if (std::regex_match(strLine, match, messageLine)) {
        int w = std::stoi(match[1]), m = std::stoi(match[2]);
        if (w >= nWriters) {
          ADD_FAILURE() << "no such writer: " << strLine;
          continue;
        }
        EXPECT_EQ(m, nNext[w]) << "writer " << w << " out of order or lost in " << path;
        EXPECT_EQ(match[3].str(), Payload(w, m)) << strLine;
        nNext[w] = m + 1;
        ++nFound;
      } else {
        ADD_FAILURE() << "torn line in " << path << ": " << strLine.substr(0, 120);
      }
    }
  }
  EXPECT_EQ(nBannersFound, nBanners);
  EXPECT_EQ(nBlank, 3 * nBanners);
  for (int w = 0; w < nWriters; ++w) EXPECT_EQ(nNext[w], nMessages) << "writer " << w;
  return nFound;
}

// A file is rotated at the first write that finds it full, so every backup reached the limit and
// went past it by at most one write (a banner, a date line and a message).
void CheckBackupSizes(const LogFolder& folder, int nMaxFileSize) {
  for (size_t i = 0; i + 1 < folder.files.size(); ++i) {
    auto nSize = fs::file_size(folder.files[i]);
    EXPECT_GE(nSize, static_cast<uintmax_t>(nMaxFileSize)) << folder.files[i];
    EXPECT_LT(nSize, static_cast<uintmax_t>(nMaxFileSize) + 200) << folder.files[i];
  }
}

class LogLoadTest : public testing::Test {
 protected:
  LogLoadTest() : m_strFileName("load_" + std::to_string(getpid()) + ".log") {
    fs::create_directories(m_root.Path() / "log");
  }

  void Configure(int nMaxFiles, int nMaxFileSize) {
    m_root.WriteCfg("debug.ini", std::string("[") + kModule +
                                     "]\nDebugFlag=1\nDebugLevel=3\nMaxFiles=" + std::to_string(nMaxFiles) +
                                     "\nMaxFileSize=" + std::to_string(nMaxFileSize) + "\n");
  }

  fs::path LogDir() const { return m_root.Path() / "log" / kModule; }

  CTempRoot m_root;
  CScopedEnv m_lockEnv{"FR_LOCK_DIR", (m_root.Path() / "locks").string()};  // goes with the root
  std::string m_strFileName;
};

TEST_F(LogLoadTest, EightProcessesWriteEveryMessageWhole) {
  const int kProcesses = 8, kMessages = 5000;
  Configure(1000, kMaxFileSize);
  int fdGo[2];
  ASSERT_EQ(pipe(fdGo), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      close(fdGo[1]);
      char ch;
      (void)!read(fdGo[0], &ch, 1);  // all start together once the parent closes its end
      CDebugLog log(kModule, m_strFileName.c_str());
      WriteMessages(log, p, kMessages);
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  close(fdGo[0]);
  close(fdGo[1]);
  for (pid_t pid : children) {
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
  }

  LogFolder folder = ReadLogFolder(LogDir(), m_strFileName);
  EXPECT_TRUE(folder.otherNames.empty()) << folder.otherNames.front();
  EXPECT_EQ(CheckMessages(folder, kProcesses, kMessages, kProcesses), kProcesses * kMessages);
  CheckBackupSizes(folder, kMaxFileSize);
  std::printf("log load | %d processes x %d messages | %zu files\n", kProcesses, kMessages, folder.files.size());
}

TEST_F(LogLoadTest, ThreadsOfOneProcessWriteEveryMessageWhole) {
  const int kThreads = 8, kMessages = 2500;
  Configure(1000, kMaxFileSize);
  // Half the threads share the plug-in's kind of single log object, the others have their own.
  CDebugLog shared(kModule, m_strFileName.c_str());
  std::vector<std::unique_ptr<CDebugLog>> own;
  for (int t = kThreads / 2; t < kThreads; ++t)
    own.push_back(std::make_unique<CDebugLog>(kModule, m_strFileName.c_str()));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    CDebugLog& log = t < kThreads / 2 ? shared : *own[t - kThreads / 2];
    threads.emplace_back([&log, t] { WriteMessages(log, t, kMessages); });
  }
  for (auto& thread : threads) thread.join();

  LogFolder folder = ReadLogFolder(LogDir(), m_strFileName);
  EXPECT_EQ(CheckMessages(folder, kThreads, kMessages, 1 + kThreads / 2), kThreads * kMessages);
  CheckBackupSizes(folder, kMaxFileSize);
  std::printf("log load | %d threads x %d messages | %zu files\n", kThreads, kMessages, folder.files.size());
}

// With every backup number taken, a full file wipes all backups and becomes number 000. One
// writer makes the outcome exact: the test plays the rule through and expects its result.
TEST_F(LogLoadTest, WrapAroundDiscardsAllBackupsAndStartsAgainAtZero) {
  const int kMaxFiles = 3, kFileSize = 1024, kMessages = 200;
  Configure(kMaxFiles, kFileSize);
  {
    CDebugLog log(kModule, m_strFileName.c_str());
    WriteMessages(log, 0, kMessages);
  }
  // The rule played through on the lengths the lines have: the messages of each backup and of
  // the live file.
  std::map<int, std::vector<int>> backups;
  std::vector<int> live;
  size_t nLiveSize = 0;
  for (int m = 0; m < kMessages; ++m) {
    size_t nLine = std::string("[09:05:07:0042] : W0 M00000 ").size() + Payload(0, m).size() + 1;
    if (m == 0) nLine += 3 + std::string(kBanner).size() + 1 + std::string("Date: 2024-01-01\n").size();
    if (nLiveSize >= static_cast<size_t>(kFileSize)) {
      int nFree = 0;
      while (nFree < kMaxFiles && backups.count(nFree)) ++nFree;
      if (nFree == kMaxFiles) {
        backups.clear();
        nFree = 0;
      }
      backups[nFree] = live;
      live.clear();
      nLiveSize = 0;
    }
    live.push_back(m);
    nLiveSize += nLine;
  }
  size_t nSurviving = live.size();
  for (const auto& backup : backups) nSurviving += backup.second.size();
  ASSERT_LT(nSurviving, static_cast<size_t>(kMessages)) << "the run is too short to wrap around";

  LogFolder folder = ReadLogFolder(LogDir(), m_strFileName);
  ASSERT_EQ(folder.files.size(), backups.size() + 1);
  size_t nFile = 0;
  for (const auto& [nNumber, messages] : backups) {
    EXPECT_EQ(MessageNumbers(folder.files[nFile++]), messages) << "backup " << nNumber;
  }
  EXPECT_EQ(MessageNumbers(folder.files.back()), live) << "live file";
}

}  // namespace
