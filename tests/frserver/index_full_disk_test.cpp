// A disk that fills while frserver writes its index, and frees again: the fault injected through
// SQLite's table of system calls, so that its writes to the index fail with ENOSPC as a full file
// system makes them fail, with no privilege and no file system of the test's own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "standins/samplegen/tiny_recordings.h"
#include "support/temp_root.h"
#include "tests/frserver/index_fixture.h"

namespace fs = std::filesystem;

namespace {

// The index's folder, and how many bytes may still be written below it; negative: any number.
std::string g_strFullFolder;
std::atomic<long long> g_nRoomLeft{-1};

bool BelowFullFolder(int fd) {
  char szPath[4096];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), szPath, sizeof szPath - 1);
  return n > 0 && std::string(szPath, static_cast<size_t>(n)).rfind(g_strFullFolder, 0) == 0;
}

// False, with ENOSPC, when nBytes no longer fit.
bool Room(int fd, size_t nBytes) {
  if (g_nRoomLeft.load() < 0 || !BelowFullFolder(fd)) return true;
  if (g_nRoomLeft.fetch_sub(static_cast<long long>(nBytes)) >= static_cast<long long>(nBytes)) return true;
  g_nRoomLeft = 0;
  errno = ENOSPC;
  return false;
}

using FnWrite = ssize_t (*)(int, const void*, size_t);
// SQLite builds itself with 64-bit file offsets (its large-file default), in a 32-bit process too.
using FnPwrite = ssize_t (*)(int, const void*, size_t, off64_t);
sqlite3_syscall_ptr g_pfnWrite = nullptr, g_pfnPwrite = nullptr, g_pfnPwrite64 = nullptr;  // SQLite's own

ssize_t FullWrite(int fd, const void* pData, size_t n) {
  return Room(fd, n) ? reinterpret_cast<FnWrite>(g_pfnWrite)(fd, pData, n) : -1;
}
ssize_t FullPwrite(int fd, const void* pData, size_t n, off64_t at) {
  return Room(fd, n) ? reinterpret_cast<FnPwrite>(g_pfnPwrite)(fd, pData, n, at) : -1;
}
ssize_t FullPwrite64(int fd, const void* pData, size_t n, off64_t at) {
  return Room(fd, n) ? reinterpret_cast<FnPwrite>(g_pfnPwrite64)(fd, pData, n, at) : -1;
}

// SQLite's unix system calls replaced for the scope, and put back after it.
class CFullDisk {
 public:
  CFullDisk() : m_pVfs(sqlite3_vfs_find(nullptr)) {
    Replace("write", g_pfnWrite, reinterpret_cast<sqlite3_syscall_ptr>(FullWrite));
    Replace("pwrite", g_pfnPwrite, reinterpret_cast<sqlite3_syscall_ptr>(FullPwrite));
    Replace("pwrite64", g_pfnPwrite64, reinterpret_cast<sqlite3_syscall_ptr>(FullPwrite64));
  }
  ~CFullDisk() {
    g_nRoomLeft = -1;
    m_pVfs->xSetSystemCall(m_pVfs, nullptr, nullptr);  // every call back to its default
  }
  bool Replaced() const { return m_nReplaced > 0; }

 private:
  void Replace(const char* pszName, sqlite3_syscall_ptr& pfnOriginal, sqlite3_syscall_ptr pfnFull) {
    pfnOriginal = m_pVfs->xGetSystemCall(m_pVfs, pszName);
    if (pfnOriginal != nullptr && m_pVfs->xSetSystemCall(m_pVfs, pszName, pfnFull) == SQLITE_OK) ++m_nReplaced;
  }
  sqlite3_vfs* m_pVfs;
  int m_nReplaced = 0;
};

// Standard error, where the index says what it does, into a file for the scope.
class CCapturedErrors {
 public:
  explicit CCapturedErrors(const fs::path& file) : m_file(file) {
    std::fflush(stderr);
    m_fdSaved = dup(STDERR_FILENO);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~CCapturedErrors() {
    std::fflush(stderr);
    dup2(m_fdSaved, STDERR_FILENO);
    close(m_fdSaved);
  }
  std::string Text() const {
    std::ifstream in(m_file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  size_t Count(const std::string& strLine) const {
    const std::string strText = Text();
    size_t nCount = 0;
    for (size_t at = strText.find(strLine); at != std::string::npos; at = strText.find(strLine, at + 1)) ++nCount;
    return nCount;
  }
  // Until strLine has been said nTimes, within 60 s.
  bool Await(const std::string& strLine, size_t nTimes = 1) const {
    for (int i = 0; i < 6000 && Count(strLine) < nTimes; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Count(strLine) >= nTimes;
  }

 private:
  fs::path m_file;
  int m_fdSaved = -1;
};

}  // namespace

TEST(IndexFullDisk, AFullDiskLeavesTheListsToTheFolderAndTheLogSaysSo) {
  CTempFolder data, state;
  std::string strError;
  ASSERT_TRUE(WriteTinyRecordings(data.Path() / "G", "G", 0, 300, strError)) << strError;
  ASSERT_TRUE(WriteTinyRecordings(data.Path() / "K", "K", 1000, 20, strError)) << strError;
  const struct {
    const char* szCase;
    long long nRoom;
  } kCases[] = {{"no room for the tables", 0}, {"no room for the rows", 64 * 1024}};
  for (const auto& test : kCases) {
    const fs::path folder = state.Path() / ("room" + std::to_string(test.nRoom));
    fs::create_directory(folder);
    CFullDisk full;
    ASSERT_TRUE(full.Replaced()) << "SQLite's write calls cannot be replaced";
    g_strFullFolder = folder.string() + "/";
    g_nRoomLeft = test.nRoom;
    CCapturedErrors errors(state.Path() / ("errors" + std::to_string(test.nRoom)));
    CIndexedServer server(data.Path(), folder / "index.sqlite", 0, 4, false);
    ASSERT_GT(server.Port(), 0);
    ASSERT_TRUE(errors.Await("lists come from the folder until it can")) << test.szCase << "\n" << errors.Text();
    EXPECT_EQ(errors.Count("cannot write it (database or disk is full)"), 1u) << test.szCase << "\n" << errors.Text();
    for (const char* szGroup : {"G", "K"}) {
      EXPECT_EQ(server.Post("getFileName_list", FileListRequest(szGroup)).strBody,
                FolderListAnswer(data.Path(), szGroup))
          << test.szCase << " " << szGroup;
    }
    EXPECT_EQ(server.Post("findRecordings", "{}").Result(), 503u) << test.szCase;

    g_nRoomLeft = -1;  // room again
    ASSERT_TRUE(server.Index().WaitUntilUsable(std::chrono::seconds(60))) << test.szCase << "\n" << errors.Text();
    ASSERT_TRUE(errors.Await("complete: ")) << test.szCase << "\n" << errors.Text();
    EXPECT_EQ(server.Post("findRecordings", "{\"limit\":1000}").root["recordings"].size(), 320u) << test.szCase;
    for (const char* szGroup : {"G", "K"}) {
      EXPECT_EQ(server.Post("getFileName_list", FileListRequest(szGroup)).strBody,
                FolderListAnswer(data.Path(), szGroup))
          << test.szCase << " " << szGroup;
    }
    EXPECT_EQ(errors.Count("cannot"), 1u) << test.szCase << "\n" << errors.Text();
    EXPECT_EQ(errors.Count("this server writes it"), 1u) << test.szCase << "\n" << errors.Text();
  }
}
