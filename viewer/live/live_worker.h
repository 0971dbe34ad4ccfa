// The one thread of a live dialog that calls into the plug-in: jobs run one at a time, in order.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CLiveWorker {
 public:
  CLiveWorker();
  ~CLiveWorker();  // stops, as Stop does
  CLiveWorker(const CLiveWorker&) = delete;
  CLiveWorker& operator=(const CLiveWorker&) = delete;

  // Runs fnJob on the worker thread after the jobs handed in before it and waits for its end.
  // False when the worker stopped before the job could start (the job then never runs).
  bool Run(const std::function<void()>& fnJob);

  // Drops the waiting jobs and refuses new ones; the running job goes on. Safe to call more than
  // once.
  void BeginStop();

  // BeginStop, then lets the running job finish and joins the thread; after it no job runs. Safe
  // to call more than once.
  void Stop();

  // True once BeginStop or Stop has been called: long requests beside the jobs end then too.
  bool Stopping() const;

  // Jobs that have run to their end.
  size_t CompletedJobs() const;

 private:
  struct CJob;
  void Loop();

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<CJob*> m_queue;
  bool m_bStopping = false;
  size_t m_nCompleted = 0;
  std::thread m_thread;
};
