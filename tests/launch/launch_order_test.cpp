// The launch's order, the arguments of ShowDialog, a null parent, failed loads and the handles of
// repeated launches, against the real module, the recording library and a loopback server.
#include <climits>
#include <cstring>

#include "platform/win_api.h"
#include "tests/launch/launch_fixture.h"

namespace frtest {
namespace {

namespace fs = std::filesystem;

// The tests here prepare the group catalogue, the settings, the server's reply and a recording
// library on disk, call Launch, and compare the plug-in's fields with the calls the library wrote
// down. EntryPointsZero describes the function pointers of the group table before a library has
// been loaded, ExpectModuleEntryPoints describes them once one is held. CUiRecord::IfLoaded gives
// access to the recorded calls and keeps the library loaded meanwhile, so a test that checks
// release must decide when its record goes. Tests that watch CloseDialog take the record before
// the plug-in is destroyed or reloaded.
bool EntryPointsZero(const FR_GROUP_TABLE& table) {
  return table.pfnGetFRFileByGroupCode == nullptr && table.pfnGetChannelInofByFileName == nullptr &&
         table.pfnGetFRFileDetail == nullptr;
}

class LaunchOrderTest : public LaunchTest {
 protected:
  // Each pointer must equal the module's own export of that name, so a table with swapped or
  // foreign functions fails. The checks are EXPECTs, so the calling test goes on after a mismatch.
  void ExpectModuleEntryPoints(const FR_GROUP_TABLE& table) {
    EXPECT_EQ(ModuleExport("GetFRFileByGroupCode"), reinterpret_cast<void*>(table.pfnGetFRFileByGroupCode));
    EXPECT_EQ(ModuleExport("GetChannelInofByFileName"), reinterpret_cast<void*>(table.pfnGetChannelInofByFileName));
    EXPECT_EQ(ModuleExport("GetFRFileDetail"), reinterpret_cast<void*>(table.pfnGetFRFileDetail));
  }
};

// What the plug-in held while the server was answering the initial file-list request.
struct AtRequest {
  // The number and the flags start at the opposite of what the test expects (-1 against 3, true
  // against false, false against true), so a hook that never ran cannot pass.
  int nCount = -1;
  std::string strBKColor;
  std::list<std::string> chartColors;
  bool bLibraryLoaded = true;
  bool bEntryPointsZero = false;
};

TEST_F(LaunchOrderTest, GroupsAndSettingsComeFirstThenTheFileListThenTheLibrary) {
  WriteGroups(NumberedGroups(3));
  WriteSettings("BKColor=1,2,3\n", "[ChartColor]\nChartNum=1\nChart1=4,5,6\n");
  fs::path ui = AddUiLibrary("faultRecorduid.dll");
  // The names are unsorted and one occurs twice, so a launch that sorted the list or dropped
  // repeats would show.
  m_server.SetReply(R"({"result":200,"fileName_list":["b.cfg","a.cfg","b.cfg"]})");
  AtRequest seen;
  // The snapshot has to be taken in the middle of the launch: once Launch returns, the library is
  // loaded and the entry points are filled, and the order can no longer be seen. The lambda refers
  // to seen and ui, so both must outlive the request.
  m_server.SetHook([&] {
    seen.nCount = m_pPlug->m_groupTable.count;
    seen.strBKColor = m_pPlug->m_chBKColor;
    seen.chartColors = m_pPlug->m_chartColorList;
    seen.bLibraryLoaded = IsLoaded(ui);
    seen.bEntryPointsZero = EntryPointsZero(m_pPlug->m_groupTable);
  });

  ASSERT_EQ(1, Launch());

  ASSERT_EQ(1u, m_server.Bodies().size());
  EXPECT_NE(std::string::npos, m_server.Bodies()[0].find(R"("groupName":"G1")")) << m_server.Bodies()[0];
  EXPECT_EQ(3, seen.nCount);
  EXPECT_EQ("1,2,3", seen.strBKColor);
  EXPECT_EQ(std::list<std::string>{"4,5,6"}, seen.chartColors);
  EXPECT_FALSE(seen.bLibraryLoaded) << "the library loads after the file list";
  EXPECT_TRUE(seen.bEntryPointsZero) << "entry points are stored after the load";
  auto record = CUiRecord::IfLoaded(ui);
  ASSERT_TRUE(record);
  ASSERT_EQ(std::vector<std::string>{"ShowDialog"}, record->ExportNames());
  // This checks the library's copy made during the call, not the plug-in's table now, which shows
  // that the pointers were in place before ShowDialog ran.
  ExpectModuleEntryPoints(record->Calls()[0].groupTable);
  EXPECT_EQ((std::list<std::string>{"b.cfg", "a.cfg", "b.cfg"}), record->Calls()[0].lstFileNames);
  EXPECT_TRUE(LogHas("Loading UI library: faultRecorduid.dll"));
}

TEST_F(LaunchOrderTest, ShowDialogReceivesEveryArgument) {
  WriteGroups(NumberedGroups(2));
  WriteSettings("GridLineVisible=0\nBKColor=10,20,30\n", "[ChartColor]\nChartNum=2\nChart1=1,1,1\nChart2=2,2,2\n");
  m_server.SetReply(R"({"result":200,"fileName_list":["x.cfg"]})");
  fs::path ui = AddUiLibrary("faultRecorduid.dll");
  // Width is right minus left and height is bottom minus top, passed on even when zero or
  // negative: 100 to 50 gives -50. In the last row INT_MAX minus INT_MIN is 4294967295, which is
  // -1 in 32 bits.
  const struct {
    int left, top, right, bottom;
    int32_t nWidth, nHeight;
  } rects[] = {
      {10, 20, 110, 220, 100, 200},
      {-5, -6, -5, -6, 0, 0},
      {100, 100, 50, 40, -50, -60},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, -1, -1},
  };
  for (size_t i = 0; i < sizeof(rects) / sizeof(rects[0]); ++i) {
    const auto& rect = rects[i];
    SCOPED_TRACE(testing::Message() << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom);
    ASSERT_EQ(1, Launch(rect.left, rect.top, rect.right, rect.bottom));
    auto record = CUiRecord::IfLoaded(ui);
    ASSERT_TRUE(record);
    // The same object is launched on every turn and the record grows by one call each time, so
    // back() belongs to this turn's rectangle.
    ASSERT_EQ(i + 1, record->Calls().size());
    const TESTUI_CALL& call = record->Calls().back();
    EXPECT_EQ("ShowDialog", call.strExport);
    EXPECT_FALSE(call.bParamNull);
    HWND hParam = call.uiParam.hParentWnd;  // a copy: the packed record leaves it 4-byte aligned
    EXPECT_EQ(m_parentWnd.m_hWnd, hParam);
    EXPECT_EQ(rect.left, call.uiParam.x);
    EXPECT_EQ(rect.top, call.uiParam.y);
    EXPECT_EQ(rect.nWidth, call.uiParam.width);
    EXPECT_EQ(rect.nHeight, call.uiParam.height);
    // The library gets the address of the plug-in's own table, not of a copy, so the table must
    // stay in place while a dialog uses it.
    EXPECT_EQ(&m_pPlug->m_groupTable, call.pGroupTable);
    // The bytes recorded during the call still match the table, so nothing was filled in or
    // changed after ShowDialog.
    EXPECT_EQ(0, std::memcmp(&m_pPlug->m_groupTable, &call.groupTable, sizeof(FR_GROUP_TABLE)));
    EXPECT_EQ(2, call.groupTable.count);
    EXPECT_EQ(std::list<std::string>{"x.cfg"}, call.lstFileNames);
    EXPECT_EQ((std::list<std::string>{"1,1,1", "2,2,2"}), call.lstChartColors);
    EXPECT_EQ(0, call.nGridLineVisible);
    EXPECT_FALSE(call.bBKColorNull);
    EXPECT_EQ("10,20,30", call.strBKColor);
    EXPECT_EQ(m_pPlug, call.pPlug);
  }
  EXPECT_EQ(m_parentWnd.m_hWnd, m_pPlug->m_hParentWnd);
}

TEST_F(LaunchOrderTest, NullParentChangesNothing) {
  // On a new object the null parent must end the call before anything is written; not even the log
  // file may appear.
  CreatePlugIn();
  EXPECT_EQ(0, m_pCore->ShowPlugIn(nullptr, 0, 0, 10, 10, 0, 0, 0));
  EXPECT_FALSE(fs::exists(m_root.Path() / "log" / "FAULTRECORD" / "plugin_FR.log"));

  WriteGroups(NumberedGroups(1));
  WriteSettings("BKColor=1,2,3\n");
  fs::path ui = AddUiLibrary("faultRecorduid.dll");
  ASSERT_EQ(1, Launch());
  FR_GROUP_TABLE tableBefore;
  // The later memcmp compares padding too, which a plain assignment need not copy, so the bytes
  // are copied whole.
  std::memcpy(&tableBefore, &m_pPlug->m_groupTable, sizeof(tableBefore));
  size_t nLogLines = LogLines().size();

  // The files now differ from what the object holds (5 groups against 1, another colour), so a
  // call that read them before testing the parent would be noticed.
  WriteGroups(NumberedGroups(5));
  WriteSettings("BKColor=9,9,9\n");
  EXPECT_EQ(0, m_pCore->ShowPlugIn(nullptr, 0, 0, 10, 10, 0, 0, 0));

  EXPECT_EQ(0, std::memcmp(&tableBefore, &m_pPlug->m_groupTable, sizeof(tableBefore)));
  EXPECT_STREQ("1,2,3", m_pPlug->m_chBKColor);
  EXPECT_EQ(m_parentWnd.m_hWnd, m_pPlug->m_hParentWnd);
  // The one request comes from the successful launch; the null parent must not cause a second.
  EXPECT_EQ(1u, m_server.Bodies().size());
  EXPECT_EQ(nLogLines, LogLines().size());
  auto record = CUiRecord::IfLoaded(ui);
  ASSERT_TRUE(record);
  EXPECT_EQ(1u, record->Calls().size());
}

TEST_F(LaunchOrderTest, LibraryThatCannotBeLoaded) {
  // Windows reports 126 when a module is not found and 193 when the file is not a valid image; the
  // log line must carry the code that fits the case.
  const struct {
    const char* pszCase;
    const char* pszFileText;  // null: no file of that name anywhere
    const char* pszLogLine;
  } cases[] = {
      {"missing", nullptr, "LoadLibrary(faultRecorduid.dll) Error!---> ErrorCode: 126"},
      {"not a library", "plain text", "LoadLibrary(faultRecorduid.dll) Error!---> ErrorCode: 193"},
  };
  WriteGroups(NumberedGroups(2));
  for (const auto& test : cases) {
    SCOPED_TRACE(test.pszCase);
    fs::remove(m_moduleDir.Path() / "faultRecorduid.dll");
    if (test.pszFileText) WriteFileText(m_moduleDir.Path() / "faultRecorduid.dll", test.pszFileText);
    // A new object for each case means that the null handle and the zero entry points result from
    // this failed load.
    CreatePlugIn();
    EXPECT_EQ(0, Launch());
    EXPECT_EQ(nullptr, m_pPlug->m_hUILib);
    EXPECT_EQ(2, m_pPlug->m_groupTable.count) << "the catalogue is built before the load";
    EXPECT_TRUE(EntryPointsZero(m_pPlug->m_groupTable));
    EXPECT_TRUE(LogHas(test.pszLogLine));
    EXPECT_FALSE(LogHas("Loading UI library"));
    DestroyPlugIn();
  }
}

TEST_F(LaunchOrderTest, LibraryWithoutShowDialogAnswersOneAndIsReleasedAtDestruction) {
  fs::path ui = AddUiLibrary("faultRecorduid.dll", FR_TESTUI_BARE_FILE);
  EXPECT_EQ(1, Launch());
  // The handle is kept although the library lacks the export; without it the destructor could not
  // release the library.
  EXPECT_NE(nullptr, m_pPlug->m_hUILib);
  ExpectModuleEntryPoints(m_pPlug->m_groupTable);
  EXPECT_TRUE(LogHas("Loading UI library: faultRecorduid.dll"));
  {
    // The record has a handle of its own. It must go at the end of this block, or the library
    // would still be loaded at the last check.
    auto record = CUiRecord::IfLoaded(ui);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->Calls().empty());
  }
  DestroyPlugIn();
  EXPECT_FALSE(IsLoaded(ui));
}

