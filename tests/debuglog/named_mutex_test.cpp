// The named mutex across processes and threads, with a holder that dies, and safe names.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include "platform/afx_sync.h"
#include "tests/debuglog/log_fixture.h"

namespace {

// A name no other test run uses at the same time.
std::string UniqueName(const char* pszWhat) { return std::string("test_") + pszWhat + "_" + std::to_string(getpid()); }

// The folder the lock files go to: FR_LOCK_DIR when set (the fixture sets it for the whole
// process), else the user's folder in shared memory.
std::string LockFolder() {
  const char* pszChosen = getenv("FR_LOCK_DIR");
  if (pszChosen != nullptr && pszChosen[0] != '\0') return pszChosen;
  std::string strFolder = "/dev/shm/fr-mutex-" + std::to_string(geteuid());
  struct stat st;
  return lstat(strFolder.c_str(), &st) == 0 ? strFolder : "/tmp/fr-mutex-" + std::to_string(geteuid());
}

// A forked child that takes the mutex, says so through a pipe, then waits for the parent's word
// and either releases it or dies holding it.
class CHoldingChild {
 public:
  CHoldingChild(const std::string& strName, bool bDieHolding) {
    if (pipe(m_fdReady) != 0 || pipe(m_fdGo) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      CMutex mutex(FALSE, strName.c_str());
      char ch = mutex.Lock(INFINITE) ? 'y' : 'n';
      if (write(m_fdReady[1], &ch, 1) != 1) _exit(3);
      if (read(m_fdGo[0], &ch, 1) != 1) _exit(4);
      if (bDieHolding) _exit(0);  // no unlock, no destructor
      mutex.Unlock();
      _exit(0);
    }
  }
  bool WaitUntilHeld() {
    char ch = 0;
    return m_pid > 0 && read(m_fdReady[0], &ch, 1) == 1 && ch == 'y';
  }
  void FinishAndWait() {
    char ch = 'g';
    if (write(m_fdGo[1], &ch, 1) != 1) ADD_FAILURE();
    int nStatus = 0;
    waitpid(m_pid, &nStatus, 0);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
  }

