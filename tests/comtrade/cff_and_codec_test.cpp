// The sections of a .cff single file, and the code-page conversion used for channel names.
#include <gtest/gtest.h>

#include "standins/comtrade/cff_splitter.h"
#include "standins/comtrade/text_codec.h"

namespace {

// Feeds small hand-made byte strings to the section splitter and the code-page converter and
// compares the results byte for byte, without touching a file. The splitter tests pass the whole
// text to SplitCff, which fills a CCffSections or returns false with a reason. The codec tests
// build a CTextCodec from a source and a target name and call one of its two conversions: Convert
// puts a substitute where a byte or character cannot be carried over, ConvertKeepingBytes writes
// such a byte as a visible \xNN escape. Neither group keeps state between tests, so their order
// does not matter.
TEST(CffSplitter, BinaryDataIsTakenByItsByteCountNotByLines) {
  // The data bytes hold a line that looks like a section line, and a stray text follows them.
  const std::string strData = "\n--- file type: HDR ---\n\x1a";
  // The DAT line announces strData.size(), here 25 bytes, so the marker inside the data must not
  // open a second HDR section and "trailing" must be left out. HDR therefore stays "hdr\r\n".
  const std::string strFile =
      "--- file type: CFG ---\r\ncfg line\r\n--- file type: INF ---\r\ninf\r\n"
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

// A DAT ASCII line carries no byte count, so the section has no other end than that of the text.
TEST(CffSplitter, AsciiDataRunsToTheEndAndCaseDoesNotMatter) {
  CCffSections sections;
  std::string strError;
  ASSERT_TRUE(SplitCff("--- File Type: cfg ---\ncfg\n---  file type: dat ascii  ---\n1,0\n2,1\n", sections, strError));
  EXPECT_EQ(sections.m_cfg, "cfg\n");
  EXPECT_EQ(sections.m_dat, "1,0\n2,1\n");
}

TEST(CffSplitter, LooselyWrittenMarkersAreRecognised) {
  const char* const kCfgMarkers[] = {"--- file type: CFG ---",
                                     "- file type: CFG",
                                     "-------- file type: CFG --------",
                                     "---   FILE    TYPE  :   cfg   ---",
                                     "---file type:CFG---",
                                     "\t--- File type: Cfg --- \t",
                                     "\xEF\xBB\xBF--- file type: CFG ---",
                                     "--- file type  CFG ---",
                                     "--- file type CFG ---",
                                     "---\tfile\ttype\t\tCFG\t---"};
  // Each spelling opens the same file, whose DAT marker is loose as well: two dashes, lower case,
  // blanks around the colons and after the closing dashes. The count of 3 must still be read from
  // it, so that "abcdef" gives "abc".
  for (const char* szMarker : kCfgMarkers) {
    CCffSections sections;
    std::string strError;
    const std::string strFile = std::string(szMarker) + "\r\ncfg\r\n-- File Type : dat  Binary : 3 --  \r\nabcdef";
    ASSERT_TRUE(SplitCff(strFile, sections, strError)) << szMarker << ": " << strError;
    EXPECT_EQ(sections.m_cfg, "cfg\r\n") << szMarker;
    EXPECT_EQ(sections.m_dat, "abc") << szMarker;
    EXPECT_EQ(sections.m_nCfgFirstLine, 2) << szMarker;
  }
  // The byte count after blanks in place of colons.
  for (const char* szDatMarker : {"--- file type  DAT  BINARY  3 ---", "--- file type: DAT BINARY 3 ---"}) {
    CCffSections sections;
    std::string strError;
    const std::string strFile = "--- file type CFG ---\nc\n" + std::string(szDatMarker) + "\nabcdef";
    ASSERT_TRUE(SplitCff(strFile, sections, strError)) << szDatMarker << ": " << strError;
    EXPECT_EQ(sections.m_dat, "abc") << szDatMarker;
  }
  // Lines that only resemble a marker are data.
  CCffSections sections;
  std::string strError;
  ASSERT_TRUE(
      SplitCff("--- file type: CFG ---\nc\n--- file type: DAT ASCII ---\nfile type: HDR\n-1,file\n"
               "--- file types HDR ---\n--- file type ---\n",
               sections, strError));
  // Each of these lines lacks one part of a marker: the leading dashes, the words after the dash
  // of a negative number, the exact word "type", or the section name. Taking one for a marker
  // would cut the samples short.
  EXPECT_EQ(sections.m_dat, "file type: HDR\n-1,file\n--- file types HDR ---\n--- file type ---\n");
}

TEST(CffSplitter, MissingSectionsAreNamed) {
  const struct {
    const char* szFile;
    const char* szReason;
  } kCases[] = {{"", "CFG"}, {"--- file type: DAT ASCII ---\n1\n", "CFG"}, {"--- file type: CFG ---\nx\n", "DAT"}};
  // CFG is reported first: the empty text lacks both sections, yet its reason has to name CFG. The
  // third case has a CFG section and so gets as far as the missing DAT.
  for (const auto& c : kCases) {
    CCffSections sections;
    std::string strError;
    EXPECT_FALSE(SplitCff(c.szFile, sections, strError)) << c.szFile;
    EXPECT_NE(strError.find(c.szReason), std::string::npos) << strError;
  }
}

// An announced count is an upper limit, not a demand: 999 bytes announced with 3 present give
// those 3 and no error.
TEST(CffSplitter, BinaryByteCountLargerThanTheFileTakesTheRest) {
  CCffSections sections;
  std::string strError;
  ASSERT_TRUE(SplitCff("--- file type: CFG ---\nc\n--- file type: DAT BINARY: 999 ---\nabc", sections, strError));
  EXPECT_EQ(sections.m_dat, "abc");
}

TEST(TextCodec, ConvertsAndReplacesWhatTheTargetLacks) {
  // Some literals are split because a hex escape takes in as many hex digits as follow: "\xFF"
  // written together with "b" would be read as the one escape \xFFb.
  const struct {
    const char* szFrom;
    const char* szTo;
    std::string strIn, strOut;
  } kCases[] = {
      {"UTF-8", "GBK", "零序 3I0", "\xC1\xE3\xD0\xF2 3I0"},
      {"GBK", "UTF-8", "\xC1\xE3\xD0\xF2", "零序"},
      {"UTF-8", "ISO-8859-1", "Ü零x", "\xDC?x"},
      {"UTF-8", "UTF-8",
       "a\xFF"
       "b\xE4\xB8",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"latin1", "LATIN1", "\xDC\xFF", "\xDC\xFF"},
  };
  // A character the target lacks becomes one "?", however many bytes it had: 零 takes three in
  // UTF-8. Bytes that do not decode are replaced one by one, so the cut pair E4 B8 gives two
  // U+FFFD. Code-page names match in either letter case.
  for (const auto& c : kCases) {
    std::string strOut;
    ASSERT_TRUE(CTextCodec(c.szFrom, c.szTo).Convert(c.strIn, strOut)) << c.szFrom << " to " << c.szTo;
    EXPECT_EQ(strOut, c.strOut) << c.szFrom << " to " << c.szTo;
  }
  std::string strOut;
  // Bytes that do not decode can be kept visible instead, each one distinct.
  ASSERT_TRUE(CTextCodec("UTF-8", "UTF-8")
                  .ConvertKeepingBytes("a\xFF"
                                       "b\xE4\xB8 零",
                                       strOut));
  EXPECT_EQ(strOut, "a\\xFFb\\xE4\\xB8 零");
  // C1 E3 is one GBK character and is converted as usual; only FF, which starts no GBK character,
  // is written as its escape.
  ASSERT_TRUE(CTextCodec("GBK", "UTF-8").ConvertKeepingBytes("\xC1\xE3,\xFF", strOut));
  EXPECT_EQ(strOut, "零,\\xFF");
  // An unknown code page shows up as a false result of Convert; the constructor has no result to
  // test.
  EXPECT_FALSE(CTextCodec("UTF-8", "NO-SUCH-CODE-PAGE").Convert("x", strOut));
  EXPECT_TRUE(IsKnownEncoding("GB18030"));
  EXPECT_FALSE(IsKnownEncoding("NO-SUCH-CODE-PAGE"));
}

TEST(TextCodec, Utf8IsWellFormedOnlyAsRfc3629HasIt) {
  // Each byte that begins no well-formed sequence is shown as its escape; the rest pass.
  const struct {
    const char* szCase;
    std::string strBytes;
    bool bValid;
    std::string strKept;
  } kCases[] = {
      {"ASCII", "Ia 3I0", true, "Ia 3I0"},
      {"U+0080 and U+07FF", "\xC2\x80\xDF\xBF", true, "\xC2\x80\xDF\xBF"},
      {"U+0800, U+D7FF, U+E000 and U+FFFF", "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", true,
       "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
      {"U+10000 and U+10FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true, "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, "\\xF4\\x90\\x80\\x80"},
      {"lead F5", "\xF5\x80\x80\x80", false, "\\xF5\\x80\\x80\\x80"},
      {"lead F7", "\xF7\xBF\xBF\xBF", false, "\\xF7\\xBF\\xBF\\xBF"},
      {"five bytes", "\xF8\x88\x80\x80\x80", false, "\\xF8\\x88\\x80\\x80\\x80"},
      {"surrogate U+D800", "\xED\xA0\x80", false, "\\xED\\xA0\\x80"},
      {"surrogate U+DFFF", "\xED\xBF\xBF", false, "\\xED\\xBF\\xBF"},
      {"overlong two bytes", "\xC0\x80\xC1\xBF", false, "\\xC0\\x80\\xC1\\xBF"},
      {"overlong three bytes", "\xE0\x9F\xBF", false, "\\xE0\\x9F\\xBF"},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false, "\\xF0\\x8F\\xBF\\xBF"},
      {"cut character before a valid one", "\xE4\xB8\xC2\x80", false,
       "\\xE4\\xB8"
       "\xC2\x80"},
      {"lone continuation byte",
       "a\x80"
       "b",
       false, "a\\x80b"},
      {"GBK name read as UTF-8", "\xF6\xAA\xB1\xA3 Ia", false, "\\xF6\\xAA\\xB1\\xA3 Ia"},
  };
  // The table checks IsValidUtf8 and the decoder against each other: where bValid is true the text
  // passes unchanged, otherwise the offending bytes come out as escapes and their valid neighbours
  // stay, such as C2 80 after the cut E4 B8.
  for (const auto& c : kCases) {
    EXPECT_EQ(IsValidUtf8(c.strBytes), c.bValid) << c.szCase;
    std::string strKept, strReplaced;
    ASSERT_TRUE(CTextCodec("UTF-8", "UTF-8").ConvertKeepingBytes(c.strBytes, strKept)) << c.szCase;
    EXPECT_EQ(strKept, c.strKept) << c.szCase;
    // The escapes are plain ASCII, so even a text made only of bad bytes ends up as well-formed
    // UTF-8.
    EXPECT_TRUE(IsValidUtf8(strKept)) << c.szCase;
    // Into another code page a byte that is not UTF-8 becomes "?", never a character.
    ASSERT_TRUE(CTextCodec("UTF-8", "GBK").Convert(c.strBytes, strReplaced)) << c.szCase;
    // Valid rows are left out of this check, because a valid character that GBK lacks may turn
    // into "?" as well.
    if (!c.bValid) {
      EXPECT_NE(strReplaced.find('?'), std::string::npos) << c.szCase;
    }
  }
}

}  // namespace
