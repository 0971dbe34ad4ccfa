// The framework's named mutex on POSIX: a robust, process-shared pthread mutex that lives in a
// small file of the user's own, mapped into every process that opens the name.
//
// The file is <shared memory or temp folder>/fr-mutex-<uid>/<name>.mutex<bits>, or lies in the
// folder that FR_LOCK_DIR names. The folder must be mode 0700, belong to the user and not be a
// link; files are made and opened through its verified descriptor, so other users can neither
// create nor replace a lock. The file calls go through the system-call table (os_calls.h), so
// tests can make each of them fail. One pthread mutex excludes threads and processes alike, and a forked
// child shares it through the inherited mapping, so no process-local state has to be renewed.
// When a holder dies, the kernel marks the mutex and the next waiter takes it (EOWNERDEAD).
//
// The mutex's layout differs between 32-bit and 64-bit processes; each kind keeps a file of its
// own ("<bits>" in the name), so processes of different kinds are not serialised against each other.
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/afx_sync.h"
#include "platform/os_calls.h"

namespace {

// What a mutex file holds. A file of another size, magic or layout is not ours to use.
struct FR_MUTEX_FILE {
  uint32_t nMagic;
  uint32_t nLayout;
  pthread_mutex_t mutex;
};

const uint32_t kMutexFileMagic = 0x584D5246;  // "FRMX"
// A waiter first watches a held mutex this many times before it sleeps: the holder usually
// leaves within a few microseconds, and a sleep and wake-up per message cost more than the write.
const int kSpinsBeforeSleep = 2000;

struct FR_MUTEX_STATE {
  pthread_mutex_t* pMutex = nullptr;
  FR_MUTEX_FILE* pMapped = nullptr;  // null for an unnamed mutex, whose mutex is local below
  pthread_mutex_t localMutex;
};

// Error-checking, so a holder waiting again or a stranger unlocking is refused; robust, so the
// death of a holder frees it.
bool InitMutex(pthread_mutex_t* pMutex, bool bShared) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return false;
  bool bDone = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK) == 0 &&
               pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
               pthread_mutexattr_setpshared(&attr, bShared ? PTHREAD_PROCESS_SHARED : PTHREAD_PROCESS_PRIVATE) == 0 &&
               pthread_mutex_init(pMutex, &attr) == 0;
  pthread_mutexattr_destroy(&attr);
  return bDone;
}

