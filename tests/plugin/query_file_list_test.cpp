// GetFRFileByGroupCode end to end: request bytes, judging, the delivered list, log lines.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "tests/plugin/support/query_fixture.h"

namespace {

// Drives the module's exported query against a scripted HTTP peer and checks what comes out on
// each side: the request bytes the server recorded, the call the user-interface library recorded,
// the object's own name list and the log. Two tables feed parameterised tests, one for how replies
// are judged and one for how the request body is written. The single tests after them cover null
// arguments, repeated and nested queries, a missing library or export, and a missing log object. A
// reply has to be scripted before the query, and results are read as soon as the export returns,
// so the tests rely on the whole exchange ending inside that call.
typedef std::list<std::string> NAMES;
typedef std::vector<std::string> LINES;

// The arrays are opened and never closed: Nested(2) gives {"result":200,"x":[[}, so the text is
// malformed at any depth above zero.
std::string Nested(int nDepth) { return "{\"result\":200,\"x\":" + std::string(nDepth, '[') + "}"; }

// The expected names are compared with both the delivered list and the object's list. The expected
// log is the whole log, so an empty one demands that no line was written. The reply text plays no
// part when the peer refuses or stays silent.
struct FILE_LIST_CASE {
  // Becomes the last part of the test's name, so it must be unique in its table and use just
  // letters, digits and underscores, as GoogleTest requires.
  const char* pszName;
  PEER peer;
  std::string strReply;
  NAMES expectedNames;
  LINES expectedLog;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the struct's
// namespace; without it a failing case would be printed as raw bytes.
void PrintTo(const FILE_LIST_CASE& c, std::ostream* pOut) { *pOut << c.pszName; }

// Compared letter for letter, and it contains G1, so the judging test must query that group. The
// number after it is the result as a 32-bit integer: a missing or textual result counts as 0, a
// fraction is cut toward zero (-3.7 gives -3), and a value out of range is held at the nearest
// limit. 4294967496 is 2^32 + 200, so plain wrapping would turn it into 200 and a false success;
// the expected number is 2147483647.
const char kFailPrefix[] = "Get fileList return faild: groupName = G1 type: ALL, Error:";

// A zero byte the peer counted in its length, and text after it, follow the document unread.
const char kZeroThenText[] = "{\"result\":200,\"fileName_list\":[\"a\"]}\0 garbage";
// The rows that use these two arrays pass sizeof - 1 as the length, which keeps the inner zero
// byte and drops the terminator; building the string from the pointer alone would stop at the
// zero.
const char kZeroThenComment[] = "{\"result\":200,\"fileName_list\":[\"a\"]}\0//c";

// The name's first word tells the outcome: success delivers the list and logs nothing, failure
// delivers an empty list and logs one line, unreadable delivers an empty list and logs nothing.
// Text after the document is ignored, yet a comment makes the reply unreadable wherever it stands,
// even behind a zero byte; slashes inside strings are no comment. The length 37 in the row with
// the inner zero is 14 bytes before it, the zero itself and 22 after, so it must change with the
// text.
const FILE_LIST_CASE kFileListCases[] = {
    {"success_keeps_order_duplicates_and_empty_names",
     PEER::kScripted,
     R"({"result":200,"fileName_list":["a","b","a",""]})",
     {"a", "b", "a", ""},
     {}},
    {"success_without_list", PEER::kScripted, R"({"result":200})", {}, {}},
    {"success_list_not_an_array", PEER::kScripted, R"({"result":200,"fileName_list":"a"})", {}, {}},
    {"success_result_as_integral_real", PEER::kScripted, R"({"result":200.0,"fileName_list":["a"]})", {"a"}, {}},
    {"success_numbers_and_booleans_as_json_text",
     PEER::kScripted,
     R"({"result":200,"fileName_list":[7,-3,2.5,0.1,1e21,-0.0,18446744073709551615,true,false,null,{},[]]})",
     {"7", "-3", "2.5", "0.1", "1e+21", "-0", "18446744073709551615", "true", "false", "", "", ""},
     {}},
    {"success_slashes_inside_strings",
     PEER::kScripted,
     R"({"result":200,"fileName_list":["a/b","//c","/*d*/","e\"/"]})",
     {"a/b", "//c", "/*d*/", "e\"/"},
     {}},
    {"success_bytes_above_127_unchanged",
     PEER::kScripted,
     "{\"result\":200,\"fileName_list\":[\"\xe6\x95\x85\xff\x80.cfg\"]}",
     {"\xe6\x95\x85\xff\x80.cfg"},
     {}},
    {"failure_500", PEER::kScripted, R"({"result":500,"fileName_list":["a"]})", {}, {std::string(kFailPrefix) + "500"}},
    {"failure_without_result", PEER::kScripted, R"({"fileName_list":["a"]})", {}, {std::string(kFailPrefix) + "0"}},
    {"failure_result_as_text", PEER::kScripted, R"({"result":"200"})", {}, {std::string(kFailPrefix) + "0"}},
    {"failure_negative_result", PEER::kScripted, R"({"result":-5})", {}, {std::string(kFailPrefix) + "-5"}},
    {"failure_array_at_top", PEER::kScripted, R"([{"result":200}])", {}, {std::string(kFailPrefix) + "0"}},
    {"failure_connection_refused_407", PEER::kRefusing, "", {}, {std::string(kFailPrefix) + "407"}},
    {"failure_time_out_408", PEER::kSilent, "", {}, {std::string(kFailPrefix) + "408"}},
    {"unreadable_bare_number", PEER::kScripted, "200", {}, {}},
    {"unreadable_bare_string", PEER::kScripted, R"("a")", {}, {}},
    {"unreadable_comment_after_brace", PEER::kScripted, R"({/*c*/"result":200,"fileName_list":["a"]})", {}, {}},
    {"unreadable_line_comment_at_end", PEER::kScripted, "{\"result\":200}//c", {}, {}},
    {"unreadable_comment_in_array", PEER::kScripted, R"({"result":200,"fileName_list":["a",/*c*/"b"]})", {}, {}},
    {"unreadable_comment_before_document", PEER::kScripted, "// c\n{\"result\":200}", {}, {}},
    {"success_text_after_document_unread",
     PEER::kScripted,
     R"({"result":200,"fileName_list":["a"]} {"result":500})",
     {"a"},
     {}},
    {"success_line_feed_after_document", PEER::kScripted, "{\"result\":200,\"fileName_list\":[\"a\"]}\n", {"a"}, {}},
    {"success_markup_after_document", PEER::kScripted, R"({"result":200,"fileName_list":["a"]}</body>)", {"a"}, {}},
    {"success_zero_byte_then_more_text",
     PEER::kScripted,
     std::string(kZeroThenText, sizeof kZeroThenText - 1),
     {"a"},
     {}},
    {"unreadable_comment_after_text_after_document",
     PEER::kScripted,
     "{\"result\":200,\"fileName_list\":[\"a\"]}\n x /* c */",
     {},
     {}},
    {"unreadable_comment_after_zero_byte",
     PEER::kScripted,
     std::string(kZeroThenComment, sizeof kZeroThenComment - 1),
     {},
     {}},
    {"unreadable_zero_byte_inside_document",
     PEER::kScripted,
     std::string("{\"result\":200,\0\"fileName_list\":[\"a\"]}", 37),
     {},
     {}},
    {"success_result_fractional_toward_zero", PEER::kScripted, R"({"result":200.9,"fileName_list":["a"]})", {"a"}, {}},
    {"failure_result_fractional", PEER::kScripted, R"({"result":500.7})", {}, {std::string(kFailPrefix) + "500"}},
    {"failure_result_negative_fractional",
     PEER::kScripted,
     R"({"result":-3.7})",
     {},
     {std::string(kFailPrefix) + "-3"}},
    {"failure_result_past_32_bits_ending_in_200",
     PEER::kScripted,
     R"({"result":4294967496})",
     {},
     {std::string(kFailPrefix) + "2147483647"}},
    {"failure_result_largest_unsigned",
     PEER::kScripted,
     R"({"result":4294967295})",
     {},
     {std::string(kFailPrefix) + "2147483647"}},
    {"failure_result_below_32_bits",
     PEER::kScripted,
     R"({"result":-5000000000})",
     {},
     {std::string(kFailPrefix) + "-2147483648"}},
    {"failure_result_huge_real", PEER::kScripted, R"({"result":1e300})", {}, {std::string(kFailPrefix) + "2147483647"}},
    {"failure_result_huge_negative_real",
     PEER::kScripted,
     R"({"result":-4294967496.5})",
     {},
     {std::string(kFailPrefix) + "-2147483648"}},
    {"unreadable_truncated", PEER::kScripted, R"({"result":200,"fileName_list":["a")", {}, {}},
    {"unreadable_trailing_comma", PEER::kScripted, R"({"result":200,"fileName_list":["a",]})", {}, {}},
    {"unreadable_deep_nesting", PEER::kScripted, Nested(100000), {}, {}},
};

class QueryFileListJudging : public QueryFixture, public ::testing::WithParamInterface<FILE_LIST_CASE> {};

// SetUp has already created the plug-in when UsePeer rewrites the settings file, so the 407 and
// 408 rows hold only if the settings are read at query time.
TEST_P(QueryFileListJudging, DeliversTheListAndLogsAsTheCaseDemands) {
  const FILE_LIST_CASE& c = GetParam();
  UsePeer(c.peer);
  m_server.Reply("getFileName_list", c.strReply);
  // A leftover name shows that the list is emptied on failed and unreadable replies too, not just
  // overwritten on success.
  m_pPlug->m_fileNameList = {"stale"};

  PluginModule().pfnGetFRFileByGroupCode("G1", m_pPlug);

  // One call is demanded for every row, so the window is told about an empty list after a failure
  // as well.
  const TESTUI_CALL& call = OnlyCall("UpdateFRFileList");
  EXPECT_EQ(call.lstFileNames, c.expectedNames);
  EXPECT_EQ(call.hParentWnd, TestParentWnd());
  EXPECT_EQ(m_pPlug->m_fileNameList, c.expectedNames);
  EXPECT_EQ(m_root.LogMessages(), c.expectedLog);
}

// The generator puts the case name in place of an index, for example
// Replies/QueryFileListJudging.DeliversTheListAndLogsAsTheCaseDemands/failure_500, which can be
// used as a filter.
INSTANTIATE_TEST_SUITE_P(Replies, QueryFileListJudging, ::testing::ValuesIn(kFileListCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

struct BODY_CASE {
  const char* pszName;
  std::string strGroupCode;
  std::string strBody;
};
void PrintTo(const BODY_CASE& c, std::ostream* pOut) { *pOut << c.pszName; }

const BODY_CASE kBodyCases[] = {
    {"ascii", "G1", "{\"groupName\":\"G1\",\"type\":\"ALL\"}\n"},
    {"bytes_above_127_unchanged", "\xe7\xbb\x84\xff\x80",
     "{\"groupName\":\"\xe7\xbb\x84\xff\x80\",\"type\":\"ALL\"}\n"},
    {"escapes_quote_backslash_controls", "a\"b\\c\td\x01/\x7f",
     "{\"groupName\":\"a\\\"b\\\\c\\td\\u0001/\x7f\",\"type\":\"ALL\"}\n"},
    {"empty", "", "{\"groupName\":\"\",\"type\":\"ALL\"}\n"},
};

class QueryFileListBody : public QueryFixture, public ::testing::WithParamInterface<BODY_CASE> {};

// No reply is scripted, so the server's default answer serves; only the request matters here.
TEST_P(QueryFileListBody, PostsTheCompactDocumentByteForByte) {
  PluginModule().pfnGetFRFileByGroupCode(GetParam().strGroupCode.c_str(), m_pPlug);

  std::vector<SERVER_REQUEST> requests = m_server.Requests();
  // Must stop the test on a mismatch, because the lines below index the first element.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].strMethod, "POST");
  EXPECT_EQ(requests[0].strPath, "/getFileName_list");
  EXPECT_EQ(requests[0].strBody, GetParam().strBody);
}

INSTANTIATE_TEST_SUITE_P(Groups, QueryFileListBody, ::testing::ValuesIn(kBodyCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

using QueryFileList = QueryFixture;

TEST_F(QueryFileList, NullContextDoesNothing) {
  PluginModule().pfnGetFRFileByGroupCode("G1", nullptr);

  EXPECT_TRUE(m_server.Requests().empty());
  EXPECT_TRUE(m_ui.Calls().empty());
  EXPECT_TRUE(m_root.LogMessages().empty());
}

// A null group code still makes a full query: the request goes out and the library is called.
TEST_F(QueryFileList, NullGroupCodeIsSentAsEmptyText) {
  PluginModule().pfnGetFRFileByGroupCode(nullptr, m_pPlug);

  ASSERT_EQ(m_server.Requests().size(), 1u);
  EXPECT_EQ(m_server.Requests()[0].strBody, "{\"groupName\":\"\",\"type\":\"ALL\"}\n");
  EXPECT_EQ(ExportNames(m_ui.Calls()), std::vector<std::string>{"UpdateFRFileList"});
}

TEST_F(QueryFileList, SecondGroupReplacesTheList) {
  m_server.Reply("getFileName_list", R"({"result":200,"fileName_list":["a","b"]})");
  PluginModule().pfnGetFRFileByGroupCode("G1", m_pPlug);
  // Scripting the same request name again replaces the earlier reply, so the second query sees
  // only this one.
  m_server.Reply("getFileName_list", R"({"result":200,"fileName_list":["c"]})");
  PluginModule().pfnGetFRFileByGroupCode("G2", m_pPlug);

  EXPECT_EQ(m_pPlug->m_fileNameList, NAMES{"c"});
  ASSERT_EQ(m_ui.Calls().size(), 2u);
  EXPECT_EQ(m_ui.Calls()[1].lstFileNames, NAMES{"c"});
}

// The library gets its own copy: a query started from inside the callback refills the object's
// list without touching the list the first callback holds.
TEST_F(QueryFileList, NestedQueryFromTheCallbackLeavesTheCallersCopyAlone) {
  m_server.Reply("getFileName_list", R"({"result":200,"fileName_list":["a","b"]})");
  // The hook is a plain function pointer, so its lambda can capture nothing and gets its state
  // through the context pointer. This object lives on the test's stack and must not be used by a
  // hook that runs after the test body.
  struct NESTING {
    CScriptedServer* pServer;
    CPlugFaultRecord* pPlug;
    bool bNested;
  } nesting{&m_server, m_pPlug, false};
  m_ui.Record().pOnCallContext = &nesting;
  m_ui.Record().pfnOnCall = [](const TESTUI_CALL&, void* pContext) {
    NESTING& n = *static_cast<NESTING*>(pContext);
    if (n.bNested) return;
    // Set before the nested query, because that query calls the library and so enters this hook
    // again; otherwise the nesting would never end.
    n.bNested = true;
    n.pServer->Reply("getFileName_list", R"({"result":200,"fileName_list":["z"]})");
    PluginModule().pfnGetFRFileByGroupCode("G2", n.pPlug);
  };

  PluginModule().pfnGetFRFileByGroupCode("G1", m_pPlug);

  ASSERT_EQ(m_ui.Calls().size(), 2u);
  // The outer call was recorded before its hook ran, so it comes first and the nested one second.
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(m_ui.Calls()[0].lstFileNames, (NAMES{"a", "b"}));
  EXPECT_EQ(m_ui.Calls()[1].lstFileNames, NAMES{"z"});
  EXPECT_EQ(m_pPlug->m_fileNameList, NAMES{"z"});
}

TEST_F(QueryFileList, MissingLibraryOrExportSkipsTheCallSilently) {
  m_server.Reply("getFileName_list", R"({"result":200,"fileName_list":["a"]})");
  CRecordingUi bare("testuibare.dll");
  // Gives back the handle from SetUp before it is overwritten; the fixture's recording object
  // holds its own handle, so its record stays readable.
  FreeLibrary(m_pPlug->m_hUILib);
  m_pPlug->m_hUILib = bare.NewHandle();
  PluginModule().pfnGetFRFileByGroupCode("G1", m_pPlug);

  FreeLibrary(m_pPlug->m_hUILib);
  // Cleared after the release so that the second query finds no library and the plug-in does not
  // release the same handle twice.
  m_pPlug->m_hUILib = nullptr;
  PluginModule().pfnGetFRFileByGroupCode("G1", m_pPlug);

  // Both queries still reach the server and fill the object's list; only the callback is left out.
  EXPECT_EQ(m_server.Requests().size(), 2u);
  EXPECT_TRUE(bare.Calls().empty());
  EXPECT_TRUE(m_ui.Calls().empty());
  EXPECT_EQ(m_pPlug->m_fileNameList, NAMES{"a"});
  EXPECT_TRUE(m_root.LogMessages().empty());
}

TEST_F(QueryFileList, WorksWithoutALogObject) {
  // A failing result is chosen because it is the outcome that writes a log line, which here has
  // nowhere to go.
  m_server.Reply("getFileName_list", R"({"result":500})");
  CDebugLog* pLog = m_pPlug->m_pLog;
  m_pPlug->m_pLog = nullptr;

  PluginModule().pfnGetFRFileByGroupCode("G1", m_pPlug);

  // Put back before the fixture destroys the plug-in, so the object ends with the log it started
  // with.
  m_pPlug->m_pLog = pLog;
  EXPECT_EQ(ExportNames(m_ui.Calls()), std::vector<std::string>{"UpdateFRFileList"});
  EXPECT_TRUE(m_root.LogMessages().empty());
}

}  // namespace
