// The Windows calls of the log on POSIX: host path, local time, folder creation.
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/win_api.h"
#include "tests/debuglog/log_fixture.h"

namespace {

// Compares the Windows calls with what the system itself reports: the link /proc/self/exe for the
// program's path and the C run time for the local time. Folder creation is tried inside a
// temporary folder. The three tests share nothing and may run in any order.
TEST(LogPlatformWinCalls, ModuleFileNameOfTheHostAndItsCut) {
  char szExe[4096] = {0};
  // readlink writes no terminating null; the zeroed buffer and the size less one supply it.
  ASSERT_GT(readlink("/proc/self/exe", szExe, sizeof(szExe) - 1), 0);
  std::string strExe = szExe;
  char szPath[512];
  EXPECT_EQ(GetModuleFileNameA(nullptr, szPath, sizeof(szPath)), strExe.size());
  EXPECT_EQ(std::string(szPath), strExe);
  char szSmall[8];
  EXPECT_EQ(GetModuleFileNameA(nullptr, szSmall, sizeof(szSmall)), sizeof(szSmall));
  // A buffer of 8 takes 7 characters and the null, and a result equal to the buffer size tells the
  // caller of the cut.
  EXPECT_EQ(std::string(szSmall), strExe.substr(0, 7));
  EXPECT_EQ(GetModuleFileNameA(nullptr, szSmall, 0), 0u);
}

TEST(LogPlatformWinCalls, LocalTimeAgreesWithTheCRunTime) {
  // A minute, day or year may turn between the calls, so a field may match either side.
  time_t tBefore = time(nullptr);
  SYSTEMTIME st;
  GetLocalTime(&st);
  time_t tAfter = time(nullptr);
  struct tm tmBefore, tmAfter;
  localtime_r(&tBefore, &tmBefore);
  localtime_r(&tAfter, &tmAfter);
  EXPECT_TRUE(st.wYear == tmBefore.tm_year + 1900 || st.wYear == tmAfter.tm_year + 1900);
  EXPECT_TRUE(st.wDay == tmBefore.tm_mday || st.wDay == tmAfter.tm_mday);
  EXPECT_TRUE(st.wMinute == tmBefore.tm_min || st.wMinute == tmAfter.tm_min);
  EXPECT_LT(st.wMilliseconds, 1000);
  EXPECT_GE(st.wMonth, 1);
  EXPECT_LE(st.wMonth, 12);
  // Returning without a crash is the whole test here.
  GetLocalTime(nullptr);
}

TEST(LogPlatformWinCalls, CreateDirectoryMakesOneLevel) {
  CTempFolder temp;
  EXPECT_TRUE(CreateDirectoryA((temp / "a").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA((temp / "a").c_str(), nullptr));    // exists
  EXPECT_FALSE(CreateDirectoryA((temp / "x/y").c_str(), nullptr));  // parent missing
  EXPECT_FALSE(CreateDirectoryA("", nullptr));
  EXPECT_FALSE(CreateDirectoryA(nullptr, nullptr));
}

}  // namespace
