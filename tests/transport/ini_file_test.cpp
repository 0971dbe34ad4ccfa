// CIniFile against small settings files on disk, one quirk per file.
#include "transport/ini_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/temp_root.h"

namespace {

// Each case plants a small settings file below a temporary root, looks keys up through CIniFile
// and compares the answer, mostly against a marker default that shows when nothing was found. A
// table drives the parsing rules twice: once through GetString, once to hold GetStrings to the
// same answers. The single tests after it change what surrounds the file: KXROOT, the path length,
// the default, or the file's contents between two lookups. KXROOT has to be set before the lookup
// under test, since it decides which file is opened.
const char kDefault[] = "DEFAULT";

// One lookup in section General. The name becomes part of the gtest name, so it has to be unique
// and made of letters, digits and underscores. The file text is a std::string because one case
// holds a zero byte.
struct IniCase {
  const char* pszName;
  std::string strFile;
  const char* pszKey;
  // kDefault here means the key must not be found. An empty string means it is found with an empty
  // value, so the two outcomes stay distinct.
  std::string strExpected;
};

// A key line whose line is exactly nLength characters long.
std::string LineOfLength(const std::string& strStart, size_t nLength) {
  // nLength counts neither the line feed nor a terminating zero, and must not be less than the
  // start's length or the unsigned subtraction wraps. For "IP=" and 1023 it adds 1020 letters,
  // which is the value the matching case expects.
  return strStart + std::string(nLength - strStart.size(), 'x');
}

// The long lines sit on both sides of a limit: 1023 characters are read whole, while a line of
// 1024 is dropped up to its line feed, so that its tail is never taken for a line of its own. The
// zero-byte case passes its length, 25, because building the string from the literal alone would
// stop at the zero.
const IniCase kCases[] = {
    {"header_with_comment_after_bracket", "[General] ; server\nIP=1.2.3.4\n", "IP", "1.2.3.4"},
    {"header_indented", " [General]\nIP=1.2.3.4\n", "IP", kDefault},
    {"header_other_case", "[general]\nIP=1.2.3.4\n", "IP", kDefault},
    {"header_longer_name", "[GeneralX]\nIP=1.2.3.4\n", "IP", kDefault},
    {"header_with_equal_is_key_line", "[General]=x\nIP=1.2.3.4\n", "IP", kDefault},
    {"section_missing", "[Other]\nIP=1.2.3.4\n", "IP", kDefault},
    {"key_above_header", "IP=9.9.9.9\n[General]\n", "IP", kDefault},
    {"key_above_and_below_header", "IP=9.9.9.9\n[General]\nIP=1.2.3.4\n", "IP", "1.2.3.4"},
    {"later_header_closes_section", "[General]\nPort=1\n[Other]\nIP=6.6.6.6\n", "IP", kDefault},
    {"section_reopened", "[General]\n[Other]\nIP=6.6.6.6\n[General]\nIP=1.2.3.4\n", "IP", "1.2.3.4"},
    {"blanks_around_equal_and_value", "[General]\nIP = 10.0.0.5  \n", "IP", "10.0.0.5"},
    {"empty_value", "[General]\nIP=\n", "IP", ""},
    {"blank_value", "[General]\nIP=   \r\n", "IP", ""},
    {"line_starting_with_equal", "[General]\n=5\n", "", kDefault},
    {"hash_comment", "[General]\n#IP=1.1.1.1\nIP=2.2.2.2\n", "IP", "2.2.2.2"},
    {"slash_comment", "[General]\n//IP=1.1.1.1\nIP=2.2.2.2\n", "IP", "2.2.2.2"},
    {"blank_then_hash_is_key_line", "[General]\n #IP=1.2.3.4\n", "IP", kDefault},
    {"blank_then_hash_key", "[General]\n #IP=1.2.3.4\n", "#IP", "1.2.3.4"},
    {"semicolon_is_no_comment", "[General]\n;IP=1.2.3.4\n", ";IP", "1.2.3.4"},
    {"text_after_value_belongs_to_it", "[General]\nIP=1.2.3.4 # note\n", "IP", "1.2.3.4 # note"},
    {"value_with_equal", "[General]\na=b=c\n", "a", "b=c"},
    {"tabs_kept", "[General]\nIP=\t1.2.3.4\t\n", "IP", "\t1.2.3.4\t"},
    {"crlf_line_ends", "[General]\r\n#x\r\nIP=1.2.3.4\r\n", "IP", "1.2.3.4"},
    {"last_line_without_feed", "[General]\nIP=1.2.3.4", "IP", "1.2.3.4"},
    {"empty_file", "", "IP", kDefault},
    {"first_match_wins", "[General]\nIP=1.1.1.1\nIP=2.2.2.2\n", "IP", "1.1.1.1"},
    {"key_case_sensitive", "[General]\nip=1.2.3.4\n", "IP", kDefault},
    {"blank_inside_key", "[General]\nI P=1.2.3.4\n", "IP", kDefault},
    {"byte_255_is_ordinary", "[General]\nA=\xff\n\xff\xff\nIP=\xff\xfe\n", "IP", "\xff\xfe"},
    {"zero_byte_in_line", std::string("[General]\nA=\0\nIP=1.2.3.4\n", 25), "IP", "1.2.3.4"},
    {"line_of_1023_read_whole", "[General]\n" + LineOfLength("IP=", 1023) + "\n", "IP", std::string(1020, 'x')},
    {"line_of_1024_skipped", "[General]\n" + LineOfLength("IP=", 1024) + "\nIP=1.2.3.4\n", "IP", "1.2.3.4"},
    {"comment_of_1023_then_key", "[General]\n" + std::string(1023, '#') + "\nIP=6.6.6.6\n", "IP", "6.6.6.6"},
    {"key_in_tail_of_long_line_ignored", "[General]\n" + std::string(1024, 'x') + "IP=6.6.6.6\nIP=1.2.3.4\n", "IP",
     "1.2.3.4"},
    {"long_header_skipped", "[General]" + std::string(1100, ' ') + "\nIP=1.2.3.4\n", "IP", kDefault},
    {"long_last_line_skipped", "[General]\nIP=" + std::string(2000, 'x'), "IP", kDefault},
};

// gtest finds this overload by the argument's type and prints the case name in its messages.
// Without it, the raw bytes of the struct would be printed.
void PrintTo(const IniCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class IniFileCase : public testing::TestWithParam<IniCase> {
 protected:
  // gtest builds a new fixture object for each test, so no case shares this member with another.
  CTempRoot m_root;
};

TEST_P(IniFileCase, GivesTheExpectedValue) {
  const IniCase& c = GetParam();
  m_root.WriteCfg("t.ini", c.strFile);
  CIniFile ini("t.ini");
  // A file that exists must be read without a word on stdout, even where the key is not found.
  // This sets a plain default apart from the missing-file answer.
  testing::internal::CaptureStdout();
  std::string strValue = ini.GetString("General", c.pszKey, kDefault);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(strValue, c.strExpected);
}

// One scan for several keys gives each key what its own lookup gives, whatever the file holds.
TEST_P(IniFileCase, OneScanForSeveralKeysGivesWhatEachLookupGives) {
  const IniCase& c = GetParam();
  m_root.WriteCfg("t.ini", c.strFile);
  // The case's own key joins three fixed ones. Where it is "IP" or "a" the list names that key
  // twice, so GetStrings has to fill both entries and not stop at the first match.
  const char* const kKeys[] = {"Port", c.pszKey, "IP", "a"};
  // Two objects keep the single lookups from touching whatever state the combined scan leaves
  // behind.
  CIniFile single("t.ini");
  CIniFile several("t.ini");
  INI_KEY keys[4];
  for (size_t i = 0; i < 4; ++i) keys[i] = INI_KEY{kKeys[i], kDefault, {}, false};
  several.GetStrings("General", keys, 4);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(std::string(keys[i].szValue), single.GetString("General", kKeys[i], kDefault)) << "key " << kKeys[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Files, IniFileCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<IniCase>& info) { return std::string(info.param.pszName); });

class IniFileTest : public testing::Test {
 protected:
  CTempRoot m_root;
};

TEST_F(IniFileTest, MissingFileGivesDefaultAndSaysSoAtEveryLookup) {
  CIniFile ini("absent.ini");
  testing::internal::CaptureStdout();
  // Copied into a string at once, so the second lookup on the same object cannot change what is
  // compared below.
  std::string strFirst = ini.GetString("General", "IP", "127.0.0.1");
  std::string strSecond = ini.GetString("General", "Port", "8000");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "have   no   such   file \nhave   no   such   file \n");
  EXPECT_EQ(strFirst, "127.0.0.1");
  EXPECT_EQ(strSecond, "8000");
}

// Something at the file's place that opens but cannot be read counts as no file.
TEST_F(IniFileTest, FolderAtTheFilesPlaceIsAMissingFile) {
  ASSERT_TRUE(std::filesystem::create_directories(m_root.Path() / "cfg" / "t.ini"));
  CIniFile ini("t.ini");
  testing::internal::CaptureStdout();
  std::string strValue = ini.GetString("General", "IP", "127.0.0.1");
  // The message comes once per key and not once per call: one from GetString above and two from
  // these keys make the three lines expected.
  INI_KEY keys[2] = {{"Port", "8000", {}, false}, {"Timeout", "10", {}, false}};
  ini.GetStrings("General", keys, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "have   no   such   file \nhave   no   such   file \nhave   no   such   file \n");
  EXPECT_EQ(strValue, "127.0.0.1");
  EXPECT_EQ(std::string(keys[0].szValue), "8000");
  EXPECT_EQ(std::string(keys[1].szValue), "10");
}

// An empty root names no file, not one below the file system's root.
TEST_F(IniFileTest, UnsetOrEmptyRootGivesDefault) {
  // The file does exist below the test's root, so a default can only come from the root being
  // unset or empty.
  m_root.WriteCfg("t.ini", "[General]\nIP=1.2.3.4\n");
  // Both states are tried because getenv tells them apart: null for an unset variable, an empty
  // string for an empty one.
  for (bool bEmpty : {false, true}) {
    if (bEmpty) {
      setenv("KXROOT", "", 1);
    } else {
      unsetenv("KXROOT");
    }
    CIniFile ini("t.ini");
    testing::internal::CaptureStdout();
    std::string strValue = ini.GetString("General", "IP", "127.0.0.1");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "have   no   such   file \n") << bEmpty;
    EXPECT_EQ(strValue, "127.0.0.1") << bEmpty;
  }
}

