// Replies no real exchange produces: an empty text, and a request client that throws.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "plugin/faultrecordplug.h"
#include "plugin/fr_queries.h"
#include "tests/plugin/support/plugin_harness.h"
#include "tests/plugin/support/scripted_transport.h"

namespace {

// Runs four of the plugin's queries against a scripted request client, so that no server is
// needed. Each table entry pairs a query with the log lines an empty reply must leave. The fixture
// gives every run a new plugin and a recording user interface, through which the tests count
// requests and callbacks.
typedef std::vector<std::string> LINES;

struct FORM_CASE {
  const char* pszName;
  void (*pfnRun)(CPlugFaultRecord* pPlug);
  LINES expectedEmptyLog;
};
void PrintTo(const FORM_CASE& c, std::ostream* pOut) { *pOut << c.pszName; }

const FORM_CASE kForms[] = {
    {"exported_file_list",
     [](CPlugFaultRecord* p) { GetFRFileByGroupCode("G1", p); },
     {"getFRFileList strCallback is Empty !"}},
    {"launch_file_list", [](CPlugFaultRecord* p) { p->GetFRFileList("G1"); }, {"getFRFileList strCallback is Empty !"}},
    {"channel_info",
     [](CPlugFaultRecord* p) { GetChannelInofByFileName("F1", "G1", p); },
     {"GetChannelInofByFileName strCallback is Empty !"}},
    {"file_detail",
     [](CPlugFaultRecord* p) { GetFRFileDetail("F1", "G1", {"A"}, 0, p); },
     {"GetFRFileDetail SendReq Begin ****", "GetFRFileDetail SendReq End", "GetFRFileDetail strCallback is Empty !"}},
};

class ScriptedReply : public ::testing::TestWithParam<FORM_CASE> {
 protected:
  void SetUp() override {
    // The script is shared between tests, so it is reset here; otherwise bThrow and the recorded
    // names would carry over.
    ScriptedTransport() = SCRIPTED_TRANSPORT{};
    m_pPlug = std::make_unique<CPlugFaultRecord>("test");
    m_pPlug->m_hUILib = m_ui.NewHandle();
    // Old entries make it visible when a query does not empty its list.
    m_pPlug->m_fileNameList = {"stale"};
    m_pPlug->m_chartDataList = {"stale"};
  }

  CPluginRoot m_root;
  CRecordingUi m_ui;
  // Declared last, so the plugin is destroyed before the user interface and the root it was given.
  std::unique_ptr<CPlugFaultRecord> m_pPlug;
};

TEST_P(ScriptedReply, EmptyReplyIsLoggedAndEndsWithoutCallback) {
  GetParam().pfnRun(m_pPlug.get());

  EXPECT_EQ(ScriptedTransport().requestNames.size(), 1u);
  EXPECT_TRUE(m_ui.Calls().empty());
  EXPECT_EQ(m_root.LogMessages(), GetParam().expectedEmptyLog);
  // Each query empties its list before it asks; the channel query keeps none.
  std::string strForm = GetParam().pszName;
  // Matches both exported_file_list and launch_file_list, which fill the same list.
  if (strForm.find("file_list") != std::string::npos) {
    EXPECT_TRUE(m_pPlug->m_fileNameList.empty());
  }
  if (strForm == "file_detail") {
    EXPECT_TRUE(m_pPlug->m_chartDataList.empty());
  }
}

TEST_P(ScriptedReply, ThrowingClientDoesNotEscapeTheQuery) {
  ScriptedTransport().bThrow = true;

  EXPECT_NO_THROW(GetParam().pfnRun(m_pPlug.get()));

  // The one recorded request shows that the query did reach the throwing client and did not end
  // before it.
  EXPECT_EQ(ScriptedTransport().requestNames.size(), 1u);
  EXPECT_TRUE(m_ui.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, ScriptedReply, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.pszName); });

}  // namespace