// The test holds a handle of its own: after the plug-in is gone the library must still be
// loaded (no handle released twice) and must go with the test's handle (none kept).
void ExpectReleasedOnce(const fs::path& ui, std::unique_ptr<CUiRecord>& record, const std::vector<std::string>& calls) {
  ASSERT_TRUE(IsLoaded(ui)) << "a handle was released twice";
  EXPECT_EQ(calls, record->ExportNames());
  // The caller's pointer is passed by reference, so this drops the test's handle, the last one if
  // the plug-in released exactly its own.
  record.reset();
  EXPECT_FALSE(IsLoaded(ui)) << "a handle was kept";
}

TEST_F(LaunchOrderTest, RepeatedLaunchesHoldOneHandle) {
  fs::path ui = AddUiLibrary("faultRecorduid.dll");
  // Loading a library again raises its reference count. A plug-in that kept all three references
  // but released one would leave the library loaded at the end.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(1, Launch());
  auto record = CUiRecord::IfLoaded(ui);
  ASSERT_TRUE(record);
  DestroyPlugIn();
  ASSERT_TRUE(IsLoaded(ui));
  EXPECT_EQ(m_parentWnd.m_hWnd, record->Calls().back().hParentWnd);
  // Launching the same library again does not close the dialog in between: three ShowDialog calls,
  // then one CloseDialog at destruction.
  ExpectReleasedOnce(ui, record, {"ShowDialog", "ShowDialog", "ShowDialog", "CloseDialog"});
}

