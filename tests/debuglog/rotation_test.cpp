// Rotation of a full log file into numbered backups, and what a failing system call leaves.
#include <fcntl.h>

#include <regex>
#include <string>
#include <vector>

#include "debuglog/debug_log.h"
#include "tests/debuglog/log_fixture.h"

namespace {

// Fills a log file to a known size, lets a CDebugLog object write to it and checks which numbered
// backup received the old text. The fixture supplies the backup names, the full log and the old
// backups; each test writes its configuration before it creates the log object. The rows of a
// table share one module folder, so the table loops delete it before they place their files. The
// last two tests make chosen system calls fail through CFailureScope and check what becomes of the
// message.
class DebugLogRotation : public LogRootTest {
 protected:
  std::string Backup(int nNumber) const {
    // The width in %03d is a minimum: 7 gives .007 and 1000 gives .1000, which still fits the
    // buffer.
    char szEnding[16];
    std::snprintf(szEnding, sizeof(szEnding), ".%03d", nNumber);
    return LogPath() + szEnding;
  }
  void PlaceBackups(const std::vector<int>& numbers) {
    for (int nNumber : numbers) WriteWholeFile(Backup(nNumber), "old backup\n");
  }
  void PlaceFullLog() {
    // 99 letters and a line feed make exactly 100 bytes, so a MaxFileSize of 100 is reached and
    // one of 101 is not. The folder is made again because the table loops delete it.
    MakeFolders(m_root / "log/TESTMOD");
    WriteWholeFile(LogPath(), std::string(99, 'o') + "\n");
  }
};

TEST_F(DebugLogRotation, AFullFileMovesToTheFirstFreeNumber) {
  struct {
    const char* pszCase;
    int nMaxFiles;
    int nMaxFileSize;
    std::vector<int> existing;
    int nTaken;                // the backup that receives the full file; -1: no rotation
    std::vector<int> removed;  // backups that the rotation deleted
  } const kCases[] = {
      {"no backups yet", 512, 100, {}, 0, {}},
      {"a gap is filled first", 512, 100, {0, 2}, 1, {}},
      {"all numbers taken: all go, 000 again", 3, 100, {0, 1, 2}, 0, {1, 2}},
      {"below the limit", 512, 101, {}, -1, {}},
      {"negative size never rotates", 512, -1, {}, -1, {}},
      {"four digits past 999", 1001, 100, {}, -1, {}},  // filled below
      {"MaxFiles 0 with 000 free", 0, 100, {}, 0, {}},
      {"MaxFiles 0 with 000 taken: the file grows", 0, 100, {0}, -1, {}},
      {"MaxFiles -5 with 000 taken: the file grows", -5, 100, {0}, -1, {}},
  };
  for (const auto& test : kCases) {
    // A backup left by the row before would change the first free number.
    CTempFolder::RemoveTree(m_root / "log/TESTMOD");
    PlaceFullLog();
    PlaceBackups(test.existing);
    int nTaken = test.nTaken;
    // Numbers 000 to 999 are placed here, which leaves 1000 as the one number free below MaxFiles
    // 1001. The -1 in the table is replaced by it.
    if (test.nMaxFiles == 1001) {
      std::vector<int> numbers;
      for (int i = 0; i < 1000; ++i) numbers.push_back(i);
      PlaceBackups(numbers);
      nTaken = 1000;
    }
    Configure("DebugFlag=1\nDebugLevel=3\nMaxFiles=" + std::to_string(test.nMaxFiles) +
              "\nMaxFileSize=" + std::to_string(test.nMaxFileSize) + "\n");
    CDebugLog log(kModule, kFile);
    log.WriteLog("new message");
    std::string strText = LogText();
    // Without rotation the old 100 bytes still open the file and the new message follows them.
    // After a rotation they are found in the backup alone.
    if (nTaken < 0) {
      EXPECT_EQ(strText.compare(0, 100, std::string(99, 'o') + "\n"), 0) << test.pszCase;
    } else {
      EXPECT_EQ(ReadFileText(Backup(nTaken)), std::string(99, 'o') + "\n") << test.pszCase;
      EXPECT_EQ(strText.find(std::string(99, 'o')), std::string::npos) << test.pszCase;
    }
    EXPECT_NE(strText.find("new message"), std::string::npos) << test.pszCase;
    for (int nNumber : test.removed) EXPECT_FALSE(FileExists(Backup(nNumber))) << test.pszCase;
    // The name is spelled out here, so this check does not rest on the formatting in Backup.
    if (nTaken == 1000) {
      EXPECT_TRUE(FileExists(LogPath() + ".1000"));
    }
  }
}

TEST_F(DebugLogRotation, SizeZeroStartsAFreshFileForEveryMessage) {
  Configure("DebugFlag=1\nDebugLevel=3\nMaxFileSize=0\n");
  CDebugLog log(kModule, kFile);
  // With MaxFileSize 0 an existing file counts as full, so each later message first moves the one
  // before it away: "one" ends in 000, "two" in 001, and "three" stays in the log. The banner
  // belongs to the object's first message, so the other two files hold a single line.
  log.WriteLog("one");
  log.WriteLog("two");
  log.WriteLog("three");
  EXPECT_NE(ReadFileText(Backup(0)).find("New log system start"), std::string::npos);
  EXPECT_NE(ReadFileText(Backup(0)).find("one"), std::string::npos);
  EXPECT_TRUE(std::regex_match(ReadFileText(Backup(1)), std::regex(R"(\[[^\]]+\] : two\n)")));
  EXPECT_TRUE(std::regex_match(LogText(), std::regex(R"(\[[^\]]+\] : three\n)")));
}

TEST_F(DebugLogRotation, TheMessageThatCrossesTheLimitIsAppendedWhole) {
  Configure("DebugFlag=1\nDebugLevel=3\nMaxFileSize=100\n");
  PlaceFullLog();
  // Only the folder made by PlaceFullLog is wanted; the first message must start a new file.
  std::remove(LogPath().c_str());
  CDebugLog log(kModule, kFile);
  std::string strLong(300, 'L');
  // The limit is tested against the file as it stands, not against the message to come. These 300
  // letters pass 100 bytes in one write, and the next message then finds the file too large and
  // rotates it.
  log.WriteLog("%s", strLong.c_str());
  EXPECT_FALSE(FileExists(Backup(0)));
  EXPECT_NE(LogText().find(strLong + "\n"), std::string::npos);
  log.WriteLog("next");
  EXPECT_NE(ReadFileText(Backup(0)).find(strLong + "\n"), std::string::npos);
}

// Each failing call and where the message goes then. Every row's failure must be met.
TEST_F(DebugLogRotation, AFailingCallNeverLosesAMessageThatCanBeWritten) {
  // Gives .mutex64 in a 64-bit build and .mutex32 in a 32-bit one.
  const std::string strMutexFile = ".mutex" + std::to_string(sizeof(void*) * 8);
  struct {
    const char* pszCase;
    FR_FAILURE_RULE rule;
    std::vector<int> existing;  // with MaxFiles 3
    int nTaken;                 // backup receiving the full file; -1: the file takes the message
  } const kCases[] = {
      {"move aside fails", {"", -1, "test.log", {}}, {}, -1},
      {"size test cannot open", {"test.log", O_RDONLY, "", {}}, {}, -1},
      {"the full file refuses appending", {"test.log", O_WRONLY, "", {}, true}, {}, 0},
      {"backup 000 cannot be deleted", {"", -1, "", {".000"}}, {0, 1, 2}, 1},
      {"no backup can be deleted", {"", -1, "", {".000", ".001", ".002"}}, {0, 1, 2}, -1},
      {"the named mutex cannot be created", {strMutexFile, O_RDWR, "", {}}, {}, 0},
  };
  for (const auto& test : kCases) {
    CTempFolder::RemoveTree(m_root / "log/TESTMOD");
    PlaceFullLog();
    PlaceBackups(test.existing);
    Configure("DebugFlag=1\nDebugLevel=3\nMaxFiles=3\nMaxFileSize=100\n");
    {
      // The failures last for this inner block, so the checks below read the files with working
      // calls. Declared before the log object, the scope also outlives it.
      CFailureScope failures(test.rule);
      CDebugLog log(kModule, kFile);
      log.WriteLog("kept message");
      EXPECT_GT(failures.Refused(), 0) << test.pszCase << ": nothing met the failure";
    }
    std::string strText = LogText();
    EXPECT_NE(strText.find("kept message"), std::string::npos) << test.pszCase;
    if (test.nTaken < 0) {
      EXPECT_EQ(strText.compare(0, 100, std::string(99, 'o') + "\n"), 0) << test.pszCase;
    } else {
      EXPECT_EQ(ReadFileText(Backup(test.nTaken)), std::string(99, 'o') + "\n") << test.pszCase;
    }
    // An old backup that did not take the full log must remain exactly when its deletion was
    // refused. When .000 alone is refused, the log goes to 001, 000 stays and 002 is gone.
    for (int nNumber : test.existing) {
      if (nNumber != test.nTaken) {
        bool bUndeletable = false;
        for (const std::string& strSuffix : test.rule.unlinkSuffixes) {
          bUndeletable = bUndeletable || EndsWith(Backup(nNumber), strSuffix);
        }
        EXPECT_EQ(FileExists(Backup(nNumber)), bUndeletable) << test.pszCase << " backup " << nNumber;
      }
    }
  }
}

TEST_F(DebugLogRotation, AFailedOpenForAppendingReleasesTheLock) {
  Configure("DebugFlag=1\nDebugLevel=3\n");
  CDebugLog log(kModule, kFile);
  {
    CFailureScope failures({"test.log", O_WRONLY, "", {}});
    log.WriteLog("lost");
  }
  EXPECT_FALSE(FileExists(LogPath()));
  CDebugLog other(kModule, kFile);  // would wait for ever on a lock left taken
  other.PrintL0("other");
  // The lost message used up this object's banner although nothing reached the file, so "after"
  // follows without one.
  log.WriteLog("after");
  std::string strText = LogText();
  EXPECT_EQ(strText.find("lost"), std::string::npos);
  EXPECT_TRUE(std::regex_search(strText, std::regex(R"(other\n\[[^\]]+\] : after\n$)"))) << strText;
  EXPECT_EQ(strText.find("start"), strText.rfind("start"));  // only the other object's banner
}

}  // namespace
