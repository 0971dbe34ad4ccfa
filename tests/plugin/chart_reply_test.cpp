// The waveform reply read piece by piece answers exactly as the strict reader parsing the whole
// text: the same case, the same document around the array and the same rows, for hostile replies,
// the fuzz corpus and generated long ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "plugin/chart_reply.h"
#include "plugin/reply_outline.h"
#include "tests/support/file_text.h"
#include "tests/support/first_difference.h"

namespace {

// The document around the array: read piece by piece, the array itself stays empty in it.
Json::Value AroundArray(Json::Value root) {
  if (root.isObject() && root.isMember("comDataList") && root["comDataList"].isArray()) {
    root["comDataList"] = Json::Value(Json::arrayValue);
  }
  return root;
}

void ExpectSameAnswer(const std::string& strReply, const std::string& strName) {
  CHART_REPLY pieces;
  CHART_REPLY whole;
  ReplyCase piecesCase = ReadChartReply(strReply, pieces);
  ReplyCase wholeCase = ReadChartReplyWhole(strReply, whole);
  EXPECT_EQ(static_cast<int>(piecesCase), static_cast<int>(wholeCase)) << strName;
  EXPECT_TRUE(frtest::SameTexts(pieces.rows, whole.rows)) << strName;
  EXPECT_EQ(AroundArray(pieces.root), AroundArray(whole.root)) << strName;
}

std::string Nested(int nDepth) { return std::string(nDepth, '[') + "1" + std::string(nDepth, ']'); }

std::string WithElements(const std::string& strElements) {
  return "{\"result\":200,\"interval\":1,\"comDataList\":[" + strElements + "]}";
}

struct HOSTILE_REPLY {
  const char* szName;
  std::string strReply;
  ReplyCase expected;
};

std::vector<HOSTILE_REPLY> HostileReplies() {
  using RC = ReplyCase;
  const std::string z(1, '\0');
  return {
      {"rows_and_skipped_element", WithElements(R"(["1","2"],[],"x",["3"])"), RC::kSuccess},
      {"values_of_every_kind", WithElements(R"([1.5,-2,0.1,1e-7,123456789.125,true,null,"s",[],-0.0,{"a":[1]}])"),
       RC::kSuccess},
      {"blanks_everywhere", " \t\r\n{ \"result\" : 200 ,\n\"comDataList\" :\t[ [ 1 , 2 ] ,\r\n[ ] ] }\n", RC::kSuccess},
      {"empty_array_with_blanks", "{\"result\":200,\"comDataList\":[ \n ]}", RC::kSuccess},
      {"result_and_interval_after_array", "{\"comDataList\":[[1]],\"interval\":7,\"result\":200}", RC::kSuccess},
      {"byte_order_mark_before_document", "\xEF\xBB\xBF" + WithElements("[1]"), RC::kSuccess},
      {"byte_order_mark_before_element", WithElements("\xEF\xBB\xBF[1]"), RC::kUnreadable},
      {"zero_byte_after_element", WithElements("[1]" + z), RC::kUnreadable},
      {"zero_byte_after_scalar", WithElements("1" + z + ",[2]"), RC::kUnreadable},
      {"zero_byte_inside_text", WithElements("[\"a" + z + "b\"]"), RC::kSuccess},
      {"zero_byte_after_document", WithElements("[1]") + z + "garbage", RC::kSuccess},
      {"text_after_document", WithElements("[1]") + " [[ }", RC::kSuccess},
      {"trailing_comma", WithElements("[1],"), RC::kUnreadable},
      {"leading_comma", WithElements(",[1]"), RC::kUnreadable},
      {"missing_comma", WithElements("[1] [2]"), RC::kUnreadable},
      {"brace_closes_array", "{\"result\":200,\"comDataList\":[[1]}", RC::kUnreadable},
      {"bracket_closes_object", WithElements("{\"a\":1]"), RC::kUnreadable},
      {"garbage_after_element", WithElements("[1]x"), RC::kUnreadable},
      {"garbage_after_number", WithElements("12x"), RC::kUnreadable},
      {"colon_in_array", WithElements("1:2"), RC::kUnreadable},
      {"form_feed_is_no_blank", WithElements("\f[1]"), RC::kUnreadable},
      {"brackets_and_quotes_inside_texts", WithElements(R"(["a]\"[","\\",",]"],["}"])"), RC::kSuccess},
      {"comment_inside_array", WithElements("[1]/*x*/"), RC::kUnreadable},
      {"lone_slash", WithElements("[1]/"), RC::kUnreadable},
      {"duplicate_lists_last_counts", "{\"result\":200,\"comDataList\":[[1]],\"comDataList\":[[2],[3]]}", RC::kSuccess},
      {"duplicate_list_not_array_last", "{\"result\":200,\"comDataList\":[[1]],\"comDataList\":\"x\"}", RC::kSuccess},
      {"duplicate_list_bad_first", "{\"result\":200,\"comDataList\":[[1}],\"comDataList\":[[2]]}", RC::kUnreadable},
      {"escaped_key", "{\"result\":200,\"comData\\u004cist\":[[1],[2]]}", RC::kSuccess},
      {"escaped_key_after_plain", "{\"result\":200,\"comDataList\":[[1]],\"comData\\u004cist\":[[2]]}", RC::kSuccess},
      {"failure_with_rows", "{\"result\":500,\"comDataList\":[[1]]}", RC::kFailure},
      {"failure_with_bad_element", "{\"result\":500,\"comDataList\":[[1],[2}]}", RC::kUnreadable},
      {"bad_member_after_array", "{\"comDataList\":[[1]],\"result\":200,\"x\":tru}", RC::kUnreadable},
      {"unterminated", "{\"result\":200,\"comDataList\":[[1]", RC::kUnreadable},
      {"unterminated_text_in_element", WithElements("[\"1]"), RC::kUnreadable},
      {"top_level_array", "[[1],[2]]", RC::kFailure},
      {"numbers_out_of_range", WithElements("[1e400,-1e400,18446744073709551616,-9223372036854775809]"),
       RC::kUnreadable},
      {"large_integers", WithElements("[18446744073709551615,-9223372036854775808]"), RC::kSuccess},
      // The whole text's nesting limit, counted from the top of the reply.
      {"nested_to_the_limit", WithElements(Nested(997)), RC::kSuccess},
      {"nested_past_the_limit", WithElements(Nested(998)), RC::kUnreadable},
      {"nested_past_the_limit_in_failure", "{\"result\":1,\"comDataList\":[" + Nested(998) + "]}", RC::kUnreadable},
      {"empty_text", "", RC::kEmpty},
  };
}