TEST_F(IniFileTest, FileIsReadAnewAtEveryLookup) {
  m_root.WriteCfg("t.ini", "[General]\nIP=1.1.1.1\n");
  CIniFile ini("t.ini");
  EXPECT_STREQ(ini.GetString("General", "IP", kDefault), "1.1.1.1");
  m_root.WriteCfg("t.ini", "[General]\nIP=2.2.2.2\n");
  EXPECT_STREQ(ini.GetString("General", "IP", kDefault), "2.2.2.2");
}

// A root below the test's own that makes $KXROOT/cfg/FaultRecordSet.ini nPathLength long.
std::filesystem::path RootForPathLength(const std::filesystem::path& base, size_t nPathLength) {
  const size_t nTail = std::string("/cfg/FaultRecordSet.ini").size();
  // The 1 is the separator that the path operator puts after base. With a base of 20 characters
  // and a target of 256, the tail takes 23, so the folder name gets 256 - 23 - 20 - 1 = 212
  // letters. The base has to be short enough for the difference to stay positive.
  return base / std::string(nPathLength - nTail - base.string().size() - 1, 'e');
}

// A path of 256 characters must not be cut to 255, which here names a planted file.
TEST_F(IniFileTest, PathTooLongForItsBufferReadsNoFile) {
  std::filesystem::path root = RootForPathLength(m_root.Path(), 256);
  // An ofstream creates a file but no folders, so cfg has to exist before the files are planted.
  std::filesystem::create_directories(root / "cfg");
  std::string strFull = (root / "cfg" / "FaultRecordSet.ini").string();
  ASSERT_EQ(strFull.size(), 256u);
  std::ofstream(strFull.substr(0, 255)) << "[General]\nIP=6.6.6.6\n";
  std::ofstream(strFull) << "[General]\nIP=1.2.3.4\n";
  setenv("KXROOT", root.c_str(), 1);

  CIniFile ini("FaultRecordSet.ini");
  testing::internal::CaptureStdout();
  std::string strValue = ini.GetString("General", "IP", kDefault);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "have   no   such   file \n");
  EXPECT_EQ(strValue, kDefault);
}

