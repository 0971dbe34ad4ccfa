// frserver's index of its data folder: one writer keeps it current from the folder (inotify),
// every server of the index reads it; when it cannot answer, lists come from the folder.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "standins/frserver/data_folder.h"
#include "standins/frserver/index/index_db.h"
#include "standins/frserver/index/index_store.h"

struct CIndexOptions {
  std::string strSqliteFile;    // the SQLite file, when no PostgreSQL connection is given
  std::string strPgConnection;  // a libpq connection string without a password
  double dSettleSeconds = 2.0;  // a recording is listed once its files are this long unchanged
  int nMaxWaits = 4;            // waitRecordings requests that may wait at a time
  std::string strEncoding = "UTF-8";
};

class CRecordingIndex {
 public:
  CRecordingIndex(const std::filesystem::path& dataDir, const CIndexOptions& options);
  ~CRecordingIndex();
  CRecordingIndex(const CRecordingIndex&) = delete;
  CRecordingIndex& operator=(const CRecordingIndex&) = delete;

  // Starts the thread that writes the index when this server is chosen to.
  void Start();
  // Ends the writer and every wait; safe from any thread.
  void Shutdown();

  // False when the index cannot answer for the group now (building, its database unreachable,
  // a write failed): the caller lists the folder, as without an index.
  bool ListNames(const std::string& strGroup, std::vector<std::string>& names, std::vector<std::string>* pStarts);
  // False with the reason when the index cannot answer.
  bool Find(const CFindQuery& query, std::vector<CIndexRecord>& records, bool& bMore, std::string& strError);
  bool Changes(const std::string& strGroup, std::optional<int64_t> since, int nLimit, CChanges& changes,
               std::string& strError);

  // This server's writes so far. Read before a query, then given to WaitForChange, it keeps a
  // write that lands between the query and the wait from being slept through.
  uint64_t WritesSoFar();
  // Waits until the index may have changed since nWritesSeen, the deadline passes or the server
  // stops.
  void WaitForChange(std::chrono::steady_clock::time_point deadline, uint64_t nWritesSeen);
  // Counts a waiting request in; false when as many wait as may.
  bool EnterWait();
  void LeaveWait();
  // Waits until this server's writer has the index complete and usable; false at the bound.
  bool WaitUntilUsable(std::chrono::milliseconds bound);
  bool IsWriter() const { return m_bWriter; }
  // What this server's writer has done: group folders listed whole, and files looked at one by
  // one as their events named them. For tests and benchmarks to see how much work a change made.
  struct CWriterCounts {
    uint64_t nFolderListings = 0, nFilesLookedAt = 0;
  };
  CWriterCounts WriterCounts() const { return {m_nFolderListings, m_nFilesLookedAt}; }
  bool IsStopping() const { return m_bStop; }

 private:
  class CWriter;
  std::unique_ptr<CIndexDb> OpenDb(bool bWrite, std::string& strError, EDbFault& fault) const;
  // Runs fn on a reading connection; false (logged) when the index cannot answer.
  template <typename F>
  bool Read(F fn, std::string& strError);
  void NoteAvailable(bool bAvailable, const std::string& strReason);
  void Notify();
  void RunWriter();

  const std::filesystem::path m_dataDir;
  const CIndexOptions m_options;
  std::mutex m_poolMutex;
  std::vector<std::unique_ptr<CIndexDb>> m_pool;
  std::mutex m_stateMutex;
  std::condition_variable m_changed;
  uint64_t m_nWrites = 0;  // under m_stateMutex; counted by Notify
  bool m_bLastAvailable = true;
  std::atomic<bool> m_bWriter{false}, m_bUsable{false}, m_bStop{false};
  std::atomic<int> m_nWaiting{0};
  std::atomic<uint64_t> m_nFolderListings{0}, m_nFilesLookedAt{0};
  std::thread m_thread;
  friend class CWriter;
};

// "frserver: " and the line, on standard error, written whole.
void LogIndexLine(const std::string& strLine);