TEST_F(LaunchOrderTest, FailedReloadKeepsTheEarlierLibrary) {
  WriteGroups(NumberedGroups(1));
  WriteSettings("UILibrary=uiA.dll\n");
  fs::path ui = AddUiLibrary("uiA.dll");
  ASSERT_EQ(1, Launch());
  HMODULE hFirst = m_pPlug->m_hUILib;
  // Saved because the fixture's handle is replaced below; CloseDialog must later receive this one.
  HWND hFirstParent = m_parentWnd.m_hWnd;
  auto record = CUiRecord::IfLoaded(ui);
  ASSERT_TRUE(record);

  WriteSettings("UILibrary=missing.dll\n");
  // A different parent for the failing launch shows whether the plug-in wrongly takes it over for
  // the dialog that is still open.
  m_parentWnd.m_hWnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7777));
  EXPECT_EQ(0, Launch());
  EXPECT_TRUE(LogHas("LoadLibrary(missing.dll) Error!---> ErrorCode: 126"));
  EXPECT_EQ(hFirst, m_pPlug->m_hUILib);
  // The kept dialog holds the rebuilt table and queries through it.
  ExpectModuleEntryPoints(m_pPlug->m_groupTable);
  EXPECT_EQ(1, m_pPlug->m_groupTable.count);
  // 27 bytes and the 5 of "d.dll" make 32, one more than fits, so this launch fails before any
  // load is tried.
  WriteSettings(std::string("UILibrary=") + std::string(27, 'n') + "\n");
  m_parentWnd.m_hWnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x8888));
  EXPECT_EQ(0, Launch()) << "a name that does not fit";
  EXPECT_EQ(hFirst, m_pPlug->m_hUILib);
  ExpectModuleEntryPoints(m_pPlug->m_groupTable);

  DestroyPlugIn();
  // Two calls in all: the failed launches neither closed the dialog nor opened another.
  ASSERT_EQ(2u, record->Calls().size());
  EXPECT_EQ(hFirstParent, record->Calls()[1].hParentWnd) << "closed in the window it was opened in";
  ExpectReleasedOnce(ui, record, {"ShowDialog", "CloseDialog"});
}

