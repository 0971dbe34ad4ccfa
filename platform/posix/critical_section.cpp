// The framework's critical section on POSIX: a process-local mutex that a forked child renews.
#include <pthread.h>

#include <atomic>
#include <mutex>
#include <new>

#include "platform/afx_sync.h"

namespace {

struct FR_SECTION_STATE {
  pthread_mutex_t mutex;
  std::atomic<unsigned> nForkGeneration;  // the fork count the mutex was set up in
};

// Counts the forks this process came through; a section set up before the last one is a copy
// whose holder, if any, stayed behind in the parent.
std::atomic<unsigned> g_nForks{0};
// Serialises the renewals of a child's threads; itself renewed at every fork.
pthread_mutex_t g_mtxRenew = PTHREAD_MUTEX_INITIALIZER;

void AfterForkInChild() {
  pthread_mutex_init(&g_mtxRenew, nullptr);
  g_nForks.fetch_add(1, std::memory_order_release);
}

void WatchForks() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(nullptr, nullptr, AfterForkInChild); });
}

// Sets the mutex up afresh once per child, whichever of the child's threads comes first.
void RenewAfterFork(FR_SECTION_STATE* pState, unsigned nForks) {
  pthread_mutex_lock(&g_mtxRenew);
  if (pState->nForkGeneration.load(std::memory_order_acquire) != nForks) {
    pthread_mutex_init(&pState->mutex, nullptr);
    pState->nForkGeneration.store(nForks, std::memory_order_release);
  }
  pthread_mutex_unlock(&g_mtxRenew);
}

}  // namespace

CCriticalSection::CCriticalSection() : m_pState(nullptr) {
  WatchForks();
  FR_SECTION_STATE* pState = new (std::nothrow) FR_SECTION_STATE;
  if (pState == nullptr) return;
  pthread_mutex_init(&pState->mutex, nullptr);
  pState->nForkGeneration.store(g_nForks.load(std::memory_order_acquire), std::memory_order_release);
  m_pState = pState;
}

CCriticalSection::~CCriticalSection() {
  FR_SECTION_STATE* pState = static_cast<FR_SECTION_STATE*>(m_pState);
  if (pState == nullptr) return;
  pthread_mutex_destroy(&pState->mutex);
  delete pState;
}

BOOL CCriticalSection::Lock() {
  FR_SECTION_STATE* pState = static_cast<FR_SECTION_STATE*>(m_pState);
  if (pState == nullptr) return FALSE;
  unsigned nForks = g_nForks.load(std::memory_order_acquire);
  if (pState->nForkGeneration.load(std::memory_order_acquire) != nForks) RenewAfterFork(pState, nForks);
  return pthread_mutex_lock(&pState->mutex) == 0 ? TRUE : FALSE;
}

BOOL CCriticalSection::Unlock() {
  FR_SECTION_STATE* pState = static_cast<FR_SECTION_STATE*>(m_pState);
  if (pState == nullptr) return FALSE;
  return pthread_mutex_unlock(&pState->mutex) == 0 ? TRUE : FALSE;
}
