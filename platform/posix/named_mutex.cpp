// The framework's named mutex on POSIX: flock(2) on a lock file in a folder of the user's own,
// plus a process-local mutex, since flock does not exclude threads sharing one descriptor.
//
// The lock file lives in <shared memory or temp folder>/fr-mutex-<uid>/<name>.lock. The folder has
// mode 0700 and must belong to the user and not be a link, so other users can neither create nor
// replace the lock; the sticky parent keeps them from renaming it away. The kernel drops a flock
// when its holder dies, so the next waiter gets the mutex.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "platform/afx_sync.h"
#include "platform/os_calls.h"

namespace {

struct FR_MUTEX_STATE {
  std::timed_mutex mtxThreads;
  std::atomic<std::thread::id> idOwner;
  std::string strLockPath;  // empty for an unnamed mutex, which is local to the process
  int fdLock = -1;
  unsigned nForkOpened = 0;  // a forked child must not share the parent's open file description
};

// Counts the forks this process came through, so a child notices it without a system call.
std::atomic<unsigned> g_nForks{0};

void CountFork() { g_nForks.fetch_add(1, std::memory_order_relaxed); }

void WatchForks() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(nullptr, nullptr, CountFork); });
}

// The first parent folder that exists: shared memory (never aged out) or the temp folder.
const char* LockParentFolder() {
  struct stat st;
  if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) return "/dev/shm";
  return "/tmp";
}

// The user's lock folder, created on first use; empty when it is not safely the user's own.
std::string UserLockFolder() {
  const char* pszParent = LockParentFolder();
  struct stat st;
  // Others may write into the parent only if its sticky bit keeps them from renaming our folder.
  if (stat(pszParent, &st) != 0 || ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))) {
    return std::string();
  }
  std::string strFolder =
      std::string(pszParent) + "/fr-mutex-" + std::to_string(static_cast<unsigned>(geteuid()));
  if (mkdir(strFolder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  if (lstat(strFolder.c_str(), &st) != 0) return std::string();
  bool bSafe = S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
  return bSafe ? strFolder : std::string();
}

// The name as a file name: letters, digits, '-' and '_' stay, every other byte becomes %XX,
// so distinct names give distinct files and no name can leave the folder.
std::string EscapedName(const char* pszName) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string strOut;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszName); *p; ++p) {
    bool bPlain = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
                  (*p >= '0' && *p <= '9') || *p == '-' || *p == '_';
    if (bPlain) {
      strOut += static_cast<char>(*p);
    } else {
      strOut += '%';
      strOut += kHex[*p >> 4];
      strOut += kHex[*p & 15];
    }
  }
  return strOut;
}

// True when this process opened the lock file itself; a forked child's descriptor is the parent's.
bool OpenedInThisProcess(const FR_MUTEX_STATE* pState) {
  return pState->nForkOpened == g_nForks.load(std::memory_order_relaxed);
}

// Opens the lock file for this process; false when it is not a plain file of the user's.
bool OpenLockFile(FR_MUTEX_STATE* pState) {
  int fd = FrOsOpen(pState->strLockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return false;
  }
  pState->fdLock = fd;
  pState->nForkOpened = g_nForks.load(std::memory_order_relaxed);
  return true;
}

// The lock file of a name; empty when the name cannot be kept safely.
std::string LockPathOf(const char* pszName) {
  std::string strFolder = UserLockFolder();
  std::string strFile = EscapedName(pszName);
  if (strFolder.empty() || strFile.size() + 5 > 255) return std::string();
  return strFolder + "/" + strFile + ".lock";
}

// Reopens the lock file in a forked child, which must not share the parent's flock.
bool EnsureOwnDescriptor(FR_MUTEX_STATE* pState) {
  if (OpenedInThisProcess(pState)) return true;
  close(pState->fdLock);
  pState->fdLock = -1;
  return OpenLockFile(pState);
}

// Takes the flock, waiting until the deadline; a null deadline waits without limit.
bool LockFile(int fd, const std::chrono::steady_clock::time_point* pDeadline) {
  if (pDeadline == nullptr) {
    while (flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= *pDeadline) return false;
    struct timespec tsStep = {0, 1000000};  // flock has no timed wait
    nanosleep(&tsStep, nullptr);
  }
}

bool LockThreads(FR_MUTEX_STATE* pState, const std::chrono::steady_clock::time_point* pDeadline) {
  if (pDeadline == nullptr) {
    pState->mtxThreads.lock();
    return true;
  }
  return pState->mtxThreads.try_lock_until(*pDeadline);
}

bool LockSystem(FR_MUTEX_STATE* pState, const std::chrono::steady_clock::time_point* pDeadline) {
  if (pState->strLockPath.empty()) return true;
  return EnsureOwnDescriptor(pState) && LockFile(pState->fdLock, pDeadline);
}

}  // namespace

CMutex::CMutex(BOOL bInitiallyOwn, LPCSTR lpszName, LPVOID /*lpsaAttribute*/) : m_hObject(nullptr) {
  FR_MUTEX_STATE* pState = new (std::nothrow) FR_MUTEX_STATE;
  if (pState == nullptr) return;
  if (lpszName != nullptr && lpszName[0] != '\0') {
    WatchForks();
    pState->strLockPath = LockPathOf(lpszName);
    if (pState->strLockPath.empty() || !OpenLockFile(pState)) {
      delete pState;
      return;
    }
  }
  m_hObject = pState;
  if (bInitiallyOwn) Lock(INFINITE);
}

CMutex::~CMutex() {
  FR_MUTEX_STATE* pState = static_cast<FR_MUTEX_STATE*>(m_hObject);
  if (pState == nullptr) return;
  Unlock();
  // The lock file stays: removing it could split waiters between two files.
  if (pState->fdLock >= 0) close(pState->fdLock);
  delete pState;
  m_hObject = nullptr;
}

BOOL CMutex::Lock(DWORD dwTimeout) {
  FR_MUTEX_STATE* pState = static_cast<FR_MUTEX_STATE*>(m_hObject);
  if (pState == nullptr || pState->idOwner == std::this_thread::get_id()) return FALSE;
  std::chrono::steady_clock::time_point tpDeadline;
  const std::chrono::steady_clock::time_point* pDeadline = nullptr;
  if (dwTimeout != INFINITE) {
    tpDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwTimeout);
    pDeadline = &tpDeadline;
  }
  if (!LockThreads(pState, pDeadline)) return FALSE;
  if (!LockSystem(pState, pDeadline)) {
    pState->mtxThreads.unlock();
    return FALSE;
  }
  pState->idOwner = std::this_thread::get_id();
  return TRUE;
}

BOOL CMutex::Unlock() {
  FR_MUTEX_STATE* pState = static_cast<FR_MUTEX_STATE*>(m_hObject);
  if (pState == nullptr || pState->idOwner != std::this_thread::get_id()) return FALSE;
  // A forked child's inherited descriptor is the parent's: unlocking it would free the parent.
  if (pState->fdLock >= 0 && OpenedInThisProcess(pState)) {
    flock(pState->fdLock, LOCK_UN);
  }
  pState->idOwner = std::thread::id();
  pState->mtxThreads.unlock();
  return TRUE;
}