// The user's lock folder, opened; -1 when it is not safely the user's own.
int OpenUserLockFolder() {
  std::string strFolder;
  const char* pszChosen = std::getenv("FR_LOCK_DIR");
  struct stat st;
  if (pszChosen != nullptr && pszChosen[0] != '\0') {
    strFolder = pszChosen;
  } else {
    const char* pszParent = (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) ? "/dev/shm" : "/tmp";
    // Others may write into the parent only if its sticky bit keeps them from renaming our folder.
    if (stat(pszParent, &st) != 0 || ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))) return -1;
    strFolder = std::string(pszParent) + "/fr-mutex-" + std::to_string(static_cast<unsigned>(geteuid()));
  }
  if (FrOsMkdir(strFolder.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  int fdFolder = FrOsOpen(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fdFolder < 0) return -1;
  if (fstat(fdFolder, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    close(fdFolder);
    return -1;
  }
  return fdFolder;
}

// The name as a file name: letters, digits, '-' and '_' stay, every other byte becomes %XX, so
// distinct names give distinct files, no name can leave the folder, and no name holds a point.
std::string EscapedName(const char* pszName) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string strOut;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszName); *p; ++p) {
    bool bPlain = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '-' ||
                  *p == '_';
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

// Makes the mutex file under a name of its own, then links it into place, so no process ever sees
// a file whose mutex is not yet set up. True when the name now exists, made by us or by another.
bool CreateMutexFile(int fdFolder, const std::string& strFile) {
  static std::atomic<unsigned> nMade{0};
  std::string strTemp = strFile + ".new" + std::to_string(getpid()) + "-" + std::to_string(nMade++);
  int fd = FrOsOpenAt(fdFolder, strTemp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool bReady = false;
  // The pages are taken now: a file system that is full would otherwise kill the process with
  // SIGBUS at the first write into the mapping.
  if (FrOsAllocate(fd, 0, sizeof(FR_MUTEX_FILE)) == 0) {
    void* pMap = mmap(nullptr, sizeof(FR_MUTEX_FILE), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pMap != MAP_FAILED) {
      FR_MUTEX_FILE* pFile = static_cast<FR_MUTEX_FILE*>(pMap);
      if (InitMutex(&pFile->mutex, true)) {
        pFile->nLayout = sizeof(pthread_mutex_t);
        pFile->nMagic = kMutexFileMagic;
        bReady = true;
      }
      munmap(pMap, sizeof(FR_MUTEX_FILE));
    }
  }
  bool bLinked = bReady && (FrOsLinkAt(fdFolder, strTemp.c_str(), fdFolder, strFile.c_str()) == 0 || errno == EEXIST);
  FrOsUnlinkAt(fdFolder, strTemp.c_str());
  close(fd);
  return bLinked;
}

// Maps an opened mutex file; null when it is not a plain file of the user's with our layout.
FR_MUTEX_FILE* MapMutexFile(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      st.st_size != static_cast<off_t>(sizeof(FR_MUTEX_FILE))) {
    return nullptr;
  }
  void* pMap = mmap(nullptr, sizeof(FR_MUTEX_FILE), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pMap == MAP_FAILED) return nullptr;
  FR_MUTEX_FILE* pFile = static_cast<FR_MUTEX_FILE*>(pMap);
  if (pFile->nMagic != kMutexFileMagic || pFile->nLayout != sizeof(pthread_mutex_t)) {
    munmap(pMap, sizeof(FR_MUTEX_FILE));
    return nullptr;
  }
  return pFile;
}

// The shared mutex of a name, made on first use; null when it cannot be kept safely.
FR_MUTEX_FILE* OpenNamedMutex(const char* pszName) {
  std::string strFile = EscapedName(pszName) + ".mutex" + std::to_string(sizeof(void*) * 8);
  if (strFile.size() + 32 > 255) return nullptr;  // room for the temporary name's ending
  int fdFolder = OpenUserLockFolder();
  if (fdFolder < 0) return nullptr;
  FR_MUTEX_FILE* pFile = nullptr;
  for (int nTry = 0; nTry < 2 && pFile == nullptr; ++nTry) {
    int fd = FrOsOpenAt(fdFolder, strFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd >= 0) {
      pFile = MapMutexFile(fd);
      close(fd);
      break;
    }
    if (errno != ENOENT || !CreateMutexFile(fdFolder, strFile)) break;
  }
  close(fdFolder);
  return pFile;
}

// While the mutex is held, reads its lock word without writing to it, so that waiters do not take
// the holder's cache line from it; answers as soon as it looks free.
void WatchWhileHeld(pthread_mutex_t* pMutex, int* pnSpins) {
#if defined(__GLIBC__)
  while (*pnSpins > 0 && __atomic_load_n(&pMutex->__data.__lock, __ATOMIC_RELAXED) != 0) {
    --*pnSpins;
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
  }
#else
  (void)pMutex;
  (void)pnSpins;
#endif
}

// Spins a little, then sleeps until the mutex comes free or the deadline passes.
int WaitForMutex(pthread_mutex_t* pMutex, DWORD dwTimeout) {
  int nSpins = kSpinsBeforeSleep;
  int nResult = EBUSY;
  while (nResult == EBUSY && nSpins > 0) {
    WatchWhileHeld(pMutex, &nSpins);
    nResult = pthread_mutex_trylock(pMutex);
    --nSpins;
  }
  if (nResult != EBUSY) return nResult;
  if (dwTimeout == INFINITE) return pthread_mutex_lock(pMutex);
  struct timespec tsDeadline;
  clock_gettime(CLOCK_MONOTONIC, &tsDeadline);
  tsDeadline.tv_sec += static_cast<time_t>(dwTimeout / 1000);
  tsDeadline.tv_nsec += static_cast<long>(dwTimeout % 1000) * 1000000L;
  if (tsDeadline.tv_nsec >= 1000000000L) {
    tsDeadline.tv_sec += 1;
    tsDeadline.tv_nsec -= 1000000000L;
  }
  return pthread_mutex_clocklock(pMutex, CLOCK_MONOTONIC, &tsDeadline);
}

}  // namespace

CMutex::CMutex(BOOL bInitiallyOwn, LPCSTR lpszName, LPVOID /*lpsaAttribute*/) : m_hObject(nullptr) {
  FR_MUTEX_STATE* pState = new (std::nothrow) FR_MUTEX_STATE;
  if (pState == nullptr) return;
  if (lpszName != nullptr && lpszName[0] != '\0') {
    pState->pMapped = OpenNamedMutex(lpszName);
    pState->pMutex = pState->pMapped != nullptr ? &pState->pMapped->mutex : nullptr;
  } else if (InitMutex(&pState->localMutex, false)) {
    pState->pMutex = &pState->localMutex;
  }
  if (pState->pMutex == nullptr) {
    delete pState;
    return;
  }
  m_hObject = pState;
  if (bInitiallyOwn) Lock(INFINITE);
}

CMutex::~CMutex() {
  FR_MUTEX_STATE* pState = static_cast<FR_MUTEX_STATE*>(m_hObject);
  if (pState == nullptr) return;
  Unlock();
  // The file stays: removing it could split waiters between two mutexes.
  if (pState->pMapped != nullptr) {
    munmap(pState->pMapped, sizeof(FR_MUTEX_FILE));
  } else {
    pthread_mutex_destroy(&pState->localMutex);
  }
  delete pState;
  m_hObject = nullptr;
}

BOOL CMutex::Lock(DWORD dwTimeout) {
  FR_MUTEX_STATE* pState = static_cast<FR_MUTEX_STATE*>(m_hObject);
  if (pState == nullptr) return FALSE;
  int nResult = pthread_mutex_trylock(pState->pMutex);
  if (nResult == EBUSY && dwTimeout != 0) nResult = WaitForMutex(pState->pMutex, dwTimeout);
  // The holder died: what it was writing stays as far as it got, and the mutex is ours to use.
  if (nResult == EOWNERDEAD) nResult = pthread_mutex_consistent(pState->pMutex);
  return nResult == 0 ? TRUE : FALSE;
}

BOOL CMutex::Unlock() {
  FR_MUTEX_STATE* pState = static_cast<FR_MUTEX_STATE*>(m_hObject);
  if (pState == nullptr) return FALSE;
  return pthread_mutex_unlock(pState->pMutex) == 0 ? TRUE : FALSE;
}
