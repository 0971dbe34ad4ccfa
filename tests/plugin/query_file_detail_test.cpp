// GetFRFileDetail end to end: request with converted names, judging, rows, interval, log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "tests/plugin/support/query_fixture.h"

namespace {

typedef std::list<std::string> NAMES;
typedef std::vector<std::string> LINES;

// Both lines are expected in every case of the table, whatever the reply; a failure line comes
// after the second one.
const char kBegin[] = "GetFRFileDetail SendReq Begin ****";
const char kEnd[] = "GetFRFileDetail SendReq End";
const char kFailPrefix[] = "Get GetFRFileDetail return faild: groupName = G1 type: ALL, Error: ";

struct DETAIL_CASE {
  const char* pszName;
  PEER peer;
  std::string strReply;
  // False for failures, where UpdateChart is not called at all. An unreadable reply still brings
  // the call, with no rows and an interval of 0.
  bool bCallback;
  NAMES expectedRows;
  int32_t nExpectedInterval;
  LINES expectedLog;
};
void PrintTo(const DETAIL_CASE& c, std::ostream* pOut) { *pOut << c.pszName; }

// Each inner array becomes one row joined with commas. An empty array gives an empty row, while an
// element such as "x" gives none, so the first case ends with three rows from four elements.
// Inside a row, null and a nested array leave an empty place between commas, and 1e-7 is written
// as 1e-07.
const DETAIL_CASE kDetailCases[] = {
    {"success_rows_skip_elements_that_are_no_arrays",
     PEER::kScripted,
     R"({"result":200,"interval":1,"comDataList":[["1","2"],[],"x",["3"]]})",
     true,
     {"1,2", "", "3"},
     1,
     {kBegin, kEnd}},
    {"success_numbers_as_shortest_json_text",
     PEER::kScripted,
     R"({"result":200,"interval":-4,"comDataList":[[1.5,-2,0.1,1e-7,123456789.125,true,null,"s",[],-0.0]]})",
     true,
     {"1.5,-2,0.1,1e-07,123456789.125,true,,s,,-0"},
     -4,
     {kBegin, kEnd}},
    {"success_only_result", PEER::kScripted, R"({"result":200})", true, {}, 0, {kBegin, kEnd}},
    {"success_interval_of_another_type_reads_zero",
     PEER::kScripted,
     R"({"result":200,"interval":"5","comDataList":[["7"]]})",
     true,
     {"7"},
     0,
     {kBegin, kEnd}},
    {"success_data_not_an_array",
     PEER::kScripted,
     R"({"result":200,"interval":3,"comDataList":{"a":1}})",
     true,
     {},
     3,
     {kBegin, kEnd}},
    {"failure_500",
     PEER::kScripted,
     R"({"result":500,"interval":1,"comDataList":[["1"]]})",
     false,
     {},
     0,
     {kBegin, kEnd, std::string(kFailPrefix) + "500"}},
    {"failure_without_result",
     PEER::kScripted,
     R"({"comDataList":[["1"]]})",
     false,
     {},
     0,
     {kBegin, kEnd, std::string(kFailPrefix) + "0"}},
    {"failure_connection_refused_407",
     PEER::kRefusing,
     "",
     false,
     {},
     0,
     {kBegin, kEnd, std::string(kFailPrefix) + "407"}},
    {"failure_time_out_408", PEER::kSilent, "", false, {}, 0, {kBegin, kEnd, std::string(kFailPrefix) + "408"}},
    {"unreadable_bare_string", PEER::kScripted, R"("x")", true, {}, 0, {kBegin, kEnd}},
    // Read element by element: a bad element after good ones leaves no row, and makes a failure
    // reply unreadable, without its line.
    {"unreadable_bad_element_after_rows",
     PEER::kScripted,
     R"({"result":200,"interval":1,"comDataList":[["1"],["2"}]})",
     true,
     {},
     0,
     {kBegin, kEnd}},
    {"unreadable_failure_with_bad_element",
     PEER::kScripted,
     R"({"result":500,"interval":1,"comDataList":[["1"],2x]})",
     true,
     {},
     0,
     {kBegin, kEnd}},
    {"unreadable_comment_after_brace",
     PEER::kScripted,
     R"({//x
"result":200,"interval":1})",
     true,
     {},
     0,
     {kBegin, kEnd}},
    {"unreadable_deep_nesting", PEER::kScripted, std::string(30000, '['), true, {}, 0, {kBegin, kEnd}},
};

