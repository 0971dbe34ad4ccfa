// The framework's file objects, the directory search and the replaceable system-call table.
#include <fcntl.h>

#include <string>

#include "platform/afx_file.h"
#include "platform/os_calls.h"
#include "tests/debuglog/log_fixture.h"

namespace {

TEST(LogPlatformFile, RenameNeverReplacesAnExistingFile) {
  CTempFolder temp;
  WriteWholeFile(temp / "a", "aaa");
  WriteWholeFile(temp / "b", "bb");
  // Both names exist, so the call must fail; the two texts differ, so reading them back shows that
  // neither file was moved or overwritten.
  EXPECT_FALSE(CFile::Rename((temp / "a").c_str(), (temp / "b").c_str()));
  EXPECT_EQ(ReadFileText(temp / "a"), "aaa");
  EXPECT_EQ(ReadFileText(temp / "b"), "bb");
  EXPECT_TRUE(CFile::Rename((temp / "a").c_str(), (temp / "c").c_str()));
  EXPECT_EQ(ReadFileText(temp / "c"), "aaa");
  EXPECT_FALSE(CFile::Rename((temp / "missing").c_str(), (temp / "d").c_str()));
  EXPECT_FALSE(CFile::Rename(nullptr, (temp / "d").c_str()));
}

TEST(LogPlatformFile, RemoveDeletesFilesOnly) {
  CTempFolder temp;
  WriteWholeFile(temp / "f", "x");
  MakeFolders(temp / "dir");
  EXPECT_TRUE(CFile::Remove((temp / "f").c_str()));
  EXPECT_FALSE(FileExists(temp / "f"));
  // The name is already gone after the first removal, and a missing file counts as a failure.
  EXPECT_FALSE(CFile::Remove((temp / "f").c_str()));
  EXPECT_FALSE(CFile::Remove((temp / "dir").c_str()));
  EXPECT_FALSE(CFile::Remove(nullptr));
}

TEST(LogPlatformFile, OpenForReadingTellsTheLength) {
  CTempFolder temp;
  WriteWholeFile(temp / "five", "12345");
  CFile file;
  EXPECT_EQ(file.GetLength(), 0u);
  EXPECT_FALSE(file.Open((temp / "missing").c_str(), CFile::modeRead));
  EXPECT_FALSE(file.Open("", CFile::modeRead));
  EXPECT_FALSE(file.Open(temp.Path().c_str(), CFile::modeRead));  // a folder is no file
  // The same object has just failed to open three times, so a failed Open must leave it closed and
  // ready for another try.
  ASSERT_TRUE(file.Open((temp / "five").c_str(), CFile::modeRead | CFile::shareDenyNone));
  EXPECT_EQ(file.GetLength(), 5u);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
}

TEST(LogPlatformFile, TextStreamAppendsAndCreates) {
  CTempFolder temp;
  // modeNoTruncate keeps what modeCreate would otherwise empty: without it the second pass would
  // leave only "two\n".
  const UINT nAppend = CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::typeText;
  // Each pass uses its own stream, so the first line must have reached the file by the time that
  // stream is destroyed.
  for (const char* pszLine : {"one\n", "two\n"}) {
    CStdioFile file;
    ASSERT_TRUE(file.Open((temp / "log").c_str(), nAppend));
    file.WriteString(pszLine);
    file.WriteString(nullptr);
  }
  EXPECT_EQ(ReadFileText(temp / "log"), "one\ntwo\n");
  CStdioFile closed;
  closed.WriteString("nowhere");  // a closed file takes nothing and does not fail
  // The folder "none" does not exist, and modeCreate makes only the file, not its parent folders.
  EXPECT_FALSE(closed.Open((temp / "none/log").c_str(), nAppend));
}

TEST(LogPlatformFile, FindFileTakesTheNameLiterally) {
  CTempFolder temp;
  WriteWholeFile(temp / "abc", "1234");
  MakeFolders(temp / "dir");
  // The link's target is never made, so the search finds "dangling" only if it looks at the link
  // itself and does not follow it.
  ASSERT_EQ(symlink((temp / "nowhere").c_str(), (temp / "dangling").c_str()), 0);
  struct {
    std::string strName;
    BOOL bFound;
    BOOL bDirectory;
  } const kCases[] = {
      {temp / "abc", TRUE, FALSE}, {temp / "ab*", FALSE, FALSE},     {temp / "a?c", FALSE, FALSE},
      {temp / "dir", TRUE, TRUE},  {temp / "dangling", TRUE, FALSE}, {temp / "missing", FALSE, FALSE},
      {"", FALSE, FALSE},
  };
  for (const auto& test : kCases) {
    CFileFind finder;
    EXPECT_EQ(finder.FindFile(test.strName.c_str()), test.bFound) << test.strName;
    // A literal name matches one entry at most, so there is no next one even after a hit. The
    // IsDirectory check below also needs the found entry to survive this call.
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.IsDirectory(), test.bDirectory) << test.strName;
  }
  CFileFind finder;
  ASSERT_TRUE(finder.FindFile((temp / "abc").c_str()));
  EXPECT_EQ(finder.GetLength(), 4u);
  EXPECT_FALSE(finder.FindFile(nullptr));
}

int OpenThatFails(const char*, int, int) {
  errno = EMFILE;
  return -1;
}

TEST(LogPlatformFile, TheSystemCallTableCanBeReplacedAndRestored) {
  CTempFolder temp;
  WriteWholeFile(temp / "f", "x");
  FR_SYSCALL_PTR pOriginal = FrGetSystemCall("open");
  ASSERT_NE(pOriginal, nullptr);
  EXPECT_EQ(FrGetSystemCall("no such call"), nullptr);
  EXPECT_EQ(FrSetSystemCall("no such call", pOriginal), -1);
  // The cast hides the signature from the compiler, so OpenThatFails must take the parameters that
  // callers of "open" pass.
  ASSERT_EQ(FrSetSystemCall("open", reinterpret_cast<FR_SYSCALL_PTR>(OpenThatFails)), 0);
  CFile file;
  EXPECT_FALSE(file.Open((temp / "f").c_str(), CFile::modeRead));
  // A null pointer puts the system's own call back. The table is shared by the whole process, so
  // later tests would fail to open files without this.
  ASSERT_EQ(FrSetSystemCall("open", nullptr), 0);
  EXPECT_EQ(FrGetSystemCall("open"), pOriginal);
  EXPECT_TRUE(file.Open((temp / "f").c_str(), CFile::modeRead));
}

}  // namespace
