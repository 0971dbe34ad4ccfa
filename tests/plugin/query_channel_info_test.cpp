// GetChannelInofByFileName end to end: request, judging, name lists, channel record, log.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "tests/plugin/support/query_fixture.h"

namespace {

typedef std::list<std::string> NAMES;
typedef std::vector<std::string> LINES;

// The G1 and F1 in the text are the arguments the failing tests pass. Each case appends the code:
// the reply's own result, 0 when it has none, or 407 and 408 for a refused connection and a
// time-out.
const char kFailPrefix[] = "Get GetChannelInofByFileName return faild: groupName = G1 fileName: F1, Error: ";

struct FAILING_CASE {
  const char* pszName;
  // Who answers the request. The reply text matters only for kScripted; the cases with the other
  // two peers leave it empty.
  PEER peer;
  std::string strReply;
  LINES expectedLog;
};
void PrintTo(const FAILING_CASE& c, std::ostream* pOut) { *pOut << c.pszName; }

// Failures write a line with their code, while unreadable replies write nothing; the callback
// comes in both. An array at the top can be read but has no result, hence code 0, whereas a bare
// number counts as unreadable. The 500 case carries filled lists to show that they are ignored
// once the result is judged.
const FAILING_CASE kFailingCases[] = {
    {"failure_500",
     PEER::kScripted,
     R"({"result":500,"aiList":[{"name":"a"}],"diList":["d"]})",
     {std::string(kFailPrefix) + "500"}},
    {"failure_without_result", PEER::kScripted, R"({"diList":["d"]})", {std::string(kFailPrefix) + "0"}},
    {"failure_array_at_top", PEER::kScripted, R"([1])", {std::string(kFailPrefix) + "0"}},
    {"failure_connection_refused_407", PEER::kRefusing, "", {std::string(kFailPrefix) + "407"}},
    {"failure_time_out_408", PEER::kSilent, "", {std::string(kFailPrefix) + "408"}},
    {"unreadable_bare_number", PEER::kScripted, "1", {}},
    {"unreadable_comment_after_brace", PEER::kScripted, R"({/**/"result":200,"diList":["d"]})", {}},
    {"unreadable_truncated", PEER::kScripted, R"({"result":200,"aiList":[)", {}},
    {"unreadable_deep_nesting", PEER::kScripted, "[" + std::string(50000, '{'), {}},
};

class QueryChannelInfoFailing : public QueryFixture, public ::testing::WithParamInterface<FAILING_CASE> {};

TEST_P(QueryChannelInfoFailing, DeliversEmptyListsAndAZeroRecord) {
  UsePeer(GetParam().peer);
  m_server.Reply("getChannelInfo", GetParam().strReply);

  // The file name comes first and the group name second, the reverse of their order in the log
  // line.
  PluginModule().pfnGetChannelInofByFileName("F1", "G1", m_pPlug);

  const TESTUI_CALL& call = OnlyCall("UpdateChannel");
  EXPECT_TRUE(call.lstAINames.empty());
  EXPECT_TRUE(call.lstDINames.empty());
  // Compares the raw bytes of the whole record, so a leftover in an unused entry would show too.
  EXPECT_TRUE(IsAllZero(&call.channelInfo, sizeof call.channelInfo));
  EXPECT_EQ(call.hParentWnd, TestParentWnd());
  EXPECT_EQ(m_root.LogMessages(), GetParam().expectedLog);
}

INSTANTIATE_TEST_SUITE_P(Replies, QueryChannelInfoFailing, ::testing::ValuesIn(kFailingCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

// One expected analogue entry of the record.
struct AI_ENTRY {
  std::string strName;
  float fMax;
  float fMin;
};

struct SUCCESS_CASE {
  const char* pszName;
  std::string strReply;
  NAMES expectedAI;
  NAMES expectedDI;
  int32_t nExpectedCount;
  std::vector<AI_ENTRY> expectedEntries;  // entries from here on up to 100 are all zero
  std::string strExpectedStartTime;
  uint32_t nExpectedSamples;
};
void PrintTo(const SUCCESS_CASE& c, std::ostream* pOut) { *pOut << c.pszName; }

// The longest texts that fit with their terminating zero: 63 characters in a name field of 64
// bytes, 47 in a start time of 48. Both must be defined above the table, since objects in one file
// are initialised from top to bottom.
const std::string k63(63, 'n');
const std::string k47(47, 't');

// Values of the wrong type don't fail the query. A max of "5", a min of true and a samp_count of
// -1 are read as 0, while numbers where text is wanted become text, as 17 becomes "17". An element
// such as 5 still takes up an entry, so [5,{"name":"b"}] gives a count of 2. In the last case the
// name has 65 characters: the list keeps them all and the record the first 63.
const SUCCESS_CASE kSuccessCases[] = {
    {"three_analogue_two_digital",
     R"({"result":200,"aiList":[{"name":"Ua","max":1.5,"min":-1.5},{"name":"Ub","max":5,"min":-5},)"
     R"({"name":"Uc","max":0.1,"min":0}],"diList":["D1","D2"],"startTime":"2024-01-02 03:04:05.678",)"
     R"("samp_count":4000})",
     {"Ua", "Ub", "Uc"},
     {"D1", "D2"},
     3,
     {{"Ua", 1.5f, -1.5f}, {"Ub", 5.0f, -5.0f}, {"Uc", 0.1f, 0.0f}},
     "2024-01-02 03:04:05.678",
     4000},
    {"only_result", R"({"result":200})", {}, {}, 0, {}, "", 0},
    {"digital_start_and_count_without_analogue",
     R"({"result":200,"diList":["D1"],"startTime":"T0","samp_count":7})",
     {},
     {"D1"},
     0,
     {},
     "T0",
     7},
    {"missing_max_and_min_and_other_types_read_as_zero",
     R"({"result":200,"aiList":[{"name":"a"},{"name":"b","max":"5","min":true}],"samp_count":-1,)"
     R"("startTime":12.5})",
     {"a", "b"},
     {},
     2,
     {{"a", 0.0f, 0.0f}, {"b", 0.0f, 0.0f}},
     "12.5",
     0},
    {"element_that_is_no_object_counts_as_empty_entry",
     R"({"result":200,"aiList":[5,{"name":"b"}]})",
     {"", "b"},
     {},
     2,
     {{"", 0.0f, 0.0f}, {"b", 0.0f, 0.0f}},
     "",
     0},
    {"numbers_as_names",
     R"({"result":200,"aiList":[{"name":17}],"diList":[1.25,false]})",
     {"17"},
     {"1.25", "false"},
     1,
     {{"17", 0.0f, 0.0f}},
     "",
     0},
    {"lists_not_arrays", R"({"result":200,"aiList":{"name":"a"},"diList":"d","samp_count":3})", {}, {}, 0, {}, "", 3},
    {"names_and_start_time_at_their_bounds",
     R"({"result":200,"aiList":[{"name":")" + k63 + R"("}],"startTime":")" + k47 + R"("})",
     {k63},
     {},
     1,
     {{k63, 0.0f, 0.0f}},
     k47,
     0},
    {"longer_texts_cut_at_the_bound_list_keeps_full_name",
     R"({"result":200,"aiList":[{"name":")" + k63 + R"(XY"}],"startTime":")" + k47 + R"(XY"})",
     {k63 + "XY"},
     {},
     1,
     {{k63, 0.0f, 0.0f}},
     k47,
     0},
};

class QueryChannelInfoSuccess : public QueryFixture, public ::testing::WithParamInterface<SUCCESS_CASE> {};

TEST_P(QueryChannelInfoSuccess, FillsListsAndRecord) {
  const SUCCESS_CASE& c = GetParam();
  m_server.Reply("getChannelInfo", c.strReply);

  PluginModule().pfnGetChannelInofByFileName("F1", "G1", m_pPlug);

  const TESTUI_CALL& call = OnlyCall("UpdateChannel");
  EXPECT_EQ(call.lstAINames, c.expectedAI);
  EXPECT_EQ(call.lstDINames, c.expectedDI);
  const FR_CHANNEL_INFO& info = call.channelInfo;
  EXPECT_EQ(info.aiCount, c.nExpectedCount);
  EXPECT_EQ(info.sampleCount, c.nExpectedSamples);
  EXPECT_EQ(std::string(info.startTime), c.strExpectedStartTime);
  // The rest of the field after the text must be zero: for "T0" that is 46 of its 48 bytes. This
  // catches remains of an earlier or longer text.
  EXPECT_TRUE(
      IsAllZero(info.startTime + c.strExpectedStartTime.size(), sizeof info.startTime - c.strExpectedStartTime.size()));
  for (size_t i = 0; i < c.expectedEntries.size(); ++i) {
    const FR_AI_INFO& ai = info.ai[i];
    EXPECT_EQ(std::string(ai.name), c.expectedEntries[i].strName) << "entry " << i;
    EXPECT_TRUE(IsAllZero(ai.name + std::strlen(ai.name), sizeof ai.name - std::strlen(ai.name)));
    // Exact comparison works because the record holds floats: 0.1 from the reply, narrowed to
    // float, is the same value as 0.1f.
    EXPECT_EQ(ai.max, c.expectedEntries[i].fMax) << "entry " << i;
    EXPECT_EQ(ai.min, c.expectedEntries[i].fMin) << "entry " << i;
  }
  size_t nFilled = c.expectedEntries.size();
  // The entries not used must be untouched. With three filled, the check covers 97 entries of 72
  // bytes, 6984 bytes in all.
  EXPECT_TRUE(IsAllZero(&info.ai[nFilled], (100 - nFilled) * sizeof(FR_AI_INFO)));
  EXPECT_TRUE(m_root.LogMessages().empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, QueryChannelInfoSuccess, ::testing::ValuesIn(kSuccessCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

using QueryChannelInfo = QueryFixture;

// Little-endian 32-bit word at nOffset of a block.
uint32_t WordAt(const unsigned char* pBlock, size_t nOffset) {
  // Put together byte by byte, so the offset need not be aligned. The top byte is cast to unsigned
  // first because shifting a byte such as 0xC0 by 24 would not fit in an int.
  return pBlock[nOffset] | (pBlock[nOffset + 1] << 8) | (pBlock[nOffset + 2] << 16) |
         (static_cast<uint32_t>(pBlock[nOffset + 3]) << 24);
}

TEST_F(QueryChannelInfo, RecordHasTheFixedByteLayout) {
  m_server.Reply("getChannelInfo",
                 R"({"result":200,"aiList":[{"name":"A0","max":1,"min":-2},{"name":"A1","max":0.5,"min":-0.25}],)"
                 R"("startTime":"S","samp_count":305419896})");

  PluginModule().pfnGetChannelInofByFileName("F1", "G1", m_pPlug);

  const TESTUI_CALL& call = OnlyCall("UpdateChannel");
  // The size is 4 bytes of count, 4 of samples, 48 of start time and 100 entries of 72 bytes (64
  // for the name, 4 each for max and min): 56 + 7200 = 7256. The offsets below follow from this
  // sum, so a changed field moves them all.
  ASSERT_EQ(sizeof call.channelInfo, 7256u);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&call.channelInfo);
  EXPECT_EQ(WordAt(p, 0), 2u);
  // 305419896 is 0x12345678; its four bytes all differ, so a wrong byte order can't go unnoticed.
  EXPECT_EQ(WordAt(p, 4), 305419896u);
  EXPECT_EQ(p[8], 'S');
  EXPECT_EQ(p[9], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 56)), "A0");
  EXPECT_EQ(WordAt(p, 56 + 64), 0x3F800000u);  // 1.0f
  EXPECT_EQ(WordAt(p, 56 + 68), 0xC0000000u);  // -2.0f
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 56 + 72)), "A1");
  EXPECT_EQ(WordAt(p, 56 + 72 + 64), 0x3F000000u);  // 0.5f
  EXPECT_EQ(WordAt(p, 56 + 72 + 68), 0xBE800000u);  // -0.25f
}