 private:
  int m_fdReady[2] = {-1, -1};
  int m_fdGo[2] = {-1, -1};
  pid_t m_pid = -1;
};

TEST(LogPlatformMutex, AnotherProcessHoldingItKeepsUsOutUntilItReleasesOrDies) {
  for (bool bDieHolding : {false, true}) {
    std::string strName = UniqueName(bDieHolding ? "dies" : "releases");
    CHoldingChild child(strName, bDieHolding);
    ASSERT_TRUE(child.WaitUntilHeld());
    CMutex mutex(FALSE, strName.c_str());
    ASSERT_NE(mutex.m_hObject, nullptr);
    EXPECT_FALSE(mutex.Lock(0));
    EXPECT_FALSE(mutex.Lock(20));
    child.FinishAndWait();
    EXPECT_TRUE(mutex.Lock(0)) << (bDieHolding ? "holder died" : "holder released");
    EXPECT_TRUE(mutex.Unlock());
  }
}

TEST(LogPlatformMutex, SerialisesThreadsOfOneProcess) {
  std::string strName = UniqueName("threads");
  CMutex first(FALSE, strName.c_str());
  CMutex second(FALSE, strName.c_str());
  ASSERT_TRUE(first.Lock(INFINITE));
  EXPECT_FALSE(first.Lock(INFINITE));  // not recursive, and no deadlock either
  EXPECT_FALSE(second.Lock(0));        // another object of the same name, same thread
  std::atomic<int> nOtherThread{-1};
  std::thread([&] { nOtherThread = first.Lock(0); }).join();
  EXPECT_EQ(nOtherThread, FALSE);  // the same object from another thread
  std::thread([&] { nOtherThread = first.Unlock(); }).join();
  EXPECT_EQ(nOtherThread, FALSE);  // only the holder may release it
  EXPECT_TRUE(first.Unlock());
  EXPECT_TRUE(second.Lock(0));
  EXPECT_TRUE(second.Unlock());
}

TEST(LogPlatformMutex, AForkedChildDoesNotShareTheParentsDescriptor) {
  std::string strName = UniqueName("fork");
  CMutex mutex(FALSE, strName.c_str());
  int fdReady[2], fdGo[2];
  ASSERT_EQ(pipe(fdReady), 0);
  ASSERT_EQ(pipe(fdGo), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // The child's copy of the object, created before the fork, takes the mutex.
    char ch = mutex.Lock(INFINITE) ? 'y' : 'n';
    if (write(fdReady[1], &ch, 1) != 1 || read(fdGo[0], &ch, 1) != 1) _exit(3);
    _exit(mutex.Unlock() ? 0 : 1);
  }
  char ch = 0;
  ASSERT_EQ(read(fdReady[0], &ch, 1), 1);
  EXPECT_EQ(ch, 'y');
  EXPECT_FALSE(mutex.Lock(0));  // one shared descriptor would let the parent in as well
  ch = 'g';
  ASSERT_EQ(write(fdGo[1], &ch, 1), 1);
  int nStatus = -1;
  waitpid(pid, &nStatus, 0);
  EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
  EXPECT_TRUE(mutex.Lock(0));
  EXPECT_TRUE(mutex.Unlock());
  for (int fd : {fdReady[0], fdReady[1], fdGo[0], fdGo[1]}) close(fd);
}

TEST(LogPlatformMutex, AChildReleasingAnInheritedHoldLeavesTheParentsAlone) {
  std::string strName = UniqueName("inherited");
  CMutex mutex(FALSE, strName.c_str());
  ASSERT_TRUE(mutex.Lock(INFINITE));
  pid_t pid = fork();
  if (pid == 0) {
    mutex.Unlock();  // the same thread id in the child: its copy believes it holds the mutex
    CMutex probe(FALSE, strName.c_str());
    _exit(probe.Lock(0) ? 1 : 0);
  }
  int nStatus = -1;
  waitpid(pid, &nStatus, 0);
  EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
  EXPECT_TRUE(mutex.Unlock());
}

TEST(LogPlatformMutex, NamesThatAreNoFileNamesStaySafeAndDistinct) {
  const char* const kNames[] = {"a/b", "a%2Fb", "..", "../../x", "with space", "\xE4\xF6", "*?<>|"};
  for (const char* pszName : kNames) {
    std::string strName = UniqueName(pszName);
    CMutex mutex(FALSE, strName.c_str());
    ASSERT_NE(mutex.m_hObject, nullptr) << pszName;
    CSingleLock lock(&mutex, TRUE);
    EXPECT_TRUE(lock.IsLocked()) << pszName;
    for (const char* pszOther : kNames) {
      if (pszOther == pszName) continue;
      CMutex other(FALSE, UniqueName(pszOther).c_str());
      EXPECT_TRUE(other.Lock(0)) << pszName << " and " << pszOther << " are one mutex";
      other.Unlock();
    }
  }
  std::string strOutside = "/../../x_" + std::to_string(getpid()) + ".mutex" + std::to_string(sizeof(void*) * 8);
  EXPECT_FALSE(FileExists(LockFolder() + strOutside));
}

TEST(LogPlatformMutex, TheLockFolderIsTheUsersAlone) {
  CScopedEnv env("FR_LOCK_DIR", nullptr);
  std::string strName = UniqueName("folder");
  CMutex mutex(FALSE, strName.c_str());
  ASSERT_NE(mutex.m_hObject, nullptr);
  std::string strFolder = LockFolder();
  struct stat st;
  ASSERT_EQ(lstat(strFolder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(st.st_mode & 077, 0u);
  std::string strFile = strFolder + "/" + strName + ".mutex" + std::to_string(sizeof(void*) * 8);
  ASSERT_EQ(lstat(strFile.c_str(), &st), 0) << strFile;
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(unlink(strFile.c_str()), 0);  // the default folder is shared with real writers: only ours goes
}

// A folder named by FR_LOCK_DIR and a file at the lock's name are used only when they are safely
// the user's: anything else leaves the mutex uncreated.
TEST(LogPlatformMutex, AFolderOrFileThatIsNotSafelyOursIsRefused) {
  const std::string strFile = "case.mutex" + std::to_string(sizeof(void*) * 8);
  struct FR_CASE {
    const char* pszWhat;
    std::function<void(const std::string&)> prepare;  // given the chosen folder's path
    bool bUsable;
  };
  auto writeFile = [](const std::string& strPath, const std::string& strText) {
    WriteWholeFile(strPath, strText);
    chmod(strPath.c_str(), 0600);
  };
  const FR_CASE kCases[] = {
      {"a missing folder is made", [](const std::string&) {}, true},
      {"a private folder", [](const std::string& f) { mkdir(f.c_str(), 0700); }, true},
      {"a folder others may enter", [](const std::string& f) { mkdir(f.c_str(), 0755); }, false},
      {"a link to a private folder",
       [](const std::string& f) {
         mkdir((f + "-real").c_str(), 0700);
         if (symlink((f + "-real").c_str(), f.c_str()) != 0) ADD_FAILURE();
       },
       false},
      {"an empty file at the name",
       [&](const std::string& f) {
         mkdir(f.c_str(), 0700);
         writeFile(f + "/" + strFile, "");
       },
       false},
      {"a file of the right size but not a mutex",
       [&](const std::string& f) {
         mkdir(f.c_str(), 0700);
         writeFile(f + "/" + strFile, std::string(8 + sizeof(pthread_mutex_t), 'x'));
       },
       false},
      {"a link at the name",
       [&](const std::string& f) {
         mkdir(f.c_str(), 0700);
         if (symlink("/dev/null", (f + "/" + strFile).c_str()) != 0) ADD_FAILURE();
       },
       false},
  };
  for (const FR_CASE& testCase : kCases) {
    CTempFolder root;
    std::string strFolder = root / "locks";
    testCase.prepare(strFolder);
    CScopedEnv env("FR_LOCK_DIR", strFolder.c_str());
    CMutex mutex(FALSE, "case");
    EXPECT_EQ(mutex.m_hObject != nullptr, testCase.bUsable) << testCase.pszWhat;
    if (!testCase.bUsable) continue;
    struct stat st;
    ASSERT_EQ(lstat(strFolder.c_str(), &st), 0) << testCase.pszWhat;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << testCase.pszWhat;
    EXPECT_TRUE(mutex.Lock(0)) << testCase.pszWhat;
    CMutex other(FALSE, "case");  // a second opening finds the mutex the first one made
    EXPECT_FALSE(other.Lock(0)) << testCase.pszWhat;
    EXPECT_TRUE(mutex.Unlock()) << testCase.pszWhat;
  }
}

size_t EntriesIn(const std::string& strFolder) {
  size_t nCount = 0;
  if (DIR* pDir = opendir(strFolder.c_str())) {
    while (dirent* pEntry = readdir(pDir)) nCount += pEntry->d_name[0] != '.';
    closedir(pDir);
  }
  return nCount;
}

// A lock folder whose file system will not give the mutex file its pages (shared memory full, in
// real life): the mutex is not made, the process goes on, and no half-made file stays behind.
// Each case runs in a child, so a mapping without pages (SIGBUS) cannot take the test with it.
TEST(LogPlatformMutex, AFileSystemWithoutRoomLeavesTheMutexUnmadeAndTheProcessAlive) {
  struct {
    const char* pszCase;
    std::function<void()> refuseRoom;  // in the child, before the mutex is made
  } const kCases[] = {
      {"no space left on the device",
       [] {
         FR_FAILURE_RULE rule;
         rule.nAllocateError = ENOSPC;
         new CFailureScope(rule);  // the child's whole life
       }},
      {"the file size limit, as the kernel applies it",
       [] {
         signal(SIGXFSZ, SIG_IGN);
         struct rlimit limit = {0, 0};
         setrlimit(RLIMIT_FSIZE, &limit);
       }},
  };
  for (const auto& test : kCases) {
    CTempFolder root;
    std::string strFolder = root / "locks";
    ASSERT_EQ(mkdir(strFolder.c_str(), 0700), 0);
    pid_t pid = fork();
    if (pid == 0) {
      test.refuseRoom();
      setenv("FR_LOCK_DIR", strFolder.c_str(), 1);
      CMutex mutex(FALSE, "full");
      if (mutex.m_hObject != nullptr || mutex.Lock(0)) _exit(4);
      _exit(EntriesIn(strFolder) == 0 ? 0 : 5);
    }
    ASSERT_GT(pid, 0);
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(nStatus)) << test.pszCase << ": killed by signal " << WTERMSIG(nStatus);
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << test.pszCase << " (4: the mutex was made, 5: a file stayed)";
  }
}

// Each file call of the mutex's making that fails leaves the mutex unmade and no file behind.
TEST(LogPlatformMutex, AFailingCallLeavesTheMutexUnmadeAndNoFileBehind) {
  FR_FAILURE_RULE noFolder, folderUnopened, notLinked;
  noFolder.strFailingCall = "mkdir";
  folderUnopened.strOpenSuffix = "/locks";
  folderUnopened.nOpenAccess = O_RDONLY;
  notLinked.strFailingCall = "linkat";
  const struct {
    const char* pszCase;
    FR_FAILURE_RULE rule;
  } kCases[] = {
      {"the folder cannot be made", noFolder},
      {"the folder cannot be opened", folderUnopened},
      {"the made file cannot be linked into place", notLinked},
  };
  for (const auto& test : kCases) {
    CTempFolder root;
    std::string strFolder = root / "locks";
    CScopedEnv env("FR_LOCK_DIR", strFolder.c_str());
    {
      CFailureScope failures(test.rule);
      CMutex mutex(FALSE, "refused");
      EXPECT_EQ(mutex.m_hObject, nullptr) << test.pszCase;
      EXPECT_FALSE(mutex.Lock(0)) << test.pszCase;
      EXPECT_GT(failures.Refused(), 0) << test.pszCase << ": nothing met the failure";
    }
    EXPECT_EQ(EntriesIn(strFolder), 0u) << test.pszCase;
    CMutex later(FALSE, "refused");  // the failure leaves nothing that spoils the next making
    EXPECT_TRUE(later.Lock(0)) << test.pszCase;
    later.Unlock();
  }
}

TEST(LogPlatformMutex, AnUnnamedMutexAndAScopedLock) {
  CMutex mutex;
  ASSERT_NE(mutex.m_hObject, nullptr);
  {
    CSingleLock lock(&mutex, TRUE);
    EXPECT_TRUE(lock.IsLocked());
    std::atomic<int> nOther{-1};
    std::thread([&] { nOther = mutex.Lock(0); }).join();
    EXPECT_EQ(nOther, FALSE);
  }
  EXPECT_TRUE(mutex.Lock(0));  // the scope released it
  EXPECT_TRUE(mutex.Unlock());
  CSingleLock none(nullptr);
  EXPECT_FALSE(none.Lock(0));
}

TEST(LogPlatformMutex, InitiallyOwnedIsHeldAtOnce) {
  std::string strName = UniqueName("owned");
  CMutex owner(TRUE, strName.c_str());
  CMutex other(FALSE, strName.c_str());
  EXPECT_FALSE(other.Lock(0));
  EXPECT_TRUE(owner.Unlock());
  EXPECT_TRUE(other.Lock(0));
  other.Unlock();
}

}  // namespace