TEST(ChartReply, HostileRepliesAnswerAsTheWholeText) {
  for (const HOSTILE_REPLY& reply : HostileReplies()) {
    ExpectSameAnswer(reply.strReply, reply.szName);
    CHART_REPLY pieces;
    EXPECT_EQ(static_cast<int>(ReadChartReply(reply.strReply, pieces)), static_cast<int>(reply.expected))
        << reply.szName;
  }
}

// A failed comparison of long rows names the first difference in a few lines, not the rows.
TEST(ChartReply, AMismatchOfLongRowsShowsItsFirstDifferenceOnly) {
  const std::list<std::string> expected(3, std::string(1 << 20, '5'));
  std::list<std::string> actual = expected;
  actual.back()[700000] = '6';
  const ::testing::AssertionResult differentByte = frtest::SameTexts(actual, expected);
  ASSERT_FALSE(differentByte);
  EXPECT_LT(std::string(differentByte.message()).size(), 400u);
  EXPECT_NE(std::string(differentByte.message()).find("element 2: "), std::string::npos) << differentByte.message();
  EXPECT_NE(std::string(differentByte.message()).find("at byte 700000"), std::string::npos) << differentByte.message();
  actual.pop_back();
  const ::testing::AssertionResult missingRow = frtest::SameTexts(actual, expected);
  ASSERT_FALSE(missingRow);
  EXPECT_LT(std::string(missingRow.message()).size(), 400u);
  EXPECT_NE(std::string(missingRow.message()).find("2 and 3 elements"), std::string::npos) << missingRow.message();
  EXPECT_TRUE(frtest::SameTexts(expected, expected));
}

TEST(ChartReply, FuzzCorpusAnswersAsTheWholeText) {
  size_t nFiles = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(FR_FUZZ_CORPUS_DIR)) {
    if (!entry.is_regular_file()) continue;
    std::string strText = ReadFileText(entry.path());
    ExpectSameAnswer(strText, entry.path().string());
    ExpectSameAnswer(WithElements(strText), "elements of " + entry.path().string());
    ++nFiles;
  }
  EXPECT_GT(nFiles, 10u);
}

