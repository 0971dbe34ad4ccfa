// The writers of CDebugLog: level filter per writer, start banner, line layouts, cuts.
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "debuglog/debug_log.h"
#include "tests/debuglog/log_fixture.h"

namespace {

// Runs the writers of CDebugLog through tables and matches the resulting log file against regular
// expressions. kWriters gives the level and line layout of each listed writer and kLevels the
// levels that a DebugLevel lets through; the first test checks their combinations. An object's
// first message carries the start banner, so most tests cut it off with BodyAfterBanner before
// they match. Where a row needs the file to itself, the old file is removed and a new object made.
// The last test shares one object among several threads.
typedef void (CDebugLog::*PRINTF_WRITER)(const char*, ...);

// nLevel is also the index into abWritten of LEVEL_ROW, so it has to stay within 0 to 3.
struct WRITER_ROW {
  const char* pszName;
  PRINTF_WRITER pfnWriter;
  int nLevel;
  bool bTimeStamp;
};

// The time-stamped writer of level 3 is named plain WriteLog, while its Reload form carries the L3
// ending.
const WRITER_ROW kWriters[] = {
    {"PrintL0", &CDebugLog::PrintL0, 0, false},
    {"PrintL1", &CDebugLog::PrintL1, 1, false},
    {"PrintL2", &CDebugLog::PrintL2, 2, false},
    {"PrintL3", &CDebugLog::PrintL3, 3, false},
    {"PrintReloadL0", &CDebugLog::PrintReloadL0, 0, false},
    {"PrintReloadL1", &CDebugLog::PrintReloadL1, 1, false},
    {"PrintReloadL2", &CDebugLog::PrintReloadL2, 2, false},
    {"PrintReloadL3", &CDebugLog::PrintReloadL3, 3, false},
    {"WriteLogL0", &CDebugLog::WriteLogL0, 0, true},
    {"WriteLogL1", &CDebugLog::WriteLogL1, 1, true},
    {"WriteLogL2", &CDebugLog::WriteLogL2, 2, true},
    {"WriteLog", &CDebugLog::WriteLog, 3, true},
    {"WriteLogReloadL0", &CDebugLog::WriteLogReloadL0, 0, true},
    {"WriteLogReloadL1", &CDebugLog::WriteLogReloadL1, 1, true},
    {"WriteLogReloadL2", &CDebugLog::WriteLogReloadL2, 2, true},
    {"WriteLogReloadL3", &CDebugLog::WriteLogReloadL3, 3, true},
};

// Matches a time such as [12:34:56:0789] and the separator behind it; the last group has four
// digits, not three.
const char kTimePrefix[] = R"(\[\d\d:\d\d:\d\d:\d{4}\] : )";

// The levels each DebugLevel lets through.
struct LEVEL_ROW {
  int nDebugLevel;
  bool abWritten[4];
};

// DebugLevel 0 to 3 let through their own level and those below it. 5 and 7 pass all four, but 6
// passes level 2 alone, so the filter is not a plain comparison.
const LEVEL_ROW kLevels[] = {
    {0, {true, false, false, false}}, {1, {true, true, false, false}}, {2, {true, true, true, false}},
    {3, {true, true, true, true}},    {5, {true, true, true, true}},   {6, {false, false, true, false}},
    {7, {true, true, true, true}},
};

class DebugLogWriters : public LogRootTest {};

TEST_F(DebugLogWriters, EachWriterKeepsItsLevelAndLineLayout) {
  for (const LEVEL_ROW& row : kLevels) {
    Configure("DebugFlag=1\nDebugLevel=" + std::to_string(row.nDebugLevel) + "\n");
    // With the old file gone, a line found below was written under this DebugLevel and not under
    // the one before.
    std::remove(LogPath().c_str());
    {
      CDebugLog log(kModule, kFile);
      for (const WRITER_ROW& writer : kWriters) (log.*writer.pfnWriter)("%s says %d", writer.pszName, 42);
    }
    std::string strBody = BodyAfterBanner(LogText());
    for (const WRITER_ROW& writer : kWriters) {
      std::string strLine = std::string(writer.pszName) + " says 42";
      // The anchor at the start of the text or after a line feed makes the layout part of the
      // match. A plain writer's line that began with a time would not be found, nor would a
      // stamped one without it.
      std::regex reLine("(^|\n)" + std::string(writer.bTimeStamp ? kTimePrefix : "") + strLine + "\n");
      EXPECT_EQ(std::regex_search(strBody, reLine), row.abWritten[writer.nLevel])
          << writer.pszName << " at DebugLevel " << row.nDebugLevel << "\n"
          << strBody;
    }
  }
}

TEST_F(DebugLogWriters, FirstMessageOfEachObjectCarriesTheBanner) {
  struct {
    const char* pszCase;
    // The kind of the first message decides the banner: a time-stamped one adds the Date line, a
    // plain one leaves it out even when a stamped message follows.
    PRINTF_WRITER pfnFirst;
    const char* pszExpected;  // regular expression of the whole file after two messages
  } const kCases[] = {
      {"time-stamped", &CDebugLog::WriteLog,
       "\n\n\n------- New log system start -------\nDate: \\d{4}-\\d\\d-\\d\\d\n"
       "\\[[^\\]]+\\] : one\n\\[[^\\]]+\\] : two\n"},
      {"plain", &CDebugLog::PrintL3, "\n\n\n------- New log system start -------\none\n\\[[^\\]]+\\] : two\n"},
  };
  Configure("DebugFlag=1\nDebugLevel=3\n");
  for (const auto& test : kCases) {
    std::remove(LogPath().c_str());
    CDebugLog log(kModule, kFile);
    (log.*test.pfnFirst)("one");
    log.WriteLog("two");
    EXPECT_TRUE(std::regex_match(LogText(), std::regex(test.pszExpected))) << test.pszCase << "\n" << LogText();
  }
  // A second object on the same file writes a banner of its own. The four line feeds expected
  // after "two" are the end of that line and the three that open the banner.
  CDebugLog second(kModule, kFile);
  second.WriteLog("three");
  EXPECT_TRUE(std::regex_search(LogText(), std::regex("two\n\n\n\n------- New log system start -------\nDate: ")));
}

TEST_F(DebugLogWriters, FormattedTextIsCutAt4339Characters) {
  Configure("DebugFlag=1\nDebugLevel=3\n");
  std::string strLong(5000, 'x');
  CDebugLog log(kModule, kFile);
  log.WriteLog("%s", strLong.c_str());
  log.PrintL0("%s", strLong.c_str());
  std::vector<std::string> lines = SplitLines(BodyAfterBanner(LogText()));
  ASSERT_EQ(lines.size(), 2u);
  // The cut counts the formatted text alone: the time prefix comes on top of the 4339 characters,
  // and each line still ends in its line feed.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string(kTimePrefix) + "x{4339}")));
  EXPECT_EQ(lines[1], std::string(4339, 'x'));
}

TEST_F(DebugLogWriters, ReloadL0RefusesALongFormatWithoutEvenTheBanner) {
  Configure("DebugFlag=1\nDebugLevel=3\n");
  std::string strFormat(5000, 'f');
  CDebugLog log(kModule, kFile);
  // The format is 5000 letters without a conversion, so the 0 behind it is ignored by the
  // formatting. Here the length of the format itself makes the writer refuse, where a long
  // argument would only be cut.
  log.WriteLogReloadL0(strFormat.c_str(), 0);
  EXPECT_FALSE(FileExists(LogPath()));
  log.WriteLogReloadL1(strFormat.c_str(), 0);  // the other writers take any format length
  EXPECT_TRUE(std::regex_match(BodyAfterBanner(LogText()), std::regex(std::string(kTimePrefix) + "f{4339}\n")));
}

TEST_F(DebugLogWriters, WriteTextLinesFollowTheTimeAndSectionFlags) {
  struct {
    // With bTime 0 the section line is expected whatever bSection says; with bTime 1 it needs
    // bSection 1. A null text drops the message line but not the section line.
    int bSection;
    int bTime;
    const char* pszText;
    const char* pszExpected;  // regular expression of the body; T is one time text
  } const kCases[] = {
      {0, 1, "hello", "\\[(T)\\] : hello\n"},
      {1, 1, "hello", "\\[(T)\\] :     <<<< New Section >>>>\n\\[\\1\\] : hello\n"},
      {1, 1, nullptr, "\\[(T)\\] :     <<<< New Section >>>>\n"},
      {0, 1, nullptr, ""},
      {0, 0, "hello", "    <<<< New Section >>>>\nhello\n"},
      {1, 0, "hello", "    <<<< New Section >>>>\nhello\n"},
      {1, 0, nullptr, "    <<<< New Section >>>>\n"},
  };
  Configure("DebugFlag=1\nDebugLevel=0\n");
  for (const auto& test : kCases) {
    std::remove(LogPath().c_str());
    CDebugLog log(kModule, kFile);
    log.WriteText(test.pszText, 0, test.bSection, test.bTime, 0);
    // Each capital T in the pattern is replaced, so an expected text must hold no other. The \1 in
    // the second row then demands the same time text on both lines. Only $ is special in the
    // replacement, so its backslashes come through unchanged.
    std::string strPattern = std::regex_replace(test.pszExpected, std::regex("T"), "\\d\\d:\\d\\d:\\d\\d:\\d{4}");
    std::string strText = LogText();
    // The row with a null text and no section expects an empty body, yet its banner with the Date
    // line must still be there.
    EXPECT_EQ(strText.find("Date: ") != std::string::npos, test.bTime != 0) << strText;
    EXPECT_TRUE(std::regex_match(BodyAfterBanner(strText), std::regex(strPattern)))
        << "section " << test.bSection << " time " << test.bTime << "\n"
        << strText;
  }
}

TEST_F(DebugLogWriters, WriteLocatedPutsTheSourceLocationFirst) {
  struct {
    const char* pszText;
    const char* pszFile;
    int nLine;
    int bTime;
    // An empty or null file name leaves just the line number in its brackets. With a time, the
    // location follows the closing bracket directly, and the " : " comes after the location.
    const char* pszExpected;
  } const kCases[] = {
      {"msg", "", 7, 0, "\\(7\\) : msg\n"},
      {"msg", nullptr, 7, 0, "\\(7\\) : msg\n"},
      {"msg", "a.cpp", 12, 0, "a\\.cpp\\(12\\) : msg\n"},
      {"msg", "a.cpp", 12, 1, "\\[\\d\\d:\\d\\d:\\d\\d:\\d{4}\\]a\\.cpp\\(12\\) : msg\n"},
      {"msg", "", -3, 1, "\\[\\d\\d:\\d\\d:\\d\\d:\\d{4}\\]\\(-3\\) : msg\n"},
      {nullptr, "a.cpp", 1, 1, ""},
  };
  Configure("DebugFlag=1\nDebugLevel=2\n");
  for (const auto& test : kCases) {
    std::remove(LogPath().c_str());
    CDebugLog log(kModule, kFile);
    log.WriteLocated(test.pszText, 2, test.pszFile, test.nLine, test.bTime, 0);
    // Level 3 lies above DebugLevel 2; if this line were written, the match of the whole body
    // below would fail.
    log.WriteLocated("not written", 3, "b.cpp", 1, test.bTime, 0);
    EXPECT_TRUE(std::regex_match(BodyAfterBanner(LogText()), std::regex(test.pszExpected)))
        << (test.pszFile ? test.pszFile : "(null)") << " " << test.nLine << "\n"
        << LogText();
  }
}

TEST_F(DebugLogWriters, IsLevelOnReadsTheConfigurationAgain) {
  struct {
    const char* pszKeys;
    int nLevel;
    int nExpected;
  } const kCases[] = {
      {"DebugFlag=1\nDebugLevel=2\n", 3, 0},
      {"DebugFlag=1\nDebugLevel=6\n", 2, 1},
      {"DebugFlag=1\nDebugLevel=6\n", 3, 0},
      {"DebugFlag=1\nDebugLevel=3\n", 3, 1},
      {"DebugFlag=1\n", 0, 1},
      {"DebugFlag=1\n", 1, 0},
      {"DebugFlag=0\nDebugLevel=3\n", 0, 0},
  };
  // One object lives through the whole table while the file changes under it, so an answer kept
  // from an earlier row would fail. The rows without DebugLevel expect it to count as 0, and
  // DebugFlag=0 switches off even level 0.
  CDebugLog log(kModule, kFile);
  for (const auto& test : kCases) {
    Configure(test.pszKeys);
    EXPECT_EQ(log.IsLevelOn(test.nLevel), test.nExpected) << test.pszKeys << "level " << test.nLevel;
  }
}

TEST_F(DebugLogWriters, ThreadsOfOneObjectWriteWholeLinesWhileOthersReRead) {
  Configure("DebugFlag=1\nDebugLevel=3\n");
  const int kThreads = 4, kMessages = 200;
  CDebugLog log(kModule, kFile);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kMessages; ++i) {
        if (t == 0) {
          log.WriteLogReloadL3("thread %d message %d %s", t, i, std::string(100, 'p').c_str());
        } else {
          log.WriteLog("thread %d message %d %s", t, i, std::string(100, 'p').c_str());
        }
      }
    });
  }
  // The file is read only after the last thread has ended, so missing lines cannot be blamed on a
  // writer still at work.
  for (std::thread& thread : threads) thread.join();
  std::vector<std::string> lines = SplitLines(BodyAfterBanner(LogText()));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kMessages));
  std::vector<int> counts(kThreads * kMessages, 0);
  // Matching the full line catches two messages mixed into one. The thread number is a single
  // digit, so kThreads must not pass 10.
  std::regex reLine(std::string(kTimePrefix) + "thread (\\d) message (\\d+) p{100}");
  for (const std::string& strLine : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(strLine, match, reLine)) << strLine;
    // Each message has a slot of its own: thread 2, message 5 counts in 2 * 200 + 5 = 405. A lost
    // or doubled message leaves a count other than 1.
    ++counts[std::stoi(match[1]) * kMessages + std::stoi(match[2])];
  }
  for (int nCount : counts) EXPECT_EQ(nCount, 1);
}

}  // namespace