TEST_F(LaunchOrderTest, ReloadOfAnotherLibraryClosesAndReleasesTheEarlierOne) {
  WriteSettings("UILibrary=uiA.dll\n");
  fs::path uiA = AddUiLibrary("uiA.dll");
  fs::path uiB = AddUiLibrary("uiB.dll");
  ASSERT_EQ(1, Launch());
  // Taken before the reload, so that the CloseDialog call made during it can still be read.
  auto recordA = CUiRecord::IfLoaded(uiA);
  ASSERT_TRUE(recordA);
  HWND hFirstParent = m_parentWnd.m_hWnd;

  WriteSettings("UILibrary=uiB.dll\n");
  m_parentWnd.m_hWnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7777));
  ASSERT_EQ(1, Launch());
  // The second call is already there while the plug-in lives, so the earlier dialog is closed by
  // the reload, not by the destructor.
  ASSERT_EQ(2u, recordA->Calls().size());
  EXPECT_EQ(hFirstParent, recordA->Calls()[1].hParentWnd) << "closed in the window it was opened in";
  ExpectReleasedOnce(uiA, recordA, {"ShowDialog", "CloseDialog"});

  auto recordB = CUiRecord::IfLoaded(uiB);
  ASSERT_TRUE(recordB);
  DestroyPlugIn();
  ExpectReleasedOnce(uiB, recordB, {"ShowDialog", "CloseDialog"});
}