TEST_F(QueryChannelInfo, MoreThanAHundredAnalogueChannelsFillTheRecordAndTheListKeepsAll) {
  std::string strList;
  // Names run from c0 to c149, and each max equals its index, so an entry in the wrong place is
  // recognised by its value.
  for (int i = 0; i < 150; ++i) {
    strList += (i ? "," : "") + std::string("{\"name\":\"c") + std::to_string(i) + "\",\"max\":" + std::to_string(i) +
               "}";
  }
  m_server.Reply("getChannelInfo", R"({"result":200,"aiList":[)" + strList + "]}");

  PluginModule().pfnGetChannelInofByFileName("F1", "G1", m_pPlug);

  const TESTUI_CALL& call = OnlyCall("UpdateChannel");
  // The count stops at the 100 entries the record has room for, so the last one filled is ai[99]
  // with c99. The name list has no such limit and ends with c149.
  EXPECT_EQ(call.channelInfo.aiCount, 100);
  EXPECT_EQ(std::string(call.channelInfo.ai[99].name), "c99");
  EXPECT_EQ(call.channelInfo.ai[99].max, 99.0f);
  ASSERT_EQ(call.lstAINames.size(), 150u);
  EXPECT_EQ(call.lstAINames.back(), "c149");
}

struct NULL_ELEMENT_CASE {
  const char* pszName;
  std::string strAIList;
};
void PrintTo(const NULL_ELEMENT_CASE& c, std::ostream* pOut) { *pOut << c.pszName; }

