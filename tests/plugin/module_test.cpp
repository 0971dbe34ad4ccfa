// The real libfaultrecord.so as the host sees it: exports, trace, CreatePlugIn, lifecycle.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win_api.h"
#include "tests/plugin/support/plugin_harness.h"

namespace {

// Standard output of a shell command.
std::string CommandOutput(const std::string& strCommand) {
  // Stays empty when the pipe can't be opened, so a caller's comparison fails instead of crashing.
  // The command's exit status is not looked at.
  std::string strOutput;
  FILE* pPipe = popen(strCommand.c_str(), "r");
  if (pPipe == nullptr) return strOutput;
  char szBuffer[4096];
  size_t nRead;
  while ((nRead = fread(szBuffer, 1, sizeof szBuffer, pPipe)) > 0) strOutput.append(szBuffer, nRead);
  pclose(pPipe);
  return strOutput;
}

TEST(PluginModule, ExportsExactlyTheFactoryAndTheThreeQueries) {
  // The dynamic table is what a loader can look up, and --defined-only leaves out the symbols the
  // library merely imports. The quotes keep a path with spaces in one piece.
  std::string strSymbols = CommandOutput("nm -D --defined-only '" + SharedLibraryPath("libfaultrecord.so") + "'");
  std::set<std::string> names;
  std::istringstream lines(strSymbols);
  std::string strLine;
  while (std::getline(lines, strLine)) {
    std::istringstream fields(strLine);
    std::string strAddress, strType, strName;
    // nm prints address, type and name; the entry is stored turned round, as in "CreatePlugIn T",
    // where T marks a global symbol in the code section. A line with fewer than three fields is
    // passed over.
    if (fields >> strAddress >> strType >> strName) names.insert(strName + " " + strType);
  }
  // The whole set is compared, so one extra visible symbol fails the test just as a missing one
  // does. On failure the raw nm output is printed.
  EXPECT_EQ(names, (std::set<std::string>{"CreatePlugIn T", "GetChannelInofByFileName T", "GetFRFileByGroupCode T",
                                          "GetFRFileDetail T"}))
      << strSymbols;
}

struct TRACE_CASE {
  const char* pszName;
  // A NAME=value pair, pasted as it stands into the env command line.
  const char* pszSetting;
  const char* pszOutput;
};
void PrintTo(const TRACE_CASE& c, std::ostream* pOut) { *pOut << c.pszName; }

// The order of lines can be relied on because the probe flushes its standard output after "loaded"
// and after "created"; otherwise buffered text could land behind the trace lines, which go to
// standard error.
const TRACE_CASE kTraceCases[] = {
    {"on", "FR_AFX_TRACE=1",
     "FAULTRECORD.DLL Initializing!\nloaded\ncreated yes\nFAULTRECORD.DLL "
     "Terminating!\nunloaded\n"},
    {"off", "FR_AFX_TRACE=0", "loaded\ncreated yes\nunloaded\n"},
};

class PluginModuleTrace : public ::testing::TestWithParam<TRACE_CASE> {};

// The probe loads and unloads the module in a process of its own; the attach trace comes before
// "loaded", the detach trace before "unloaded".
TEST_P(PluginModuleTrace, WritesTheInitialisingAndTerminatingLinesWhenAsked) {
  // KXROOT is removed so that a value in the tester's own environment can't reach the probe. 2>&1
  // is needed because popen hands over standard output only, and the trace is on standard error.
  std::string strOutput = CommandOutput("env -u KXROOT " + std::string(GetParam().pszSetting) + " '" + FR_TEST_PROBE +
                                        "' '" + SharedLibraryPath("libfaultrecord.so") + "' 2>&1");
  EXPECT_EQ(strOutput, GetParam().pszOutput);
}

INSTANTIATE_TEST_SUITE_P(Settings, PluginModuleTrace, ::testing::ValuesIn(kTraceCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

class PluginLifecycle : public ::testing::Test {
 protected:
  // Built before the test body and destroyed after its locals, so each plug-in made in a test is
  // gone before the root.
  CPluginRoot m_root;
};

TEST_F(PluginLifecycle, ConstructionSetsTheDocumentedState) {
  PLUGIN_PTR plugin = NewPlugIn("host argument");
  ASSERT_NE(plugin, nullptr);
  CPlugFaultRecord* pPlug = AsFaultRecord(plugin);

  EXPECT_NE(pPlug->m_pLog, nullptr);
  // Construction loads no UI library; the tests below that need one set the handle themselves.
  EXPECT_EQ(pPlug->m_hUILib, nullptr);
  EXPECT_TRUE(pPlug->m_fileNameList.empty());
  EXPECT_TRUE(pPlug->m_chartDataList.empty());
  EXPECT_TRUE(pPlug->m_chartColorList.empty());
  EXPECT_EQ(pPlug->m_nHostBlockSize, 60);
  EXPECT_EQ(std::string(pPlug->m_strPlugInArg), "host argument");
  EXPECT_TRUE(IsAllZero(pPlug->m_chUILibrary, sizeof pPlug->m_chUILibrary));
  EXPECT_TRUE(pPlug->m_strSpare.IsEmpty());
}

TEST_F(PluginLifecycle, NullArgumentIsKeptAsEmptyText) {
  PLUGIN_PTR plugin = NewPlugIn(nullptr);
  ASSERT_NE(plugin, nullptr);
  EXPECT_TRUE(AsFaultRecord(plugin)->m_strPlugInArg.IsEmpty());
}

TEST_F(PluginLifecycle, InterfaceOperationsAnswerAsTheHostExpects) {
  PLUGIN_PTR plugin = NewPlugIn("x");
  CQPPlugInCore* pCore = plugin.get();

  EXPECT_EQ(pCore->HostOperation2(1, 2, 3, 4), 1);
  pCore->HostOperation3(1, 2, 3, 4, 5);
  EXPECT_EQ(pCore->HostOperation4(1, 2), 1);
  void* pBlock = pCore->GetHostBlock();
  // Both calls must give the same address: the plug-in hands out one block it keeps, and its 60
  // zero bytes agree with the m_nHostBlockSize checked above.
  ASSERT_NE(pBlock, nullptr);
  EXPECT_EQ(pCore->GetHostBlock(), pBlock);
  EXPECT_TRUE(IsAllZero(pBlock, 60));
  EXPECT_EQ(pCore->HostOperation6(), 2);
  EXPECT_EQ(pCore->HostOperation7(9), 0);
  EXPECT_EQ(pCore->HostOperation8(QP_HOST_ARGS_284{}), 0);
  EXPECT_EQ(pCore->HostOperation9(), 0);
  pCore->HostOperation10(1, 2);
  EXPECT_EQ(pCore->HostOperation11(), "");
}

TEST_F(PluginLifecycle, DestroyedWithoutLaunchCallsNothingInTheLibrary) {
  // The recorder is ready, but the plug-in's library handle is still null as construction left it,
  // so the destructor has nothing to call.
  CRecordingUi ui;
  PLUGIN_PTR plugin = NewPlugIn("x");
  plugin.reset();
  EXPECT_TRUE(ui.Calls().empty());
}

// Destruction calls CloseDialog with the parent window, then releases the library; with no other
// handle on it the library is then unloaded.
TEST_F(PluginLifecycle, DestructionClosesTheDialogAndReleasesTheLibrary) {
  std::string strPath = SharedLibraryPath("testui.dll");
  // Declared before the plug-in so that it outlives it: the destructor's CloseDialog call is
  // written here, even if an assertion ends the test early.
  std::vector<TESTUI_CALL> seen;
  PLUGIN_PTR plugin = NewPlugIn("x");
  CPlugFaultRecord* pPlug = AsFaultRecord(plugin);
  pPlug->m_hUILib = LoadLibraryA(strPath.c_str());
  ASSERT_NE(pPlug->m_hUILib, nullptr);
  pPlug->m_hParentWnd = TestParentWnd();
  auto pfnRecord = reinterpret_cast<PFN_TESTUIRECORD>(GetProcAddress(pPlug->m_hUILib, TESTUI_RECORD_EXPORT));
  // The record lives inside the library and disappears when that is unloaded, so it must not be
  // touched after the reset below. Calls are copied out to the test's own vector for this reason.
  TESTUI_RECORD& record = *pfnRecord();
  record = TESTUI_RECORD{};
  record.pOnCallContext = &seen;
  // The callback is a plain function pointer, which a lambda can become only without captures; the
  // vector therefore travels through the context pointer.
  record.pfnOnCall = [](const TESTUI_CALL& call, void* pContext) {
    static_cast<std::vector<TESTUI_CALL>*>(pContext)->push_back(call);
  };

  plugin.reset();

  ASSERT_EQ(ExportNames(seen), std::vector<std::string>{"CloseDialog"});
  EXPECT_EQ(seen[0].hParentWnd, TestParentWnd());
  // RTLD_NOLOAD loads nothing and answers null when the library is not in memory, so null shows
  // that the last handle was given back.
  EXPECT_EQ(dlopen(strPath.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(PluginLifecycle, LibraryWithoutCloseDialogIsStillReleased) {
  std::string strPath = SharedLibraryPath("testuibare.dll");
  PLUGIN_PTR plugin = NewPlugIn("x");
  AsFaultRecord(plugin)->m_hUILib = LoadLibraryA(strPath.c_str());
  // Fatal, because with a null handle the last check would pass without any release having been
  // tested.
  ASSERT_NE(AsFaultRecord(plugin)->m_hUILib, nullptr);

  plugin.reset();

  EXPECT_EQ(dlopen(strPath.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
