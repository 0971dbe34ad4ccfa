// MultiByteToWideChar and WideCharToMultiByte for UTF-8 and the ANSI code page.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_api.h"

namespace {

// Environment variables for the ANSI code page, restored when the test ends.
class PlatformCodePage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* pszName : kNames) {
      const char* pszValue = std::getenv(pszName);
      // The flag tells a variable that was not set from one set to an empty text, so that TearDown
      // can unset the first and restore the second.
      m_saved.push_back(pszValue ? std::make_pair(true, std::string(pszValue)) : std::make_pair(false, std::string()));
      unsetenv(pszName);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < m_saved.size(); ++i) {
      // m_saved was filled in the order of kNames, so the same index names the variable and its
      // old value.
      if (m_saved[i].first) setenv(kNames[i], m_saved[i].second.c_str(), 1);
      else unsetenv(kNames[i]);
    }
  }

  static constexpr const char* kNames[] = {"FR_ANSI_CODEPAGE", "LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::pair<bool, std::string>> m_saved;
};

// The first call passes no buffer and only asks for the size. Length -1 makes the terminator part
// of the count, so "ab" gives 3 units and the last one is dropped before returning. A failure
// becomes a text that no expected value equals.
std::u16string ToWide(UINT nCodePage, const std::string& strText) {
  int nUnits = MultiByteToWideChar(nCodePage, 0, strText.c_str(), -1, nullptr, 0);
  if (nUnits <= 0) return u"<error>";
  std::u16string strWide(static_cast<size_t>(nUnits), u'\0');
  if (MultiByteToWideChar(nCodePage, 0, strText.c_str(), -1, &strWide[0], nUnits) != nUnits) return u"<error>";
  strWide.pop_back();
  return strWide;
}

std::string ToNarrow(UINT nCodePage, const std::u16string& strWide, BOOL* pUsedDefault = nullptr) {
  // The size query and the conversion must agree on the byte count; both also report through
  // pUsedDefault, which is left out for UTF-8.
  int nBytes = WideCharToMultiByte(nCodePage, 0, strWide.c_str(), -1, nullptr, 0, nullptr, pUsedDefault);
  if (nBytes <= 0) return "<error>";
  std::string strText(static_cast<size_t>(nBytes), '\0');
  if (WideCharToMultiByte(nCodePage, 0, strWide.c_str(), -1, &strText[0], nBytes, nullptr, pUsedDefault) != nBytes) {
    return "<error>";
  }
  strText.pop_back();
  return strText;
}

TEST_F(PlatformCodePage, Utf8DecodesToUtf16WithSurrogatesAndTerminator) {
  // One unit each for the first two characters, two for the surrogate pair of the third, and one
  // for the terminator: 1 + 1 + 2 + 1 = 5.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80", -1, nullptr, 0), 5);
  EXPECT_EQ(ToWide(CP_UTF8, "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80"), u"\u00e9\u4e2d\U0001F600");
  // The byte 0xff cannot occur in UTF-8 and becomes U+FFFD. The literal is split because a
  // hexadecimal escape would otherwise take the following b as another digit.
  EXPECT_EQ(ToWide(CP_UTF8,
                   "a\xff"
                   "b"),
            u"a\ufffdb");
  EXPECT_EQ(ToNarrow(CP_UTF8, u"\u00e9\u4e2d\U0001F600"), "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
}

TEST_F(PlatformCodePage, TooSmallBufferAnswersZeroWithErrorCode122) {
  char16_t szWide[2];
  // With its terminator "abc" needs 4 units and the buffer has 2; error 122 is Windows'
  // ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, szWide, 2), 0);
  EXPECT_EQ(GetLastError(), 122u);
  char szNarrow[2];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"abc", -1, szNarrow, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), 122u);
}

TEST_F(PlatformCodePage, ExplicitLengthConvertsExactlyThoseUnits) {
  char16_t szWide[4] = {};
  // An explicit length adds no terminator, so the answer is 3, not 4; the zeroed buffer supplies
  // the end of the text compared below.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcdef", 3, szWide, 4), 3);
  EXPECT_EQ(std::u16string(szWide), u"abc");
}

struct BAD_CALL_CASE {
  const char* pszName;
  int (*pfnCall)();
};
// GoogleTest finds this overload by argument type and shows the case's name in place of its raw
// bytes.
void PrintTo(const BAD_CALL_CASE& c, std::ostream* pOut) { *pOut << c.pszName; }