class QueryFileDetailJudging : public QueryFixture, public ::testing::WithParamInterface<DETAIL_CASE> {};

TEST_P(QueryFileDetailJudging, DeliversRowsAndIntervalAsTheCaseDemands) {
  const DETAIL_CASE& c = GetParam();
  UsePeer(c.peer);
  m_server.Reply("getFileInfo", c.strReply);
  // An old row is put in first to show that the list is replaced in every case, including failures
  // that make no callback.
  m_pPlug->m_chartDataList = {"stale"};

  PluginModule().pfnGetFRFileDetail("F1", "G1", {"A", "B"}, 0, m_pPlug);

  if (c.bCallback) {
    const TESTUI_CALL& call = OnlyCall("UpdateChart");
    EXPECT_EQ(call.lstChartRows, c.expectedRows);
    EXPECT_EQ(call.nInterval, c.nExpectedInterval);
    EXPECT_EQ(call.hParentWnd, TestParentWnd());
  } else {
    EXPECT_TRUE(m_ui.Calls().empty());
  }
  // Checked outside the branch because the plug-in's list must hold the expected rows whether or
  // not the callback was made; after a failure it is empty.
  EXPECT_EQ(m_pPlug->m_chartDataList, c.expectedRows);
  EXPECT_EQ(m_root.LogMessages(), c.expectedLog);
}

