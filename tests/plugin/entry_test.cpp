// What the module hides, tested from inside: DllMain and the launch's GetFRFileList.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "platform/afx_module.h"
#include "platform/module_entry.h"
#include "plugin/faultrecordplug.h"
#include "tests/plugin/support/query_fixture.h"

// Declared by hand with C linkage, so it must keep the same signature as the definition it is
// linked to.
extern "C" CQPPlugInCore* CreatePlugIn(const char* pszArg);

namespace {

typedef std::list<std::string> NAMES;
typedef std::vector<std::string> LINES;

// Any address stands for the module instance; the framework only records it.
HINSTANCE TestInstance() {
  // Static, so the address stays valid and is the same on each call; attach and detach must name
  // the same instance.
  static int nAnchor;
  return reinterpret_cast<HINSTANCE>(&nAnchor);
}

TEST(PluginEntry, FailedRegistrationMakesTheModuleRefuseToCreatePlugIns) {
  // The null instance is what makes the registration fail: attach answers 0, no record is counted
  // and the factory gives null. A detach after that still answers 1.
  EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr), 0);
  EXPECT_EQ(AfxDynLinkLibraryCount(nullptr), 0);
  EXPECT_EQ(CreatePlugIn("x"), nullptr);
  EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr), 1);
}

TEST(PluginEntry, AttachRegistersOneRecordAndDetachDropsIt) {
  CPluginRoot root;
  ASSERT_EQ(DllMain(TestInstance(), DLL_PROCESS_ATTACH, nullptr), 1);
  EXPECT_EQ(AfxDynLinkLibraryCount(TestInstance()), 1);
  CQPPlugInCore* pPlugIn = CreatePlugIn("x");
  // EXPECT and not ASSERT: a fatal failure would return before the detach below and leave the
  // record behind for later tests. Deleting a null pointer does nothing, so going on is harmless.
  EXPECT_NE(pPlugIn, nullptr);
  delete pPlugIn;

  // Thread notifications answer 1 but add and drop no record, so the count stays at the 1 that
  // process attach made.
  EXPECT_EQ(DllMain(TestInstance(), DLL_THREAD_ATTACH, nullptr), 1);
  EXPECT_EQ(DllMain(TestInstance(), DLL_THREAD_DETACH, nullptr), 1);
  EXPECT_EQ(AfxDynLinkLibraryCount(TestInstance()), 1);

  EXPECT_EQ(DllMain(TestInstance(), DLL_PROCESS_DETACH, nullptr), 1);
  EXPECT_EQ(AfxDynLinkLibraryCount(nullptr), 0);
  EXPECT_EQ(CreatePlugIn("x"), nullptr);
}

// The launch form: a plug-in object built here directly, with the recording library loaded to
// show that nothing is delivered to it.
class LaunchFileList : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root.PointAtServer(m_server.Port());
    m_pPlug = std::make_unique<CPlugFaultRecord>("test");
    m_pPlug->m_hUILib = m_ui.NewHandle();
    // An old name is put in first, so a case that expects an empty list fails if the call leaves
    // earlier contents in place.
    m_pPlug->m_fileNameList = {"stale"};
  }

  // Members are destroyed in reverse order. The plug-in stands last so that it goes first, while
  // the UI recorder, the server and the root it was set up with still exist.
  CPluginRoot m_root;
  CScriptedServer m_server;
  CRecordingUi m_ui;
  std::unique_ptr<CBarePort> m_pRefusing;
  std::unique_ptr<CPlugFaultRecord> m_pPlug;
};

struct LAUNCH_CASE {
  const char* pszName;
  bool bRefused;
  std::string strReply;
  NAMES expectedNames;
  LINES expectedLog;
};
void PrintTo(const LAUNCH_CASE& c, std::ostream* pOut) { *pOut << c.pszName; }

// This line carries no error code, so a result of 500, a missing result and a refused connection
// all expect the same text.
const char kFailLine[] = "Get fileList return faild: groupName = G1 type: ALL";

const LAUNCH_CASE kLaunchCases[] = {
    {"success", false, R"({"result":200,"fileName_list":["a","b"]})", {"a", "b"}, {}},
    {"failure_500_without_code", false, R"({"result":500})", {}, {kFailLine}},
    {"failure_without_result", false, R"({})", {}, {kFailLine}},
    {"failure_connection_refused_407", true, "", {}, {kFailLine}},
    {"unreadable_silently", false, R"({/*x*/"result":200})", {}, {}},
};

class LaunchFileListCases : public LaunchFileList, public ::testing::WithParamInterface<LAUNCH_CASE> {};

TEST_P(LaunchFileListCases, KeepsTheNamesAndDeliversNothing) {
  if (GetParam().bRefused) {
    // Kept in a fixture member because a local would be gone at the closing brace, before the call
    // below reaches for its port. This also overrides the server address that SetUp chose.
    m_pRefusing = std::make_unique<CBarePort>(false);
    m_root.PointAtServer(m_pRefusing->Port());
  }
  m_server.Reply("getFileName_list", GetParam().strReply);

  m_pPlug->GetFRFileList("G1");

  EXPECT_EQ(m_pPlug->m_fileNameList, GetParam().expectedNames);
  EXPECT_TRUE(m_ui.Calls().empty());
  EXPECT_EQ(m_root.LogMessages(), GetParam().expectedLog);
}

INSTANTIATE_TEST_SUITE_P(Replies, LaunchFileListCases, ::testing::ValuesIn(kLaunchCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(LaunchFileList, PostsTheSameRequestAsTheExportedForm) {
  // The literal is split because a hex escape takes in every hex digit that follows: "\x841" would
  // be read as one escape.
  m_pPlug->GetFRFileList(
      "\xe7\xbb\x84"
      "1");

  std::vector<SERVER_REQUEST> requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].strPath, "/getFileName_list");
  EXPECT_EQ(requests[0].strBody,
            "{\"groupName\":\"\xe7\xbb\x84"
            "1\",\"type\":\"ALL\"}\n");
}

}  // namespace