// Every cut of a reply, and every byte of it replaced, dropped or doubled by one of the bytes that
// steer the outline: truncated replies, broken separators, stray zero bytes and comments at every
// place, in a reply with texts holding brackets, a byte-order mark, two lists and a tail.
TEST(ChartReply, EveryCutAndOneByteChangeAnswersAsTheWholeText) {
  const std::string strBase =
      "\xEF\xBB\xBF{\"result\" : 200, \"interval\":1, \"a\":\"]\\\"[\",\n\"comDataList\":[ "
      "[1.5,-0.25,\"x\\\"y\",true,null] , [] ,\"s\", {\"k\":[2]}, [1e5, 0.001, 12] ], "
      "\"comDataList\":[[3]], \"b\":{\"c\":[1]}} tail";
  const std::string strBytes("\0[]{},\"\\: /*1.-ex\f", 18);
  TEXT_SPAN array;
  ASSERT_TRUE(FindLastArrayMember(strBase, "comDataList", array));
  for (size_t i = 0; i <= strBase.size(); ++i) ExpectSameAnswer(strBase.substr(0, i), "cut at " + std::to_string(i));
  for (size_t i = 0; i < strBase.size(); ++i) {
    ExpectSameAnswer(std::string(strBase).erase(i, 1), "dropped " + std::to_string(i));
    for (char ch : strBytes) {
      const std::string strWhere = std::to_string(i) + " by " + std::to_string(static_cast<int>(ch));
      std::string strReplaced = strBase;
      strReplaced[i] = ch;
      ExpectSameAnswer(strReplaced, "replaced " + strWhere);
      ExpectSameAnswer(std::string(strBase).insert(i, 1, ch), "inserted " + strWhere);
    }
  }
}

// Long replies as a server writes them: real numbers of every length and magnitude, in fixed and
// scientific notation, integers and texts; the rows made from the reply's own number texts must
// be those of the numbers converted.
TEST(ChartReply, GeneratedLongRepliesAnswerAsTheWholeText) {
  const int kChannels = 24;
  const int kSamples = 5000;
  for (const char* szFormat : {"%.6g", "%.0f", "\"%.3f\"", "%.15g", "%.16g", "%.17g", "%.10f", "%.4f", "%.3e"}) {
    std::string strElements;
    char szValue[64];
    for (int c = 0; c < kChannels; ++c) {
      strElements += c ? ",[" : "[";
      for (int s = 0; s < kSamples; ++s) {
        if (s) strElements += ',';
        // Magnitudes from 1e-9 to 1e13, so that both notations are the shortest somewhere.
        const double dValue = std::sin(0.001 * s + c) * std::pow(10.0, s % 23 - 9);
        std::snprintf(szValue, sizeof szValue, szFormat, dValue);
        strElements += szValue;
      }
      strElements += ']';
    }
    ExpectSameAnswer(WithElements(strElements), szFormat);
    CHART_REPLY pieces;
    ASSERT_EQ(static_cast<int>(ReadChartReply(WithElements(strElements), pieces)),
              static_cast<int>(ReplyCase::kSuccess));
    EXPECT_EQ(pieces.rows.size(), static_cast<size_t>(kChannels)) << szFormat;
  }
}

// Number texts at the edges of being taken as they stand: a row holds each as it is converted.
TEST(ChartReply, NumberTextsAtTheEdgesAnswerAsTheWholeText) {
  const char* numbers[] = {"0.5",
                           "-0.5",
                           "0.000123",
                           "0.0001",
                           "-0.0",
                           "5.0",
                           "100.5",
                           "1.25",
                           "00.5",
                           "0.1",
                           "123456789012345.5",
                           "12345678901234.5",
                           "1.234567890123456",
                           "0.30000000000000004",
                           "9007199254740993.5",
                           "1e2",
                           "1.5E-3",
                           "-1.0e0",
                           "0.00012",
                           "1234567.0",
                           "0.000001",
                           "0.0000012",
                           "999999999999999.9"};
  for (const char* szNumber : numbers) {
    ExpectSameAnswer(WithElements(std::string("[") + szNumber + "]"), szNumber);
  }
}

// The outline finds the array of a plain reply, so that it is read in pieces, and declines what
// it does not read plainly, so that the whole text is parsed.
TEST(ChartReply, OutlineFindsThePlainArrayOnly) {
  struct OUTLINE_CASE {
    const char* szReply;
    bool bFound;
    const char* szArray;
  } cases[] = {
      {R"({"result":200,"comDataList":[[1],[2]]})", true, "[[1],[2]]"},
      {R"({"comDataList":[[1]],"result":200,"comDataList":[ ]})", true, "[ ]"},
      {R"({"comDataList":[[1]],"comDataList":null})", false, ""},
      {R"({"comData\u004cist":[[1]]})", false, ""},
      {R"([[1]])", false, ""},
      {R"({"a":"[","comDataList":["]"]})", true, R"(["]"])"},
      {R"({"comDataList":[[1]])", false, ""},
  };
  for (const OUTLINE_CASE& c : cases) {
    TEXT_SPAN array;
    const std::string strReply = c.szReply;
    ASSERT_EQ(FindLastArrayMember(strReply, "comDataList", array), c.bFound) << c.szReply;
    if (c.bFound) {
      EXPECT_EQ(strReply.substr(array.nBegin, array.nEnd - array.nBegin), c.szArray) << c.szReply;
    }
  }
}

}  // namespace