const BAD_CALL_CASE kBadCalls[] = {
    {"unknown_code_page", [] { return MultiByteToWideChar(1200, 0, "a", -1, nullptr, 0); }},
    {"null_text", [] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, nullptr, 0); }},
    {"zero_length", [] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, nullptr, 0); }},
    {"default_character_with_utf8", [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", -1, nullptr, 0, "?", nullptr); }},
    {"null_wide_text", [] { return WideCharToMultiByte(CP_ACP, 0, nullptr, -1, nullptr, 0, nullptr, nullptr); }},
};

class PlatformCodePageBadCall : public ::testing::TestWithParam<BAD_CALL_CASE> {};

// Error 87 is Windows' ERROR_INVALID_PARAMETER. It is read directly after the call, before another
// call can replace it.
TEST_P(PlatformCodePageBadCall, AnswersZeroWithErrorCode87) {
  EXPECT_EQ(GetParam().pfnCall(), 0);
  EXPECT_EQ(GetLastError(), 87u);
}

INSTANTIATE_TEST_SUITE_P(Calls, PlatformCodePageBadCall, ::testing::ValuesIn(kBadCalls),
                         [](const auto& info) { return std::string(info.param.pszName); });

struct ANSI_CASE {
  const char* pszName;
  const char* pszVariable;  // the variable that names the code page
  const char* pszValue;
  std::u16string strWide;
  std::string strAnsi;
  BOOL bUsedDefault;
};
void PrintTo(const ANSI_CASE& c, std::ostream* pOut) { *pOut << c.pszName; }

const ANSI_CASE kAnsiCases[] = {
    {"setting_cp1252", "FR_ANSI_CODEPAGE", "CP1252", u"U\u00e9\u20ac\u4e2d", "U\xe9\x80?", TRUE},
    {"setting_by_number", "FR_ANSI_CODEPAGE", "936", u"\u4e2d\u00e9", "\xd6\xd0\xa8\xa6", FALSE},
    {"setting_unknown_to_iconv_falls_back_to_ascii", "FR_ANSI_CODEPAGE", "NO-SUCH-SET", u"a\u00e9", "a?", TRUE},
    {"locale_utf8_from_lc_all", "LC_ALL", "C.UTF-8", u"\u4e2d", "\xe4\xb8\xad", FALSE},
    {"locale_not_installed_takes_the_code_set_of_its_name", "LANG", "zh_CN.GBK", u"\u4e2d", "\xd6\xd0", FALSE},
    {"no_locale_is_ascii", "LANG", "C", u"ab\u00e9\U0001F600", "ab??", TRUE},
};

// The inherited SetUp clears all four variables first, so the one a case sets is the only one that
// names a code page.
class PlatformCodePageAnsi : public PlatformCodePage, public ::testing::WithParamInterface<ANSI_CASE> {};

TEST_P(PlatformCodePageAnsi, ConvertsBothWaysAndMarksTheDefaultCharacter) {
  const ANSI_CASE& c = GetParam();
  // Copied into a string, because a later setlocale call may overwrite the text returned here.
  std::string strLocaleBefore = std::setlocale(LC_ALL, nullptr);
  setenv(c.pszVariable, c.pszValue, 1);

  // Neither TRUE nor FALSE, so a conversion that never writes the flag fails the comparison below.
  BOOL bUsedDefault = -1;
  EXPECT_EQ(ToNarrow(CP_ACP, c.strWide, &bUsedDefault), c.strAnsi);
  EXPECT_EQ(bUsedDefault, c.bUsedDefault);
  // A replaced character cannot be recovered from its '?', so only lossless cases are converted
  // back.
  if (!c.bUsedDefault) {
    EXPECT_EQ(ToWide(CP_ACP, c.strAnsi), c.strWide);
  }
  // The locale belongs to the whole process, so looking up a code page must leave it as it was.
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), strLocaleBefore);
}

INSTANTIATE_TEST_SUITE_P(CodePages, PlatformCodePageAnsi, ::testing::ValuesIn(kAnsiCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(PlatformCodePage, CustomDefaultCharacterReplacesWhatTheCodePageLacks) {
  setenv("FR_ANSI_CODEPAGE", "CP1252", 1);
  char szNarrow[8] = {};
  BOOL bUsedDefault = FALSE;
  // The letter, the replacement and the terminator make 3 bytes.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u4e2d", -1, szNarrow, 8, "*", &bUsedDefault), 3);
  EXPECT_STREQ(szNarrow, "a*");
  EXPECT_TRUE(bUsedDefault);
}

}  // namespace