TEST_F(IniFileTest, PathOf255CharactersIsRead) {
  // The longest path that must still work: 255 characters and the terminating zero make 256 bytes.
  std::filesystem::path root = RootForPathLength(m_root.Path(), 255);
  std::filesystem::create_directories(root / "cfg");
  std::ofstream(root / "cfg" / "FaultRecordSet.ini") << "[General]\nIP=1.2.3.4\n";
  setenv("KXROOT", root.c_str(), 1);
  CIniFile ini("FaultRecordSet.ini");
  EXPECT_STREQ(ini.GetString("General", "IP", kDefault), "1.2.3.4");
}

TEST_F(IniFileTest, RootEndingInSeparatorStillFindsTheFile) {
  m_root.WriteCfg("t.ini", "[General]\nIP=1.2.3.4\n");
  // A join that adds its own separator then gives a double slash, which POSIX resolves like a
  // single one.
  setenv("KXROOT", (m_root.Path().string() + "/").c_str(), 1);
  CIniFile ini("t.ini");
  EXPECT_STREQ(ini.GetString("General", "IP", kDefault), "1.2.3.4");
}

TEST_F(IniFileTest, DefaultTooLongIsCutWithinTheValue) {
  const std::string strDefault(3000, 'd');
  CIniFile ini("absent.ini");
  // Capturing here only keeps the missing-file message out of the test output; the text is
  // dropped.
  testing::internal::CaptureStdout();
  const char* pszValue = ini.GetString("General", "IP", strDefault.c_str());
  testing::internal::GetCapturedStdout();
  // 1023 characters are kept of the 3000, the same length as the longest line that is read.
  EXPECT_EQ(std::string(pszValue), strDefault.substr(0, 1023));
}