INSTANTIATE_TEST_SUITE_P(Replies, QueryFileDetailJudging, ::testing::ValuesIn(kDetailCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

struct BODY_CASE {
  const char* pszName;
  // Decides the bytes in which channel names are sent; the file name does not pass through this
  // conversion.
  const char* pszCodePage;  // FR_ANSI_CODEPAGE for the call
  std::string strFileName;
  NAMES channels;
  int32_t nChannelType;
  std::string strBody;
};
void PrintTo(const BODY_CASE& c, std::ostream* pOut) { *pOut << c.pszName; }

// Seven bytes longer than the 63 that are sent. It has to stand above the table, which uses it
// while being initialised.
const std::string k70(70, 'c');

// Members are sorted by byte value, so channelList precedes channeltype: the capital L is smaller
// than the small t. Without channels the list member is left out and not sent as an empty array.
// Channel names arrive as UTF-8 and are converted: under CP1252 the two Chinese characters, six
// bytes, become two question marks, one for each character, while the euro sign becomes the single
// byte 0x80.
const BODY_CASE kBodyCases[] = {
    {"two_channels_list_sorts_before_type",
     "CP1252",
     "F1",
     {"A", "B"},
     0,
     "{\"channelList\":[\"A\",\"B\"],\"channeltype\":0,\"fileName\":\"F1\",\"groupName\":\"G1\","
     "\"type\":\"ALL\"}\n"},
    {"no_channel_no_list_member",
     "CP1252",
     "F1",
     {},
     -7,
     "{\"channeltype\":-7,\"fileName\":\"F1\",\"groupName\":\"G1\",\"type\":\"ALL\"}\n"},
    {"caller_order_kept",
     "CP1252",
     "F1",
     {"z", "a", "m"},
     2147483647,
     "{\"channelList\":[\"z\",\"a\",\"m\"],\"channeltype\":2147483647,\"fileName\":\"F1\","
     "\"groupName\":\"G1\",\"type\":\"ALL\"}\n"},
    {"names_converted_lacking_characters_become_question_marks",
     "CP1252",
     "F1",
     {"U\xc3\xa9", "\xe4\xb8\xad\xe6\x96\x87", "\xe2\x82\xac"},
     1,
     "{\"channelList\":[\"U\xe9\",\"??\",\"\x80\"],\"channeltype\":1,\"fileName\":\"F1\","
     "\"groupName\":\"G1\",\"type\":\"ALL\"}\n"},
    {"names_converted_to_a_double_byte_code_page",
     "GBK",
     "F1",
     {"\xe4\xb8\xad", "\xc3\xa9\xe2\x82\xac"},
     1,
     "{\"channelList\":[\"\xd6\xd0\",\"\xa8\xa6\x80\"],\"channeltype\":1,\"fileName\":\"F1\","
     "\"groupName\":\"G1\",\"type\":\"ALL\"}\n"},
    {"file_name_bytes_unchanged",
     "CP1252",
     "\xe6\x95\x85\xc3\xa9.cfg",
     {"\xc3\xa9"},
     0,
     "{\"channelList\":[\"\xe9\"],\"channeltype\":0,\"fileName\":\"\xe6\x95\x85\xc3\xa9.cfg\","
     "\"groupName\":\"G1\",\"type\":\"ALL\"}\n"},
    {"long_name_cut_to_63_bytes",
     "CP1252",
     "F1",
     {k70},
     0,
     "{\"channelList\":[\"" + k70.substr(0, 63) +
         "\"],\"channeltype\":0,\"fileName\":\"F1\",\"groupName\":\"G1\",\"type\":\"ALL\"}\n"},
};

class QueryFileDetailBody : public QueryFixture, public ::testing::WithParamInterface<BODY_CASE> {
 protected:
  // Done in TearDown because that also runs after a failed ASSERT, so the code page can't leak
  // into later tests.
  void TearDown() override { unsetenv("FR_ANSI_CODEPAGE"); }
};

TEST_P(QueryFileDetailBody, PostsTheCompactDocumentByteForByte) {
  const BODY_CASE& c = GetParam();
  // The last argument overwrites a value already in the environment. It must be set before the
  // query, which converts the names during the call.
  setenv("FR_ANSI_CODEPAGE", c.pszCodePage, 1);

  PluginModule().pfnGetFRFileDetail(c.strFileName.c_str(), "G1", c.channels, c.nChannelType, m_pPlug);

  std::vector<SERVER_REQUEST> requests = m_server.Requests();
  // Fatal, since the checks below index the first request and would read past an empty vector.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].strMethod, "POST");
  EXPECT_EQ(requests[0].strPath, "/getFileInfo");
  EXPECT_EQ(requests[0].strBody, c.strBody);
}

INSTANTIATE_TEST_SUITE_P(Requests, QueryFileDetailBody, ::testing::ValuesIn(kBodyCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

using QueryFileDetail = QueryFixture;

TEST_F(QueryFileDetail, NullContextDoesNothing) {
  m_pPlug->m_chartDataList = {"kept"};
  PluginModule().pfnGetFRFileDetail("F1", "G1", {"A"}, 0, nullptr);

  EXPECT_TRUE(m_server.Requests().empty());
  EXPECT_TRUE(m_ui.Calls().empty());
  EXPECT_TRUE(m_root.LogMessages().empty());
  // With a null context the query has no plug-in to work on, so the rows of the fixture's own must
  // survive.
  EXPECT_EQ(m_pPlug->m_chartDataList, NAMES{"kept"});
}

TEST_F(QueryFileDetail, WorksWithoutALogObject) {
  m_server.Reply("getFileInfo", R"({"result":200,"interval":2,"comDataList":[["1"]]})");
  CDebugLog* pLog = m_pPlug->m_pLog;
  // Begin and End are written on success too, so a good reply is enough to reach the places where
  // the log is used. The pointer is restored before the fixture destroys the plug-in.
  m_pPlug->m_pLog = nullptr;

  PluginModule().pfnGetFRFileDetail("F1", "G1", {"A"}, 0, m_pPlug);

  m_pPlug->m_pLog = pLog;
  const TESTUI_CALL& call = OnlyCall("UpdateChart");
  EXPECT_EQ(call.lstChartRows, NAMES{"1"});
  EXPECT_TRUE(m_root.LogMessages().empty());
}

TEST_F(QueryFileDetail, MissingExportSkipsTheCallButKeepsTheRows) {
  m_server.Reply("getFileInfo", R"({"result":200,"interval":2,"comDataList":[["1","2"]]})");
  CRecordingUi bare("testuibare.dll");
  // The plug-in releases just the one handle it holds when destroyed, so the fixture's handle has
  // to be freed here before it is overwritten. The new handle belongs to the plug-in.
  FreeLibrary(m_pPlug->m_hUILib);
  m_pPlug->m_hUILib = bare.NewHandle();

  PluginModule().pfnGetFRFileDetail("F1", "G1", {"A"}, 0, m_pPlug);

  EXPECT_TRUE(bare.Calls().empty());
  // The rows are stored in the plug-in even though the callback can't be made, and the absent
  // export adds no line to the log.
  EXPECT_EQ(m_pPlug->m_chartDataList, NAMES{"1,2"});
  EXPECT_EQ(m_root.LogMessages(), (LINES{kBegin, kEnd}));
}

}  // namespace
