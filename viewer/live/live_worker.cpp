// The worker's queue: each caller waits on its own job's flag; the calls into the plug-in are
// also serialised across all dialogs, since the plug-in's module keeps state of its own.
#include "viewer/live/live_worker.h"

#include <exception>

namespace {

// Held around every job of every dialog's worker.
std::mutex& PlugInCallLock() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

struct CLiveWorker::CJob {
  explicit CJob(const std::function<void()>& fn) : fnJob(fn) {}
  const std::function<void()>& fnJob;
  bool bDone = false;
  bool bRan = false;
  std::condition_variable ended;
};

CLiveWorker::CLiveWorker() : m_thread([this] { Loop(); }) {}

CLiveWorker::~CLiveWorker() { Stop(); }

bool CLiveWorker::Run(const std::function<void()>& fnJob) {
  CJob job{fnJob};
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_bStopping) return false;
  m_queue.push_back(&job);
  m_wake.notify_one();
  job.ended.wait(lock, [&job] { return job.bDone; });
  return job.bRan;
}

void CLiveWorker::BeginStop() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bStopping = true;
  for (CJob* pJob : m_queue) {
    pJob->bDone = true;
    pJob->ended.notify_one();
  }
  m_queue.clear();
  m_wake.notify_one();
}

void CLiveWorker::Stop() {
  BeginStop();
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

bool CLiveWorker::Stopping() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bStopping;
}

size_t CLiveWorker::CompletedJobs() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nCompleted;
}

void CLiveWorker::Loop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_bStopping || !m_queue.empty(); });
    if (m_queue.empty()) return;  // stopping, nothing left that may run
    CJob* pJob = m_queue.front();
    m_queue.pop_front();
    lock.unlock();
    {
      std::lock_guard<std::mutex> callLock(PlugInCallLock());
      try {
        pJob->fnJob();
      } catch (...) {
        // A job reports its own failures; nothing may end the worker.
      }
    }
    lock.lock();
    ++m_nCompleted;
    pJob->bRan = true;
    pJob->bDone = true;
    pJob->ended.notify_one();
  }
}
