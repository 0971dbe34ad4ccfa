// LoadLibraryA, GetProcAddress, FreeLibrary and GetLastError on real shared objects.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/win_api.h"
#include "tests/plugin/support/plugin_harness.h"

namespace {

// A bare name is found beside the calling module: testuibeside.dll is built into this test's
// own folder and nowhere on the system's search path.
TEST(PlatformLibrary, BareNameIsFoundBesideTheCallingModule) {
  HMODULE hLib = LoadLibraryA("testuibeside.dll");
  ASSERT_NE(hLib, nullptr);
  EXPECT_NE(GetProcAddress(hLib, "UpdateChart"), nullptr);
  EXPECT_TRUE(FreeLibrary(hLib));
}

TEST(PlatformLibrary, SameLibraryTwiceGivesHandlesOnOneCopy) {
  std::string strPath = SharedLibraryPath("testui.dll");
  HMODULE hFirst = LoadLibraryA(strPath.c_str());
  HMODULE hSecond = LoadLibraryA(strPath.c_str());
  ASSERT_NE(hFirst, nullptr);
  EXPECT_EQ(GetProcAddress(hFirst, TESTUI_RECORD_EXPORT), GetProcAddress(hSecond, TESTUI_RECORD_EXPORT));
  EXPECT_TRUE(FreeLibrary(hSecond));
  EXPECT_TRUE(FreeLibrary(hFirst));
}

TEST(PlatformLibrary, MissingExportAnswersNullWithErrorCode127) {
  HMODULE hLib = LoadLibraryA(SharedLibraryPath("testuibare.dll").c_str());
  ASSERT_NE(hLib, nullptr);
  EXPECT_EQ(GetProcAddress(hLib, "ShowDialog"), nullptr);
  EXPECT_EQ(GetLastError(), 127u);
  // A function of a library it depends on is no export of its own.
  EXPECT_EQ(GetProcAddress(hLib, "malloc"), nullptr);
  EXPECT_EQ(GetLastError(), 127u);
  FreeLibrary(hLib);
}

struct LOAD_FAILURE_CASE {
  const char* pszName;
  std::string strFile;
  DWORD dwError;
};
void PrintTo(const LOAD_FAILURE_CASE& c, std::ostream* pOut) { *pOut << c.pszName; }

class PlatformLibraryLoadFailure : public ::testing::TestWithParam<LOAD_FAILURE_CASE> {};

TEST_P(PlatformLibraryLoadFailure, AnswersNullAndTheWindowsErrorCode) {
  CPluginRoot root;
  std::string strFile = GetParam().strFile;
  if (strFile == "<text file>") {
    strFile = (root.Path() / "notalibrary.dll").string();
    FILE* pFile = std::fopen(strFile.c_str(), "w");
    std::fputs("not a library\n", pFile);
    std::fclose(pFile);
  }
  EXPECT_EQ(LoadLibraryA(strFile.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), GetParam().dwError);
}

const LOAD_FAILURE_CASE kLoadFailures[] = {
    {"missing_bare_name", "frnosuchlibraryd.dll", 126},
    {"missing_path", "/nonexistent/frnosuchlibraryd.dll", 126},
    {"file_that_is_no_library", "<text file>", 193},
    {"empty_name", "", 87},
};

INSTANTIATE_TEST_SUITE_P(Names, PlatformLibraryLoadFailure, ::testing::ValuesIn(kLoadFailures),
                         [](const auto& info) { return std::string(info.param.pszName); });

}  // namespace