// Null is treated differently from other elements that are no objects: 5 counts as an empty entry,
// but null ends the query. In the last case it stands at index 120, past what the record can hold,
// which shows that elements beyond the hundredth are still examined.
const NULL_ELEMENT_CASE kNullElementCases[] = {
    {"first", "[null]"},
    {"after_good_elements", R"([{"name":"a"},{"name":"b"},null,{"name":"c"}])"},
    {"beyond_the_hundredth", "[" +
                                 [] {
                                   std::string s;
                                   // Each object brings its own comma, so the "null]" added
                                   // afterwards completes a valid array.
                                   for (int i = 0; i < 120; ++i) s += R"({"name":"x"},)";
                                   return s;
                                 }() +
                                 "null]"},
};

class QueryChannelInfoNullElement : public QueryFixture, public ::testing::WithParamInterface<NULL_ELEMENT_CASE> {};

TEST_P(QueryChannelInfoNullElement, EndsTheQueryWithoutCallbackOrLogLine) {
  m_server.Reply("getChannelInfo", R"({"result":200,"diList":["d"],"aiList":)" + GetParam().strAIList + "}");

  PluginModule().pfnGetChannelInofByFileName("F1", "G1", m_pPlug);

  // The reply has result 200 and a digital name, yet nothing is delivered, not even that list or
  // an empty record.
  EXPECT_TRUE(m_ui.Calls().empty());
  EXPECT_TRUE(m_root.LogMessages().empty());
}

