// The log's configuration lookup: debug.ini below KXROOT or beside the host, settings, re-reads.
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <regex>
#include <string>

#include "debuglog/debug_log.h"
#include "tests/debuglog/log_fixture.h"

// Exercises what a logger takes from debug.ini, when it reads it and in which folder it looks. The
// DebugLogConfig tests write settings, build a logger in the test process and judge it by its
// answers or by the text in the log; settings are taken at construction, so whether the file is
// written before or after the logger is built matters. DebugLogHostFolder needs a host executable
// in a folder it controls and therefore runs a copy of the child writer. The DebugLogHelpers tests
// call the folder, path and date functions directly.
extern char** environ;

namespace {

class DebugLogConfig : public LogRootTest {};

TEST_F(DebugLogConfig, TheSectionOfTheModuleDecides) {
  struct {
    const char* pszCase;
    const char* pszIni;
    bool bWriteLog;  // level-3 message written
    bool bLevel0;    // level-0 message written
  } const kCases[] = {
      {"enabled at level 3", "[TESTMOD]\nDebugFlag=1\nDebugLevel=3\n", true, true},
      {"names without regard to case", "[testmod]\ndebugflag=1\nDEBUGLEVEL=3\n", true, true},
      {"only the exact flag 1", "[TESTMOD]\nDebugFlag=2\nDebugLevel=3\n", false, false},
      {"flag missing", "[TESTMOD]\nDebugLevel=3\n", false, false},
      {"another module's section", "[OTHER]\nDebugFlag=1\nDebugLevel=3\n", false, false},
      {"level defaults to 0", "[TESTMOD]\nDebugFlag=1\n", false, true},
      {"leading digits of the value", "[TESTMOD]\nDebugFlag=1x\nDebugLevel=3 # all\n", true, true},
  };
  for (const auto& test : kCases) {
    // Text left by the previous row would satisfy the searches below, and its folder would hide
    // that a disabled logger creates none.
    CTempFolder::RemoveTree(m_root / "log/TESTMOD");
    WriteWholeFile(m_root / "cfg/debug.ini", test.pszIni);
    CDebugLog log(kModule, kFile);
    log.WriteLog("level three");
    log.WriteLogL0("level zero");
    std::string strText = LogText();
    EXPECT_EQ(strText.find("level three") != std::string::npos, test.bWriteLog) << test.pszCase;
    EXPECT_EQ(strText.find("level zero") != std::string::npos, test.bLevel0) << test.pszCase;
    // A disabled logger does not even create its folder.
    EXPECT_EQ(FileExists(m_root / "log/TESTMOD"), test.bLevel0) << test.pszCase;
  }
}

TEST_F(DebugLogConfig, DataLogIsOnOnlyForTheExactValue1) {
  struct {
    const char* pszKeys;
    int nExpected;
  } const kCases[] = {
      {"DebugFlag=1\nDataLog=1\n", 1},
      {"DebugFlag=1\nDataLog=2\n", 0},
      {"DebugFlag=1\n", 0},
      {"DebugFlag=0\nDataLog=1\n", 0},
  };
  for (const auto& test : kCases) {
    Configure(test.pszKeys);
    CDebugLog log(kModule, kFile);
    EXPECT_EQ(log.IsDataLogOn(), test.nExpected) << test.pszKeys;
  }
}

TEST_F(DebugLogConfig, EmptyModuleNameWritesIntoTheLogFolderItself) {
  WriteWholeFile(m_root / "cfg/debug.ini", "[]\nDebugFlag=1\nDebugLevel=3\n");
  CDebugLog log("", kFile);
  log.WriteLog("no module");
  EXPECT_NE(ReadFileText(m_root / "log/test.log").find("no module"), std::string::npos);
}

TEST_F(DebugLogConfig, AFailedReReadKeepsTheSettingsFromConstruction) {
  Configure("DebugFlag=1\nDebugLevel=3\n");
  CDebugLog log(kModule, kFile);
  // The file changes after construction, so only a call that re-reads can notice it. PrintReloadL0
  // finds the flag at 0 and drops its message, while the plain WriteLog below goes on with level 3
  // from construction.
  Configure("DebugFlag=0\nDebugLevel=0\n");
  log.PrintReloadL0("not written");
  // After the failed re-read IsLevelOn answers 0 although WriteLog still writes, so it cannot
  // serve as a forecast of what WriteLog will do.
  EXPECT_EQ(log.IsLevelOn(0), 0);
  log.WriteLog("still written");
  std::string strText = LogText();
  EXPECT_EQ(strText.find("not written"), std::string::npos);
  EXPECT_NE(strText.find("still written"), std::string::npos);
}

TEST_F(DebugLogConfig, ASuccessfulReReadReplacesTheLevelButNotTheEnabledState) {
  Configure("DebugFlag=1\nDebugLevel=0\n");
  CDebugLog enabled(kModule, kFile);
  // Only the section OTHER is configured now, so the second logger finds nothing for its module
  // and starts disabled.
  Configure("DebugFlag=0\n", "OTHER");
  CDebugLog disabled(kModule, kFile);
  Configure("DebugFlag=1\nDebugLevel=3\n");
  // Level 0 from construction still holds, so this level-3 message is dropped although the file
  // already says 3.
  enabled.WriteLog("before re-read");
  // The re-reading call goes by what it has just read and writes even from the disabled logger.
  // The plain WriteLog after it goes by the state fixed at construction and stays silent.
  disabled.WriteLogReloadL3("re-read by the disabled one");
  disabled.WriteLog("disabled for good");
  enabled.WriteLogReloadL3("re-read by the enabled one");
  enabled.WriteLog("after re-read");
  std::string strText = LogText();
  EXPECT_EQ(strText.find("before re-read"), std::string::npos);
  EXPECT_NE(strText.find("re-read by the disabled one"), std::string::npos);
  EXPECT_EQ(strText.find("disabled for good"), std::string::npos);
  EXPECT_NE(strText.find("after re-read"), std::string::npos);
}

TEST_F(DebugLogConfig, MissingLogFolderLosesMessagesAndTheBannerUntilItExists) {
  // The logger creates one folder level at most, so without log/ it cannot make log/TESTMOD
  // either.
  CTempFolder::RemoveTree(m_root / "log");
  Configure("DebugFlag=1\nDebugLevel=3\n");
  CDebugLog log(kModule, kFile);
  log.WriteLog("lost");
  EXPECT_FALSE(FileExists(m_root / "log"));
  MakeFolders(m_root / "log");
  log.WriteLog("kept");
  // The pattern must match the whole file, so one line is all there may be: neither "lost" nor the
  // banner is made up for later.
  EXPECT_TRUE(std::regex_match(LogText(), std::regex(R"(\[[^\]]+\] : kept\n)"))) << LogText();
}

TEST_F(DebugLogConfig, PlainWritersOfANeverConfiguredLoggerReachNoFile) {
  CDebugLog log(kModule, kFile);
  log.WriteText("nowhere", 0, 1, 1, 0);
  log.WriteLocated("nowhere", 0, "a.cpp", 1, 1, 0);
  // Configured only after the two writes above, which therefore had no settings to find a file
  // with.
  Configure("DebugFlag=1\n");
  log.WriteText("somewhere", 0, 0, 1, 1);
  // The banner went with the first write, which reached no file.
  EXPECT_TRUE(std::regex_match(LogText(), std::regex(R"(\[[^\]]+\] : somewhere\n)"))) << LogText();
}

// The host executable's folder, tested with a copy of the child writer in a folder of its own.
class DebugLogHostFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log folder has to exist beforehand, since the logger adds only the module's folder below
    // it.
    MakeFolders(m_host / "bin/log");
    std::string strCopy = "cp '" FR_LOG_CHILD "' '" + (m_host / "bin/child") + "'";
    // A copy is needed because the host folder is that of the running executable; the original
    // would look beside itself.
    ASSERT_EQ(std::system(strCopy.c_str()), 0);
    WriteWholeFile(m_host / "bin/debug.ini", "[HOSTMOD]\nDebugFlag=1\nDebugLevel=3\n");
  }

  // Runs the copy, writing one message; answers its exit status.
  int RunChild(const char* pszMessage) {
    // A named string, because argv keeps pointers into it until the spawn has returned.
    std::string strChild = m_host / "bin/child";
    char* argv[] = {const_cast<char*>(strChild.c_str()), const_cast<char*>("HOSTMOD"),
                    const_cast<char*>("host.log"),       const_cast<char*>("1"),
                    const_cast<char*>(pszMessage),       nullptr};
    pid_t pid;
    if (posix_spawn(&pid, strChild.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    // This is the raw wait status, 0 only for a normal exit with code 0; a child ended by a signal
    // gives a nonzero value too.
    return nStatus;
  }

  CTempFolder m_host;
  CTempFolder m_otherRoot;
};

TEST_F(DebugLogHostFolder, ServesWhenKxrootIsUnsetOrHasNoDebugIni) {
  struct {
    const char* pszCase;
    bool bSetRoot;
  } const kCases[] = {{"KXROOT unset", false}, {"KXROOT without cfg/debug.ini", true}};
  // With log/ present here, a logger that chose this root could create HOSTMOD, so its absence at
  // the end shows that the root was passed over.
  MakeFolders(m_otherRoot / "log");
  for (const auto& test : kCases) {
    // The child inherits the variable through environ, so it must be set before RunChild.
    CScopedEnv env("KXROOT", test.bSetRoot ? m_otherRoot.Path().c_str() : nullptr);
    ASSERT_EQ(RunChild(test.pszCase), 0);
    // Both rows write to the same log file, but the message is the row's own name, so the first
    // row's text cannot pass for the second's.
    EXPECT_NE(ReadFileText(m_host / "bin/log/HOSTMOD/host.log").find(test.pszCase), std::string::npos) << test.pszCase;
  }
  EXPECT_FALSE(FileExists(m_otherRoot / "log/HOSTMOD"));
}

TEST(DebugLogHelpers, HostDirectoryIsTheExecutablesFolder) {
  char szExe[4096] = {0};
  // readlink adds no terminator; the zeroed array, read one byte short, supplies it.
  ASSERT_GT(readlink("/proc/self/exe", szExe, sizeof(szExe) - 1), 0);
  std::string strFolder(szExe, std::strrchr(szExe, '/'));
  char szBuffer[512];
  // The answer is one more than the folder's length, and 0 when the buffer is too small.
  EXPECT_EQ(GetHostDirectory(szBuffer, sizeof(szBuffer)), static_cast<int>(strFolder.size() + 1));
  EXPECT_EQ(std::string(szBuffer), strFolder);
  char szSmall[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(GetHostDirectory(szSmall, sizeof(szSmall)), 0);  // never a cut folder
  // All four bytes must be cleared, not just the first.
  EXPECT_EQ(std::string(szSmall, 4), std::string(4, '\0'));
}

TEST(DebugLogHelpers, PathExistsAndEnsureDirectory) {
  CTempFolder temp;
  WriteWholeFile(temp / "file", "x");
  EXPECT_NE(PathExists((temp / "file").c_str()), 0);
  EXPECT_NE(PathExists(temp.Path().c_str()), 0);
  // The star is an ordinary character: "fil*" must not match the existing "file".
  EXPECT_EQ(PathExists((temp / "fil*").c_str()), 0);
  EXPECT_EQ(PathExists(""), 0);
  EXPECT_EQ(PathExists(nullptr), 0);
  EXPECT_NE(EnsureDirectory((temp / "sub").c_str()), 0);
  // A folder that already exists counts as success, so the call can be repeated.
  EXPECT_NE(EnsureDirectory((temp / "sub").c_str()), 0);
  EXPECT_EQ(EnsureDirectory((temp / "a/b").c_str()), 0);  // one level only
  EXPECT_FALSE(FileExists(temp / "a"));
}

TEST(DebugLogHelpers, DateAndTimeTextsStayInTheirBuffers) {
  char szText[16];
  EXPECT_EQ(FormatDate(szText, sizeof(szText)), 10);
  EXPECT_TRUE(std::regex_match(szText, std::regex(R"(\d{4}-\d\d-\d\d)"))) << szText;
  // Thirteen characters, as in 12:34:56:0789: the milliseconds are padded to four digits.
  EXPECT_EQ(FormatTime(szText, sizeof(szText)), 13);
  EXPECT_TRUE(std::regex_match(szText, std::regex(R"(\d\d:\d\d:\d\d:0\d{3})"))) << szText;
  char szSmall[6] = {'#', '#', '#', '#', '#', '#'};
  // The size includes the terminator: 5 bytes give 4 characters and a null at index 4. The '#' at
  // index 5 lies outside and must survive.
  EXPECT_EQ(FormatTime(szSmall, 5), 4);
  EXPECT_EQ(szSmall[4], '\0');
  EXPECT_EQ(szSmall[5], '#');
  // With size 0 there is no room even for the terminator.
  EXPECT_EQ(FormatDate(szSmall, 0), 0);
}

}  // namespace