TEST_F(LaunchOrderTest, FailedFileListStillOpensTheDialog) {
  WriteGroups(NumberedGroups(1));
  // A result other than 200 leaves the list empty but does not stop the launch.
  m_server.SetReply(R"({"result":500})");
  fs::path ui = AddUiLibrary("faultRecorduid.dll");
  ASSERT_EQ(1, Launch());
  auto record = CUiRecord::IfLoaded(ui);
  ASSERT_TRUE(record);
  ASSERT_EQ(1u, record->Calls().size());
  EXPECT_TRUE(record->Calls()[0].lstFileNames.empty());
}

TEST_F(LaunchOrderTest, EmptyCatalogueAsksNoFileListAndKeepsTheLastOne) {
  WriteGroups(NumberedGroups(1));
  m_server.SetReply(R"({"result":200,"fileName_list":["a.cfg","b.cfg"]})");
  fs::path ui = AddUiLibrary("faultRecorduid.dll");
  ASSERT_EQ(1, Launch());
  // With no group to ask about, no request is sent: the server still counts one body, and the
  // second ShowDialog gets a count of 0 with the names of the first reply.
  WriteGroups({});
  ASSERT_EQ(1, Launch());
  EXPECT_EQ(1u, m_server.Bodies().size());
  auto record = CUiRecord::IfLoaded(ui);
  ASSERT_TRUE(record);
  ASSERT_EQ(2u, record->Calls().size());
  EXPECT_EQ(0, record->Calls()[1].groupTable.count);
  EXPECT_EQ((std::list<std::string>{"a.cfg", "b.cfg"}), record->Calls()[1].lstFileNames);
}

}  // namespace
}  // namespace frtest