INSTANTIATE_TEST_SUITE_P(Positions, QueryChannelInfoNullElement, ::testing::ValuesIn(kNullElementCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(QueryChannelInfo, PostsTheCompactDocumentByteForByte) {
  // The byte 0xff is not valid UTF-8 but must reach the server unchanged; only the quote in the
  // group name is escaped.
  PluginModule().pfnGetChannelInofByFileName("\xe6\x95\x85\xff.cfg", "G\"1", m_pPlug);

  std::vector<SERVER_REQUEST> requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].strPath, "/getChannelInfo");
  EXPECT_EQ(requests[0].strBody, "{\"fileName\":\"\xe6\x95\x85\xff.cfg\",\"groupName\":\"G\\\"1\",\"type\":\"ALL\"}\n");
}

TEST_F(QueryChannelInfo, LeavesThePlugInsListsAlone) {
  // Both lists are filled beforehand because this query hands over its result through the callback
  // alone and must leave the plug-in's own lists as they are.
  m_pPlug->m_fileNameList = {"f"};
  m_pPlug->m_chartDataList = {"1,2"};
  m_server.Reply("getChannelInfo", R"({"result":200,"aiList":[{"name":"a"}]})");

  PluginModule().pfnGetChannelInofByFileName("F1", "G1", m_pPlug);

  EXPECT_EQ(m_pPlug->m_fileNameList, NAMES{"f"});
  EXPECT_EQ(m_pPlug->m_chartDataList, NAMES{"1,2"});
}

TEST_F(QueryChannelInfo, NullContextDoesNothing) {
  PluginModule().pfnGetChannelInofByFileName("F1", "G1", nullptr);

  // No request is sent either, so the context is checked before anything else with a visible
  // effect.
  EXPECT_TRUE(m_server.Requests().empty());
  EXPECT_TRUE(m_ui.Calls().empty());
  EXPECT_TRUE(m_root.LogMessages().empty());
}

TEST_F(QueryChannelInfo, WorksWithoutALogObject) {
  m_server.Reply("getChannelInfo", R"({"result":500})");
  CDebugLog* pLog = m_pPlug->m_pLog;
  // The 500 reply is chosen because it would normally write a failure line. The pointer is put
  // back below, before the fixture destroys the plug-in.
  m_pPlug->m_pLog = nullptr;

  PluginModule().pfnGetChannelInofByFileName("F1", "G1", m_pPlug);

  m_pPlug->m_pLog = pLog;
  EXPECT_EQ(ExportNames(m_ui.Calls()), std::vector<std::string>{"UpdateChannel"});
  EXPECT_TRUE(m_root.LogMessages().empty());
}

}  // namespace
