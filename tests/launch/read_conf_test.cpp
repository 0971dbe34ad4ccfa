// CReadConf against small INI files: the profile rules, defaults, bounds of the target and integers.
#include "platform/read_conf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "tests/launch/launch_support.h"

namespace {

// Gives each test one settings file in a folder of its own. Every Ini call writes the same path,
// so the contents change between reads while m_readconf stays the same object; a reader that kept
// earlier contents would fail the case tables.
class ReadConfTest : public ::testing::Test {
 protected:
  // Writes the settings file and answers its path.
  std::string Ini(const std::string& strText) {
    WriteFileText(m_strFile, strText);
    return m_strFile;
  }
  CTempFolder m_dir{"frlaunch."};
  std::string m_strFile = (m_dir.Path() / "set.ini").string();
  CReadConf m_readconf;
};

struct StringCase {
  const char* pszName;
  const char* pszIni;
  const char* pszExpected;  // "<default>" stands for the default text
};

// Each text is a whole file, read for section General and key Key. Near misses expect the default,
// such as a byte-order mark before Key, which then counts as part of the name, while a key with
// nothing after its = expects the empty text.
const StringCase kStringCases[] = {
    {"plain", "[General]\nKey=ui.dll\n", "ui.dll"},
    {"names without regard to case", "[gEnErAl]\nkEY=ui.dll\n", "ui.dll"},
    {"blanks and tabs around names and value", "  [ General ]  \n \tKey\t =  ui.dll \t\n", "ui.dll"},
    {"carriage returns", "[General]\r\nKey=ui.dll\r\n", "ui.dll"},
    {"last line without line feed", "[General]\nKey=ui.dll", "ui.dll"},
    {"byte-order mark", "\xEF\xBB\xBF[General]\nKey=ui.dll\n", "ui.dll"},
    {"empty value is not the default", "[General]\nKey=\n", ""},
    {"blank value is empty", "[General]\nKey=   \n", ""},
    {"double quotes dropped", "[General]\nKey=\" a b \"\n", " a b "},
    {"single quotes dropped", "[General]\nKey='x'\n", "x"},
    {"unmatched quote kept", "[General]\nKey=\"abc\n", "\"abc"},
    {"value holding =", "[General]\nKey=a=b\n", "a=b"},
    {"text after a value stays", "[General]\nKey=a ;b\n", "a ;b"},
    {"comment line skipped", "[General]\n;Key=x\nKey=y\n", "y"},
    {"line without = skipped", "[General]\nKey\nKey=y\n", "y"},
    {"first key wins", "[General]\nKey=a\nKey=b\n", "a"},
    {"sections of one name count as one", "[General]\nA=1\n[Other]\nKey=x\n[general]\nKey=b\n", "b"},
    {"key above any header ignored", "Key=x\n[General]\nA=1\n", "<default>"},
    {"key of another section ignored", "[Other]\nKey=x\n[General]\nA=1\n", "<default>"},
    {"a later header closes the section", "[General]\n[Other]\nKey=x\n", "<default>"},
    {"header without ] opens nothing", "[Other]\n[General\nKey=x\n", "<default>"},
    {"section name is not a prefix", "[General2]\nKey=x\n", "<default>"},
    {"key name is not a prefix", "[General]\nKeys=x\n", "<default>"},
    {"empty file", "", "<default>"},
    {"byte-order mark only in front of the file", "[General]\n\xEF\xBB\xBFKey=x\n", "<default>"},
    {"indented comment line skipped", "[General]\n \t;Key=x\nKey=y\n", "y"},
    {"commented header opens nothing", "[Other]\n;[General]\nKey=x\n", "<default>"},
    {"tab-only value is empty", "[General]\nKey=\t\n", ""},
    {"quotes inside the blanks dropped", "[General]\nKey= 'x' \n", "x"},
    {"empty quotes give the empty text", "[General]\nKey=\"\"\n", ""},
    {"lone quote kept", "[General]\nKey=\"\n", "\""},
    {"mixed quotes kept", "[General]\nKey='x\"\n", "'x\""},
};

TEST_F(ReadConfTest, StringCases) {
  for (const StringCase& test : kStringCases) {
    SCOPED_TRACE(test.pszName);
    char value[32];
    // The fill shows that ReadString wrote the target: an expected empty text cannot come from
    // bytes that happened to be zero.
    memset(value, 'X', sizeof(value));
    m_readconf.ReadString("General", "Key", value, Ini(test.pszIni).c_str(), "dflt");
    // The mark keeps a missing key apart from an empty value, whose expected text is "".
    std::string strExpected = strcmp(test.pszExpected, "<default>") == 0 ? "dflt" : test.pszExpected;
    EXPECT_EQ(strExpected, value);
  }
}

TEST_F(ReadConfTest, MissingFileOrNamesGiveTheDefault) {
  char value[16];
  m_readconf.ReadString("General", "Key", value, (m_dir.Path() / "absent.ini").c_str(), "dflt");
  EXPECT_STREQ("dflt", value);
  m_readconf.ReadString("General", "Key", value, m_dir.Path().c_str(), "folder");
  EXPECT_STREQ("folder", value);
  m_readconf.ReadString("General", "Key", value, "", "empty path");
  EXPECT_STREQ("empty path", value);
  // Writes the file that the next two calls read through m_strFile, so it must come before them.
  m_readconf.ReadString("General", "Key", value, Ini("[General]\nKey=v\n").c_str(), nullptr);
  EXPECT_STREQ("v", value);
  // A null default counts as empty text, and value must lose the v left by the call before.
  m_readconf.ReadString("General", "Absent", value, m_strFile.c_str(), nullptr);
  EXPECT_STREQ("", value);
  m_readconf.ReadString(nullptr, "Key", value, m_strFile.c_str(), "no section");
  EXPECT_STREQ("no section", value);
  m_readconf.ReadString("General", nullptr, value, nullptr, "no key");
  EXPECT_STREQ("no key", value);
}

// The target sits between guard bytes: nothing beyond its N bytes may change.
struct Guarded {
  // Char arrays need no padding between them, so the guards touch value directly and even one byte
  // too many shows.
  char before[8];
  char value[8];
  char after[8];
};

TEST_F(ReadConfTest, LongValuesAreCutToTheTarget) {
  const struct {
    const char* pszStored;
    const char* pszExpected;
    // The length of the stored value before the cut, not the count copied: 01234567 fills the 8
    // bytes with seven characters and the terminating zero, yet the answer is 8. An answer of 8 or
    // more thus means a cut.
    size_t nAnswer;
  } cases[] = {
      {"0123456", "0123456", 7},
      {"01234567", "0123456", 8},
      {"0123456789abcdef0123456789", "0123456", 26},
      {"", "", 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.pszStored);
    Guarded guarded;
    memset(&guarded, 'G', sizeof(guarded));
    size_t nAnswer = m_readconf.ReadString("General", "Key", guarded.value,
                                           Ini(std::string("[General]\nKey=") + test.pszStored + "\n").c_str(), "");
    EXPECT_STREQ(test.pszExpected, guarded.value);
    EXPECT_EQ(test.nAnswer, nAnswer);
    EXPECT_EQ(std::string(8, 'G'), std::string(guarded.before, 8));
    EXPECT_EQ(std::string(8, 'G'), std::string(guarded.after, 8));
  }
}

TEST_F(ReadConfTest, LongDefaultIsCutToo) {
  Guarded guarded;
  memset(&guarded, 'G', sizeof(guarded));
  // The empty path forces the default, whose 11 characters are cut to 7 like a stored value.
  m_readconf.ReadString("General", "Key", guarded.value, "", "192,192,192");
  EXPECT_STREQ("192,192", guarded.value);
  EXPECT_EQ(std::string(8, 'G'), std::string(guarded.after, 8));
}

TEST_F(ReadConfTest, VeryLongLineIsReadWhole) {
  std::string strLong(100000, 'v');
  char value[24];
  // A reader with a line buffer smaller than the line would answer less than 100000; the target
  // still takes only 23 characters and the terminating zero.
  size_t nAnswer = m_readconf.ReadString("General", "Key", value, Ini("[General]\nKey=" + strLong + "\n").c_str(), "");
  EXPECT_EQ(strLong.size(), nAnswer);
  EXPECT_EQ(std::string(23, 'v'), value);
}

struct LongCase {
  const char* pszValue;  // null: key absent
  const char* pszDefault;
  long nExpected;
};

// The default stands in only for an absent or empty value, so abc gives 0 and not 9. Numbers
// beyond 32 bits stop at the bounds: 4294967297 is 2^32 + 1 and would give 1 if cut to its low 32
// bits. A blank kept by quotes ends a stored number at once, so " 12" gives 0, though blanks in
// front of the default 4 are skipped.
const LongCase kLongCases[] = {
    {"42", "0", 42},
    {"-7", "0", -7},
    {"+5", "0", 5},
    {"  12  ", "0", 12},
    {"12abc", "0", 12},
    {"abc", "9", 0},
    {"0x10", "0", 0},
    {"007", "0", 7},
    {"2147483647", "0", INT32_MAX},
    {"99999999999", "0", INT32_MAX},
    {"-2147483648", "0", INT32_MIN},
    {"-99999999999", "0", INT32_MIN},
    {"'12'", "0", 12},
    {"\" 12\"", "0", 0},
    {"4294967297", "0", INT32_MAX},
    {"", "3", 3},
    {"\"\"", "3", 3},
    {nullptr, " \t4", 4},
    {nullptr, "3", 3},
    {nullptr, "-1", -1},
    {nullptr, "x", 0},
    {nullptr, nullptr, 0},
};

TEST_F(ReadConfTest, LongCases) {
  for (const LongCase& test : kLongCases) {
    std::string strIni = "[ChartColor]\n";
    // Stored in lower case but asked for as ChartNum, so a number is found only if names match
    // without regard to case. A null value leaves the section without the key; an empty one writes
    // the key with nothing after the =.
    if (test.pszValue) strIni += std::string("chartnum=") + test.pszValue + "\n";
    SCOPED_TRACE(strIni);
    EXPECT_EQ(test.nExpected, m_readconf.ReadLong("ChartColor", "ChartNum", Ini(strIni).c_str(), test.pszDefault));
  }
}

TEST_F(ReadConfTest, LongFromMissingFileIsTheDefault) {
  EXPECT_EQ(1, m_readconf.ReadLong("General", "GridLineVisible", (m_dir.Path() / "absent.ini").c_str(), "1"));
}

}  // namespace
