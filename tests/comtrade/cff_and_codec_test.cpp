// The sections of a .cff single file, and the code-page conversion used for channel names.
#include <gtest/gtest.h>

#include "tools/comtrade/cff_splitter.h"
#include "tools/comtrade/text_codec.h"

namespace {

TEST(CffSplitter, BinaryDataIsTakenByItsByteCountNotByLines) {
  // The data bytes hold a line that looks like a section line, and a stray text follows them.
  const std::string strData = "\n--- file type: HDR ---\n\x1a";
  const std::string strFile = "--- file type: CFG ---\r\ncfg line\r\n--- file type: INF ---\r\ninf\r\n"
                              "--- file type: HDR ---\r\nhdr\r\n--- file type: DAT BINARY: " +
                              std::to_string(strData.size()) + " ---\r\n" + strData + "trailing";
  CCffSections sections;
  std::string strError;
  ASSERT_TRUE(SplitCff(strFile, sections, strError)) << strError;
  EXPECT_EQ(sections.m_cfg, "cfg line\r\n");
  EXPECT_EQ(sections.m_inf, "inf\r\n");
  EXPECT_EQ(sections.m_hdr, "hdr\r\n");
  EXPECT_EQ(sections.m_dat, strData);
}

TEST(CffSplitter, AsciiDataRunsToTheEndAndCaseDoesNotMatter) {
  CCffSections sections;
  std::string strError;
  ASSERT_TRUE(SplitCff("--- File Type: cfg ---\ncfg\n---  file type: dat ascii  ---\n1,0\n2,1\n", sections, strError));
  EXPECT_EQ(sections.m_cfg, "cfg\n");
  EXPECT_EQ(sections.m_dat, "1,0\n2,1\n");
}

TEST(CffSplitter, LooselyWrittenMarkersAreRecognised) {
  const char* const kCfgMarkers[] = {"--- file type: CFG ---", "- file type: CFG", "-------- file type: CFG --------",
                                     "---   FILE    TYPE  :   cfg   ---", "---file type:CFG---", "\t--- File type: Cfg --- \t",
                                     "\xEF\xBB\xBF--- file type: CFG ---"};
  for (const char* szMarker : kCfgMarkers) {
    CCffSections sections;
    std::string strError;
    const std::string strFile = std::string(szMarker) + "\r\ncfg\r\n-- File Type : dat  Binary : 3 --  \r\nabcdef";
    ASSERT_TRUE(SplitCff(strFile, sections, strError)) << szMarker << ": " << strError;
    EXPECT_EQ(sections.m_cfg, "cfg\r\n") << szMarker;
    EXPECT_EQ(sections.m_dat, "abc") << szMarker;
    EXPECT_EQ(sections.m_nCfgFirstLine, 2) << szMarker;
  }
  // Lines that only resemble a marker are data.
  CCffSections sections;
  std::string strError;
  ASSERT_TRUE(SplitCff("--- file type: CFG ---\nc\n--- file type: DAT ASCII ---\nfile type: HDR\n-1,file\n", sections, strError));
  EXPECT_EQ(sections.m_dat, "file type: HDR\n-1,file\n");
}

TEST(CffSplitter, MissingSectionsAreNamed) {
  const struct {
    const char* szFile;
    const char* szReason;
  } kCases[] = {{"", "CFG"}, {"--- file type: DAT ASCII ---\n1\n", "CFG"}, {"--- file type: CFG ---\nx\n", "DAT"}};
  for (const auto& c : kCases) {
    CCffSections sections;
    std::string strError;
    EXPECT_FALSE(SplitCff(c.szFile, sections, strError)) << c.szFile;
    EXPECT_NE(strError.find(c.szReason), std::string::npos) << strError;
  }
}

TEST(CffSplitter, BinaryByteCountLargerThanTheFileTakesTheRest) {
  CCffSections sections;
  std::string strError;
  ASSERT_TRUE(SplitCff("--- file type: CFG ---\nc\n--- file type: DAT BINARY: 999 ---\nabc", sections, strError));
  EXPECT_EQ(sections.m_dat, "abc");
}

TEST(TextCodec, ConvertsAndReplacesWhatTheTargetLacks) {
  const struct {
    const char* szFrom;
    const char* szTo;
    std::string strIn, strOut;
  } kCases[] = {
      {"UTF-8", "GBK", "零序 3I0", "\xC1\xE3\xD0\xF2 3I0"},
      {"GBK", "UTF-8", "\xC1\xE3\xD0\xF2", "零序"},
      {"UTF-8", "ISO-8859-1", "Ü零x", "\xDC?x"},
      {"UTF-8", "UTF-8", "a\xFF" "b\xE4\xB8", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"latin1", "LATIN1", "\xDC\xFF", "\xDC\xFF"},
  };
  for (const auto& c : kCases) {
    std::string strOut;
    ASSERT_TRUE(CTextCodec(c.szFrom, c.szTo).Convert(c.strIn, strOut)) << c.szFrom << " to " << c.szTo;
    EXPECT_EQ(strOut, c.strOut) << c.szFrom << " to " << c.szTo;
  }
  std::string strOut;
  // Bytes that do not decode can be kept visible instead, each one distinct.
  ASSERT_TRUE(CTextCodec("UTF-8", "UTF-8").ConvertKeepingBytes("a\xFF" "b\xE4\xB8 零", strOut));
  EXPECT_EQ(strOut, "a\\xFFb\\xE4\\xB8 零");
  ASSERT_TRUE(CTextCodec("GBK", "UTF-8").ConvertKeepingBytes("\xC1\xE3,\xFF", strOut));
  EXPECT_EQ(strOut, "零,\\xFF");
  EXPECT_FALSE(CTextCodec("UTF-8", "NO-SUCH-CODE-PAGE").Convert("x", strOut));
  EXPECT_TRUE(IsKnownEncoding("GB18030"));
  EXPECT_FALSE(IsKnownEncoding("NO-SUCH-CODE-PAGE"));
}

}  // namespace
