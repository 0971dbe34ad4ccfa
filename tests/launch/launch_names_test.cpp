// The file name of the user-interface library: default, "d.dll" suffix, its bound and repeats.
#include "tests/launch/launch_fixture.h"

namespace frtest {
namespace {

namespace fs = std::filesystem;

class LaunchNamesTest : public LaunchTest {
 protected:
  // Launches a fresh plug-in object; answers the launch's result.
  BOOL LaunchFresh() {
    DestroyPlugIn();
    CreatePlugIn();
    return Launch();
  }
  // True when the copy strName got exactly one ShowDialog.
  bool ShownBy(const std::string& strName) {
    auto record = CUiRecord::IfLoaded(m_moduleDir.Path() / strName);
    return record && record->ExportNames() == std::vector<std::string>{"ShowDialog"};
  }
};

struct NameCase {
  const char* pszConfigured;  // null: no UILibrary key
  const char* pszLoaded;      // null: nothing may be loaded
};

const NameCase kNameCases[] = {
    {nullptr, "faultRecorduid.dll"},
    {"", "faultRecorduid.dll"},
    {"faultRecordui", "faultRecorduid.dll"},
    {"faultRecorduid.dll", "faultRecorduid.dll"},
    {"ui.DLL", "ui.DLLd.dll"},
    {"ui.dll.1", "ui.dll.1"},
    {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyzd.dll"},       // 26 bytes: 31 with the suffix
    {"abcdefghijklmnopqrstuvwxyz0.dll", "abcdefghijklmnopqrstuvwxyz0.dll"},  // 31 bytes with ".dll"
    {"abcdefghijklmnopqrstuvwxyz0", nullptr},                                // 27 bytes: the suffix does not fit
};

TEST_F(LaunchNamesTest, NameCases) {
  for (const NameCase& test : kNameCases) {
    std::string strConfigured = test.pszConfigured ? test.pszConfigured : "(no key)";
    SCOPED_TRACE(strConfigured);
    WriteSettings(test.pszConfigured ? std::string("UILibrary=") + test.pszConfigured + "\n" : "");
    if (test.pszLoaded && !fs::exists(m_moduleDir.Path() / test.pszLoaded)) AddUiLibrary(test.pszLoaded);
    if (!test.pszLoaded) AddUiLibrary((strConfigured + "d.dll").substr(0, 31));  // the name cut
    if (test.pszLoaded) {
      EXPECT_EQ(1, LaunchFresh());
      EXPECT_STREQ(test.pszLoaded, m_pPlug->m_chUILibrary);
      EXPECT_TRUE(ShownBy(test.pszLoaded));
    } else {
      EXPECT_EQ(0, LaunchFresh());
      EXPECT_EQ(nullptr, m_pPlug->m_hUILib);
      EXPECT_TRUE(
          LogHas("UI library name " + strConfigured + " does not fit 31 bytes with the suffix d.dll; not loaded"));
    }
  }
}

TEST_F(LaunchNamesTest, ConfiguredNameLongerThanItsFieldIsNotLoadedCut) {
  // Cut to its first 31 bytes the name would still hold ".dll" and name an existing library.
  const std::string strConfigured = "faultRecorduid.dll.with-a-long-tail";
  const std::string strCut = strConfigured.substr(0, 31);
  WriteSettings("UILibrary=" + strConfigured + "\n");
  fs::path cut = AddUiLibrary(strCut);
  EXPECT_EQ(0, LaunchFresh());
  EXPECT_FALSE(IsLoaded(cut));
  EXPECT_EQ(nullptr, m_pPlug->m_hUILib);
  EXPECT_TRUE(
      LogHas("UI library name in FaultRecordSet.ini is longer than 31 bytes (read as " + strCut + "); not loaded"));

  WriteSettings("UILibrary=" + strCut + "\n");
  EXPECT_EQ(1, Launch()) << "the same object loads a name that fits";
  EXPECT_TRUE(IsLoaded(cut));
}

TEST_F(LaunchNamesTest, NoSettingsLoadTheDefaultName) {
  AddUiLibrary("faultRecorduid.dll");
  fs::remove(m_root.Path() / "cfg" / "FaultRecordSet.ini");
  EXPECT_EQ(1, LaunchFresh());
  EXPECT_TRUE(ShownBy("faultRecorduid.dll"));

  CScopedEnv unset("KXROOT", std::nullopt);
  EXPECT_EQ(1, LaunchFresh());
  EXPECT_STREQ("faultRecorduid.dll", m_pPlug->m_chUILibrary);
  EXPECT_TRUE(ShownBy("faultRecorduid.dll"));
}

TEST_F(LaunchNamesTest, RepeatedLaunchNeverDoublesTheSuffix) {
  for (const char* pszConfigured : {"faultRecordui", "ui.DLL"}) {
    SCOPED_TRACE(pszConfigured);
    std::string strLoaded = std::string(pszConfigured) + "d.dll";
    WriteSettings(std::string("UILibrary=") + pszConfigured + "\n");
    AddUiLibrary(strLoaded);
    EXPECT_EQ(1, LaunchFresh());
    EXPECT_EQ(1, Launch()) << "settings read afresh";
    CScopedEnv unset("KXROOT", std::nullopt);
    EXPECT_EQ(1, Launch()) << "settings not read: the name already holds .dll";
    EXPECT_EQ(strLoaded, m_pPlug->m_chUILibrary);
    auto record = CUiRecord::IfLoaded(m_moduleDir.Path() / strLoaded);
    ASSERT_TRUE(record);
    EXPECT_EQ(3u, record->Calls().size());
  }
}

}  // namespace
}  // namespace frtest