TEST_F(IniFileTest, PreviousValueServesAsDefault) {
  m_root.WriteCfg("t.ini", "[General]\nIP=1.2.3.4\n");
  CIniFile ini("t.ini");
  const char* pszIP = ini.GetString("General", "IP", kDefault);
  // Address is absent, so the default must come back whole, although it is the pointer the
  // previous lookup returned. A lookup that cleared or overwrote that storage before copying the
  // default would lose the text.
  EXPECT_STREQ(ini.GetString("General", "Address", pszIP), "1.2.3.4");
}

TEST_F(IniFileTest, SectionNameTooLongForTheHeaderBufferOpensNothing) {
  // The full header would need 1022 letters and two brackets, 1024 characters. The planted line
  // has no closing bracket and is 1023 long, short enough to be read, so only a header cut to the
  // same 1023 characters could match it.
  const std::string strSection(1022, 's');
  // Cut to fit, the header would be "[" and 1022 letters, which this line begins with.
  m_root.WriteCfg("t.ini", "[" + strSection + "\nIP=6.6.6.6\n");
  CIniFile ini("t.ini");
  EXPECT_STREQ(ini.GetString(strSection.c_str(), "IP", kDefault), kDefault);
}

TEST_F(IniFileTest, GetUInt64ReadsDecimalHexAndOctal) {
  // The prefix picks the base: 0x1F is 16 + 15 = 31, and 017 is 8 + 7 = 15. Junk stops at the
  // first character that is no digit and keeps 12.
  m_root.WriteCfg("t.ini", "[General]\nDec=42\nHex=0x1F\nOct=017\nJunk=12ab\n");
  CIniFile ini("t.ini");
  EXPECT_EQ(ini.GetUInt64("General", "Dec", "0"), 42u);
  EXPECT_EQ(ini.GetUInt64("General", "Hex", "0"), 31u);
  EXPECT_EQ(ini.GetUInt64("General", "Oct", "0"), 15u);
  EXPECT_EQ(ini.GetUInt64("General", "Junk", "0"), 12u);
  // The default is text too and goes through the same conversion, so "0x10" gives 16.
  EXPECT_EQ(ini.GetUInt64("General", "Absent", "0x10"), 16u);
}

// An empty input gives null, while one made of blanks alone gives an empty string, so callers have
// to handle both. A tab ends the trimming: the outer blanks of " \tx\t " go, its tabs stay.
TEST(TrimBlanks, CutsBlanksAndCarriageReturnsOnly) {
  const struct {
    const char* pszIn;
    const char* pszOut;  // null: TrimBlanks answers null
  } kPairs[] = {
      {"", nullptr},      {"   ", ""},    {"\r\r", ""},         {" \r a b \r ", "a b"},
      {"\ta\t", "\ta\t"}, {"abc", "abc"}, {" \tx\t ", "\tx\t"},
  };
  for (const auto& pair : kPairs) {
    // TrimBlanks gets a writable copy, as a string literal must not be modified. Inputs may have
    // at most 31 characters.
    char szText[32];
    strcpy(szText, pair.pszIn);
    const char* pszOut = CIniFile::TrimBlanks(szText);
    if (pair.pszOut == nullptr) {
      EXPECT_EQ(pszOut, nullptr) << "input \"" << pair.pszIn << "\"";
    } else {
      ASSERT_NE(pszOut, nullptr) << "input \"" << pair.pszIn << "\"";
      EXPECT_STREQ(pszOut, pair.pszOut) << "input \"" << pair.pszIn << "\"";
    }
  }
}

}  // namespace
