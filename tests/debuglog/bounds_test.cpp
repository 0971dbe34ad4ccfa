// Names and paths longer than the log's members: cut at their bounds or refused, never overrun.
#include <string>

#include "debuglog/debug_log.h"
#include "tests/debuglog/log_fixture.h"

namespace {

// A real folder below a temporary one whose path has exactly nLength characters.
std::string MakeFolderOfLength(const CTempFolder& base, size_t nLength) {
  std::string strPath = base.Path();
  // Another part needs room for a slash and at least one letter. From 18 characters to 440 the
  // parts are 200, 200 and 19 letters, each with its slash: 219, 420, 440.
  while (strPath.size() + 1 < nLength) {
    // Parts stay at 200 letters because file systems commonly refuse a single name above 255.
    size_t nPart = std::min<size_t>(200, nLength - strPath.size() - 1);
    strPath += "/" + std::string(nPart, 'd');
    MakeFolders(strPath);
  }
  return strPath;
}

class DebugLogBounds : public ::testing::Test {
 protected:
  // Prepares cfg/debug.ini and log/ below root for the module.
  static void Prepare(const std::string& strRoot, const std::string& strModule) {
    MakeFolders(strRoot + "/cfg");
    MakeFolders(strRoot + "/log");
    WriteWholeFile(strRoot + "/cfg/debug.ini", "[" + strModule + "]\nDebugFlag=1\nDebugLevel=3\n");
  }
  CTempFolder m_base;
};

TEST_F(DebugLogBounds, ARootTooLongForThePathsLeavesTheLoggerOff) {
  std::string strRoot(600, 'r');
  strRoot[0] = '/';
  CScopedEnv env("KXROOT", strRoot.c_str());
  CDebugLog log("TESTMOD", "test.log");
  log.WriteText("nowhere", 0, 1, 1, 0);
  EXPECT_EQ(log.IsLevelOn(0), 0);
}

TEST_F(DebugLogBounds, LongRootsAreCutOnlyWhereTheFileNameEnds) {
  // 63 characters is the longest file name the logger keeps whole, so any shorter name found on
  // disk was cut by the path bound.
  const std::string strFile(63, 'f');
  struct {
    const char* pszCase;
    size_t nRootLength;
    const char* pszModule;
    // The expected lengths follow from paths of at most 511 characters. "/cfg/debug.ini" adds 14,
    // so a root of 497 just fits and 498 does not. "/log/M/" adds 7, which leaves 511 - 480 - 7 =
    // 24 letters of the file name for a root of 480. The long module name has 62 letters: 450 + 5
    // + 62 = 517, too long for the folder alone.
    size_t nWrittenNameLength;  // 0: nothing written
  } const kCases[] = {
      {"debug.ini path just fits", 497, "M", 511 - 497 - 7},
      {"debug.ini path does not fit", 498, "M", 0},
      {"log folder does not fit", 450, "MODULE_WITH_A_RATHER_LONG_NAME_THAT_DOES_NOT_FIT_IN_THE_FOLDER", 0},
      {"path cut inside the file name", 480, "M", 511 - 480 - 7},
      {"path just fits", 440, "M", 63},
  };
  for (const auto& test : kCases) {
    CTempFolder base;
    std::string strRoot = MakeFolderOfLength(base, test.nRootLength);
    ASSERT_EQ(strRoot.size(), test.nRootLength);
    Prepare(strRoot, test.pszModule);
    CScopedEnv env("KXROOT", strRoot.c_str());
    {
      CDebugLog log(test.pszModule, strFile.c_str());
      log.WriteLog("bounded");
    }
    std::string strDir = strRoot + "/log/" + test.pszModule;
    if (test.nWrittenNameLength == 0) {
      // Not even the module's folder may appear: a path that does not fit is refused before
      // anything is created.
      EXPECT_FALSE(FileExists(strDir)) << test.pszCase;
    } else {
      std::string strText = ReadFileText(strDir + "/" + strFile.substr(0, test.nWrittenNameLength));
      EXPECT_NE(strText.find("bounded"), std::string::npos) << test.pszCase;
    }
  }
}

TEST_F(DebugLogBounds, LongNamesAreCutTo63Characters) {
  std::string strModule(100, 'm'), strFile(100, 'n');
  // The section carries the cut name, because the logger looks itself up by the 63 characters it
  // kept, not by the 100 it was given.
  Prepare(m_base.Path(), strModule.substr(0, 63));
  CScopedEnv env("KXROOT", m_base.Path().c_str());
  CDebugLog log(strModule.c_str(), strFile.c_str());
  log.WriteLog("cut names");
  std::string strPath = m_base / ("log/" + strModule.substr(0, 63) + "/" + strFile.substr(0, 63));
  EXPECT_NE(ReadFileText(strPath).find("cut names"), std::string::npos);
}

TEST_F(DebugLogBounds, NullNamesCountAsEmpty) {
  Prepare(m_base.Path(), "");
  CScopedEnv env("KXROOT", m_base.Path().c_str());
  CDebugLog log(nullptr, nullptr);
  log.WriteLog("no names");  // the path is the log folder itself: nothing can be written
  // The level is on, so the section with the empty name was found and the null module name did not
  // switch the logger off.
  EXPECT_EQ(log.IsLevelOn(3), 1);
}

}  // namespace
