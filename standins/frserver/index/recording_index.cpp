// The index's writer and readers.
#include "standins/frserver/index/recording_index.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "platform/posix/model_db_settings.h"
#include "standins/frserver/index/folder_watch.h"
#include "standins/frserver/index/group_scan.h"
#include "standins/frserver/index/index_record.h"

namespace fs = std::filesystem;
using CClock = std::chrono::steady_clock;

namespace {

// A key of PostgreSQL's advisory locks that only frserver's index writer takes ("FRINDEX").
const char kWriterLockKey[] = "4702111234474983745";
constexpr int kRetryMs = 2000;
constexpr size_t kUpsertsPerTransaction = 2000;
constexpr size_t kProgressEvery = 10000;
constexpr int kUnwatchedRelistMs = 10000;
constexpr size_t kFewestListed = 1000;  // names that are looked at one by one in any case

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

CModelDbSettings PgSettings(const std::string& strConnection) {
  CModelDbSettings settings;
  settings.backend = EModelBackend::kPostgres;
  settings.strConnection = strConnection;
  settings.nConnectTimeoutMs = kDefaultTimeoutSeconds * 1000;
  // The first build writes thousands of rows a statement.
  settings.nStatementTimeoutMs = 60 * 1000;
  return settings;
}

}  // namespace

void LogIndexLine(const std::string& strLine) {
  const std::string strText = "frserver: " + strLine + "\n";
  std::fwrite(strText.data(), 1, strText.size(), stderr);
}

// The writer: the only one who changes the index; runs in its own thread.
class CRecordingIndex::CWriter {
 public:
  explicit CWriter(CRecordingIndex& index) : m_index(index), m_folder(index.m_dataDir) {}
  ~CWriter() {
    if (m_fdLock >= 0) close(m_fdLock);
  }

  void Run() {
    while (!m_index.m_bStop) {
      if (!m_pDb && !Open()) {
        Pause(kRetryMs);
        continue;
      }
      Step();
    }
    FoldLog();
  }

 private:
  // A group to look at again: when its events came, and what they named.
  struct CDirty {
    CClock::time_point first, last;                      // its first and last event
    bool bWhole = false;                                 // list the whole folder
    std::set<std::string> names;                         // files that events named, as bytes
    std::set<std::string> stems;                         // stems still settling
    CClock::time_point due = CClock::time_point::max();  // when the first of them may have settled
    bool OnlySettling() const { return !bWhole && names.empty() && !stems.empty(); }
  };

  // A stop leaves the whole index in its file. SQLite folds its log in by itself only when the
  // last connection closes, and readers, of this server or another, may still be open then.
  void FoldLog() {
    if (!m_pDb || !m_index.m_options.strPgConnection.empty()) return;
    std::string strError;
    m_pDb->Exec("PRAGMA wal_checkpoint(TRUNCATE)", {}, nullptr, strError);
  }

  std::string Where() const {
    return m_index.m_options.strPgConnection.empty() ? "index " + m_index.m_options.strSqliteFile
                                                     : "index in PostgreSQL";
  }
  void Pause(int nMs) {
    std::unique_lock<std::mutex> lock(m_index.m_stateMutex);
    m_index.m_changed.wait_for(lock, std::chrono::milliseconds(nMs), [this] { return m_index.m_bStop.load(); });
  }

  // SQLite: the writer holds a lock file beside the index; PostgreSQL: an advisory lock of the
  // writer's session, which ends with it.
  bool TakeWriterLock(std::string& strError) {
    if (!m_index.m_options.strPgConnection.empty()) {
      CDbRows rows;
      if (!m_pDb->Exec(std::string("SELECT pg_try_advisory_lock(") + kWriterLockKey + ")", {}, &rows, strError)) {
        return false;
      }
      return !rows.empty() && rows[0][0].value_or("") == "t";
    }
    if (m_fdLock < 0) {
      m_fdLock = open((m_index.m_options.strSqliteFile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (m_fdLock < 0) {
        strError = "cannot make its lock file";
        return false;
      }
    }
    return flock(m_fdLock, LOCK_EX | LOCK_NB) == 0;
  }

  bool OpenDbFixingDamage(std::string& strError) {
    const bool bSqlite = m_index.m_options.strPgConnection.empty();
    if (bSqlite && !TakeLockOnce(strError)) return false;
    EDbFault fault = EDbFault::kNone;
    m_pDb = m_index.OpenDb(true, strError, fault);
    std::string strNote;
    if (m_pDb && (bSqlite || TakeLockOnce(strError)) && CIndexStore(*m_pDb).Prepare(true, strNote, strError)) {
      if (!strNote.empty()) LogIndexLine(Where() + " is " + strNote + ": rebuilt");
      return true;
    }
    if (m_pDb) fault = strError.rfind("damaged: ", 0) == 0 ? EDbFault::kCorrupt : m_pDb->LastFault();
    m_openFault = fault;
    m_pDb.reset();
    if (fault != EDbFault::kCorrupt || !bSqlite) return false;
    // A damaged file is made anew: the index holds nothing the folder cannot give again.
    LogIndexLine(Where() + " is damaged (" + strError + "): rebuilt");
    for (const char* szSuffix : {"", "-wal", "-shm"}) unlink((m_index.m_options.strSqliteFile + szSuffix).c_str());
    m_pDb = m_index.OpenDb(true, strError, fault);
    if (m_pDb && CIndexStore(*m_pDb).Prepare(true, strNote, strError)) return true;
    m_openFault = m_pDb ? m_pDb->LastFault() : fault;
    m_pDb.reset();
    return false;
  }
  bool TakeLockOnce(std::string& strError) {
    if (m_bHoldsLock && m_index.m_options.strPgConnection.empty()) return true;
    m_bHoldsLock = TakeWriterLock(strError);
    if (!m_bHoldsLock && strError.empty()) strError = "another server writes the index";
    return m_bHoldsLock;
  }

  bool Open() {
    std::string strError;
    const auto started = CClock::now();
    if (!OpenDbFixingDamage(strError)) {
      const bool bOther = strError == "another server writes the index";
      if (strError != m_strLastError && !bOther) {
        LogIndexLine(Where() + ": cannot " + (m_openFault == EDbFault::kFull ? "write" : "use") + " it (" + strError +
                     "); lists come from the folder until it can");
      }
      m_strLastError = strError;
      if (bOther) m_bHoldsLock = m_bSaidWriter = false;
      return false;
    }
    CIndexStore store(*m_pDb);
    if (!store.LoadStates(m_known, strError)) return Fail(strError);
    m_bComplete = store.IsComplete(strError);
    m_bReused = m_bComplete;
    // Not said again on each try after a failed write, only once another server wrote it meanwhile.
    if (!m_bSaidWriter) {
      LogIndexLine(Where() + ": this server writes it" +
                   (m_bComplete ? std::string() : "; building, lists come from the folder until it is complete"));
    }
    m_bSaidWriter = true;
    m_index.m_bWriter = true;
    m_dirty.clear();
    m_files.clear();
    m_unwatched.clear();
    m_bRootDirty = m_bAllDirty = true;
    m_watch = std::make_unique<CFolderWatch>();
    if (!m_watch->WatchRoot(m_folder.Root())) LogIndexLine(Where() + ": cannot watch " + m_folder.Root().string());
    m_started = started;
    return true;
  }

  bool Fail(const std::string& strError) {
    const bool bFull = m_pDb && m_pDb->LastFault() == EDbFault::kFull;
    // Said once while the same fault lasts, however often it is tried again.
    if (strError != m_strLastError) {
      LogIndexLine(Where() + ": cannot " + (bFull ? "write" : "use") + " it (" + strError +
                   "); lists come from the folder until it can");
    }
    m_strLastError = strError;
    m_pDb.reset();
    m_bHoldsLock = m_bHoldsLock && m_index.m_options.strPgConnection.empty();
    m_index.m_bUsable = false;
    {
      std::lock_guard<std::mutex> lock(m_index.m_stateMutex);
      m_index.m_bLastAvailable = false;  // said above; its return is said once it comes
    }
    m_index.m_bWriter = m_bHoldsLock;
    m_known.clear();
    Pause(kRetryMs);
    return false;
  }

  void TakeEvents(int nTimeoutMs) {
    CFolderWatch::CEvents events = m_watch->Wait(nTimeoutMs);
    const auto now = CClock::now();
    for (auto& [strGroup, change] : events.groups) {
      CDirty& dirty = m_dirty[strGroup];
      if (dirty.first == CClock::time_point()) dirty.first = now;
      dirty.last = now;
      dirty.bWhole = dirty.bWhole || change.bWhole;
      dirty.names.merge(change.names);
    }
    m_bRootDirty = m_bRootDirty || events.bRoot;
    m_bAllDirty = m_bAllDirty || events.bAll;
  }

  std::chrono::milliseconds Settle() const {
    return std::chrono::milliseconds(static_cast<int64_t>(m_index.m_options.dSettleSeconds * 1000));
  }

  // How long until the recording has stopped changing (zero: it has): its files unchanged for the
  // settling time (by their times, or as this writer saw them), and a configuration without data
  // far longer.
  std::chrono::nanoseconds UntilSettled(const std::string& strKey, const CListedFiles& files, int64_t nNowNs) {
    const int64_t nSettleNs = Settle().count() * 1000000;
    const int64_t nNeeded = files.bComplete ? nSettleNs : 30 * nSettleNs;
    const int64_t nByTime = nNeeded - (nNowNs - files.state.nMtimeNs);
    if (nByTime <= 0) return std::chrono::nanoseconds(0);
    auto& seen = m_unsettled[strKey];
    if (!(seen.first == files.state)) seen = {files.state, CClock::now()};
    const auto bySight = std::chrono::nanoseconds(nNeeded) - (CClock::now() - seen.second);
    return std::max(std::chrono::nanoseconds(0), std::min(std::chrono::nanoseconds(nByTime), bySight));
  }

  // Watches the group's folder before it is listed, so that no change after the listing goes
  // unseen; a folder that cannot be watched is listed again now and then.
  void WatchBeforeListing(const std::string& strGroup, const fs::path& groupPath) {
    if (m_watch->WatchGroup(strGroup, groupPath) != CFolderWatch::EWatch::kFailed) {
      m_unwatched.erase(strGroup);
      return;
    }
    if (!m_unwatched.count(strGroup)) {
      LogIndexLine(Where() + ": cannot watch group " + strGroup + " (" + std::strerror(errno) +
                   "); it is listed every " + std::to_string(kUnwatchedRelistMs / 1000) + " s");
    }
    m_unwatched[strGroup] = CClock::now() + std::chrono::milliseconds(kUnwatchedRelistMs);
  }

  // The whole folder listed anew: every recording in it, every other known one removed.
  CListed ListWhole(const std::string& strGroup, const fs::path& groupPath, const CGroupStates& known,
                    std::vector<std::string>& removals) {
    WatchBeforeListing(strGroup, groupPath);
    CListed listed = ScanGroup(m_folder, groupPath, m_files[strGroup]);
    ++m_index.m_nFolderListings;
    for (const auto& [strName, state] : known) {
      if (!listed.count(strName)) removals.push_back(strName);
    }
    return listed;
  }

  // Only the stems of the files that events named, and those still settling: each named file
  // looked at again, each such stem's recording chosen anew from the kept files. False when a
  // configuration turned out to be a link, which only a whole listing resolves, or when the
  // names are most of the folder.
  bool ListNamed(const std::string& strGroup, const fs::path& groupPath, CDirty& dirty, const CGroupStates& known,
                 CListed& listed, std::vector<std::string>& removals) {
    CGroupFiles& files = m_files.at(strGroup);
    // Names of most of the folder: one listing costs less than looking at each.
    if (dirty.names.size() > kFewestListed && dirty.names.size() > files.Count() / 2) return false;
    std::map<std::string, std::vector<std::string>> gone;  // by stem: names no longer there
    for (const std::string& strName : dirty.names) {
      bool bGone = false;
      const std::string strKey = files.Update(groupPath, strName, bGone);
      if (strKey.empty()) continue;
      dirty.stems.insert(strKey);
      if (bGone) gone[strKey].push_back(strName);
    }
    m_index.m_nFilesLookedAt += dirty.names.size();
    dirty.names.clear();
    if (files.HasLinks()) return false;
    for (const std::string& strKey : dirty.stems) {
      CListed stem = ScanStem(m_folder, groupPath, files, strKey);
      // A known name of the stem is one of its files, or one gone since: each not chosen now goes.
      std::vector<std::string> candidates = gone[strKey];
      for (const CFolderEntry& entry : files.Stem(strKey)) candidates.push_back(entry.strName);
      for (const std::string& strName : candidates) {
        const std::string strShown = WellFormed(strName);
        if (known.count(strShown) && !stem.count(strShown)) removals.push_back(strShown);
      }
      listed.merge(stem);
    }
    return true;
  }

  // Brings one group's rows in line with its folder, the whole of it or the parts that changed;
  // false when writing failed. What is still settling stays in dirty.
  bool Reconcile(const std::string& strGroup, const fs::path* pGroupPath, CDirty& dirty) {
    std::vector<CGroupBatch> batches(1);
    batches[0].strGroup = strGroup;
    if (pGroupPath == nullptr) {
      batches[0].bRemoveGroup = true;
      if (!Write(batches)) return false;
      m_known.erase(strGroup);
      m_files.erase(strGroup);
      m_unwatched.erase(strGroup);
      m_watch->Unwatch(strGroup);
      dirty = CDirty();
      return true;
    }
    CGroupStates& known = m_known[strGroup];
    CListed listed;
    const bool bNamed = !dirty.bWhole && m_files.count(strGroup) &&
                        ListNamed(strGroup, *pGroupPath, dirty, known, listed, batches[0].removals);
    if (!bNamed) {
      batches[0].removals.clear();
      listed = ListWhole(strGroup, *pGroupPath, known, batches[0].removals);
      dirty = CDirty();
    }
    dirty.stems.clear();
    dirty.due = CClock::time_point::max();
    const int64_t nNowNs = NowNs();
    std::vector<std::pair<std::string, const CListedFiles*>> toRead;
    for (const auto& [strName, files] : listed) {
      const auto it = known.find(strName);
      if (it != known.end() && it->second == files.state) continue;
      const auto untilSettled = UntilSettled(strGroup + "/" + strName, files, nNowNs);
      if (untilSettled.count() > 0) {
        // Looked at again once it may have settled.
        dirty.stems.insert(StemKey(files.cfgPath.filename().string()));
        dirty.due = std::min(dirty.due, CClock::now() + untilSettled);
        continue;
      }
      toRead.emplace_back(strName, &files);
    }
    if (toRead.size() >= kProgressEvery) {
      LogIndexLine(Where() + ": reading " + std::to_string(toRead.size()) + " recordings of group " + strGroup);
    }
    size_t nDone = 0;
    for (const auto& [strName, pFiles] : toRead) {
      CIndexRecord record;
      record.strGroup = strGroup;
      record.strName = strName;
      record.nSize = pFiles->state.nSize;
      record.nMtimeNs = pFiles->state.nMtimeNs;
      ReadIndexFields(pFiles->cfgPath, m_index.m_options.strEncoding, record);
      batches[0].upserts.push_back(std::move(record));
      ++nDone;
      if (batches[0].upserts.size() >= kUpsertsPerTransaction) {
        if (!WriteGroup(batches, known)) return false;
        if (nDone % kProgressEvery == 0) {
          LogIndexLine(Where() + ": group " + strGroup + ": " + std::to_string(nDone) + " of " +
                       std::to_string(toRead.size()) + " recordings read");
        }
      }
    }
    return WriteGroup(batches, known);
  }
  bool WriteGroup(std::vector<CGroupBatch>& batches, CGroupStates& known) {
    if (!Write(batches)) return false;
    for (const std::string& strName : batches[0].removals) known.erase(strName);
    for (const CIndexRecord& record : batches[0].upserts) {
      known[record.strName] = {record.nSize, record.nMtimeNs};
      m_unsettled.erase(record.strGroup + "/" + record.strName);
    }
    batches[0].removals.clear();
    batches[0].upserts.clear();
    return true;
  }
  bool Write(const std::vector<CGroupBatch>& batches) {
    std::string strError;
    if (!CIndexStore(*m_pDb).Apply(batches, strError)) return Fail(strError);
    m_index.Notify();
    return true;
  }

  // A PostgreSQL writer's session holds the lock: when it is lost, so may be the lock.
  bool SessionAlive() {
    if (m_index.m_options.strPgConnection.empty() || CClock::now() - m_lastBeat < std::chrono::seconds(2)) return true;
    m_lastBeat = CClock::now();
    std::string strError;
    return m_pDb->Exec("SELECT 1", {}, nullptr, strError) || Fail(strError);
  }

  // Marks every group whose folder may have come, gone or been replaced to be listed whole.
  void ScanRoot(CClock::time_point now) {
    const std::map<std::string, fs::path> onDisk = ScanGroups(m_folder);
    auto whole = [this, now](const std::string& strGroup) {
      CDirty& dirty = m_dirty[strGroup];
      dirty.first = now - std::chrono::hours(1);
      dirty.last = now;
      dirty.bWhole = true;
    };
    for (const auto& [strGroup, groupPath] : onDisk) {
      const bool bNewFolder = m_watch->WatchGroup(strGroup, groupPath) == CFolderWatch::EWatch::kNew;
      if (!m_known.count(strGroup) || m_bAllDirty || bNewFolder) whole(strGroup);
    }
    for (const auto& [strGroup, states] : m_known) {
      if (!onDisk.count(strGroup)) whole(strGroup);
    }
    for (const auto& [strGroup, due] : m_unwatched) {
      if (now >= due && onDisk.count(strGroup)) whole(strGroup);
    }
    m_bRootDirty = m_bAllDirty = false;
  }

  // When a group is looked at: once its events have paused (or gone on too long), or, when only
  // recordings still settling are left, once the first of them may have settled.
  CClock::time_point LookAt(const CDirty& dirty) const {
    if (dirty.OnlySettling()) return dirty.due;
    const auto settle = Settle();
    return std::min(dirty.last + std::min(settle, std::chrono::milliseconds(500)),
                    dirty.first + 4 * settle + std::chrono::seconds(1));
  }
  // Events are waited for until the first group is to be looked at.
  int WaitMs() const {
    auto wait = std::chrono::milliseconds(200);
    const auto now = CClock::now();
    for (const auto& [strGroup, dirty] : m_dirty) {
      const auto until = std::max(LookAt(dirty) - now, CClock::duration(0));
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(until));
    }
    return static_cast<int>(wait.count());
  }

  void Step() {
    TakeEvents(WaitMs());
    if (!m_pDb || !SessionAlive()) return;
    const auto now = CClock::now();
    const bool bUnwatchedDue = std::any_of(m_unwatched.begin(), m_unwatched.end(),
                                           [now](const auto& unwatched) { return now >= unwatched.second; });
    if (m_bRootDirty || m_bAllDirty || bUnwatchedDue) ScanRoot(now);
    std::set<std::string> done;
    for (auto& [strGroup, dirty] : m_dirty) {
      if (now < LookAt(dirty)) continue;
      fs::path groupPath;
      const bool bThere = m_folder.FindGroup(NameFromReply(strGroup), groupPath);
      if (!Reconcile(strGroup, bThere ? &groupPath : nullptr, dirty)) return;
      if (dirty.stems.empty()) {
        done.insert(strGroup);
      } else {
        dirty.first = dirty.last = now;
      }
    }
    for (const std::string& strGroup : done) m_dirty.erase(strGroup);
    if (!m_bComplete && m_dirty.empty()) {
      std::string strError;
      if (!CIndexStore(*m_pDb).MarkComplete(strError)) {
        Fail(strError);
        return;
      }
      m_bComplete = true;
    }
    // Usable before the line that says so: whoever reads the line may ask at once.
    if (m_bComplete && !m_index.m_bUsable) {
      m_index.m_bUsable = true;
      m_index.NoteAvailable(true, "");
      m_index.Notify();
    }
    if (m_bComplete && !m_bSaidReady && m_dirty.empty()) {
      m_bSaidReady = true;
      size_t nCount = 0;
      for (const auto& group : m_known) nCount += group.second.size();
      const double dSeconds = std::chrono::duration<double>(CClock::now() - m_started).count();
      char szSeconds[32];
      std::snprintf(szSeconds, sizeof szSeconds, "%.1f", dSeconds);
      LogIndexLine(Where() + (m_bReused ? ": reused and checked: " : ": complete: ") + std::to_string(nCount) +
                   " recordings in " + std::to_string(m_known.size()) + " groups, in " + szSeconds + " s");
    }
    if (m_dirty.empty()) m_strLastError.clear();
  }

  CRecordingIndex& m_index;
  CDataFolder m_folder;
  std::unique_ptr<CIndexDb> m_pDb;
  std::unique_ptr<CFolderWatch> m_watch;
  std::map<std::string, CGroupStates> m_known;
  std::map<std::string, CDirty> m_dirty;
  std::map<std::string, CGroupFiles> m_files;                                    // each group's files as kept
  std::map<std::string, CClock::time_point> m_unwatched;                         // groups without a watch: next listing
  std::map<std::string, std::pair<CFileState, CClock::time_point>> m_unsettled;  // "group/name": since when
  bool m_bRootDirty = true, m_bAllDirty = true, m_bComplete = false, m_bHoldsLock = false;
  bool m_bReused = false, m_bSaidReady = false, m_bSaidWriter = false;
  int m_fdLock = -1;
  std::string m_strLastError;
  EDbFault m_openFault = EDbFault::kNone;
  CClock::time_point m_started, m_lastBeat;
};

CRecordingIndex::CRecordingIndex(const fs::path& dataDir, const CIndexOptions& options)
    : m_dataDir(dataDir), m_options(options) {}

CRecordingIndex::~CRecordingIndex() {
  Shutdown();
  // The readers close first: a writer still running then closes last and removes SQLite's log
  // beside the file, which its stop has folded in either way.
  {
    std::lock_guard<std::mutex> lock(m_poolMutex);
    m_pool.clear();
  }
  if (m_thread.joinable()) m_thread.join();
}

void CRecordingIndex::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_bStop = true;
  }
  m_changed.notify_all();
}

void CRecordingIndex::Start() {
  m_thread = std::thread([this] { RunWriter(); });
}

void CRecordingIndex::RunWriter() {
  try {
    CWriter writer(*this);
    writer.Run();
  } catch (const std::exception& e) {
    LogIndexLine(std::string("index writer stopped: ") + e.what() + "; lists come from the folder");
    m_bUsable = false;
  }
}

std::unique_ptr<CIndexDb> CRecordingIndex::OpenDb(bool bWrite, std::string& strError, EDbFault& fault) const {
  if (m_options.strPgConnection.empty()) return OpenSqliteIndex(m_options.strSqliteFile, bWrite, strError, fault);
  fault = EDbFault::kUnavailable;
  return OpenPostgresIndex(PgSettings(m_options.strPgConnection), bWrite, strError);
}

void CRecordingIndex::NoteAvailable(bool bAvailable, const std::string& strReason) {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  if (bAvailable == m_bLastAvailable) return;
  m_bLastAvailable = bAvailable;
  LogIndexLine(bAvailable ? "index available again"
                          : "index unavailable (" + strReason + "); lists come from the folder");
}

void CRecordingIndex::Notify() {
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    ++m_nWrites;
  }
  m_changed.notify_all();
}

uint64_t CRecordingIndex::WritesSoFar() {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  return m_nWrites;
}

template <typename F>
bool CRecordingIndex::Read(F fn, std::string& strError) {
  std::unique_ptr<CIndexDb> pDb;
  {
    std::lock_guard<std::mutex> lock(m_poolMutex);
    if (!m_pool.empty()) {
      pDb = std::move(m_pool.back());
      m_pool.pop_back();
    }
  }
  EDbFault fault = EDbFault::kNone;
  if (!pDb) pDb = OpenDb(false, strError, fault);
  if (!pDb) {
    if (m_bWriter || !m_options.strPgConnection.empty()) NoteAvailable(false, strError);
    return false;
  }
  CIndexStore store(*pDb);
  // This server's writer knows whether the index is whole; another server's says so in it.
  const bool bUsable = m_bWriter ? m_bUsable.load() : store.IsComplete(strError);
  if (!bUsable && pDb->LastFault() == EDbFault::kOther) {
    // A reader ahead of the writer's first tables finds none: the index is being built.
    strError = "the index is being built";
    return false;
  }
  if (!bUsable || !fn(store)) {
    const bool bFault = pDb->LastFault() != EDbFault::kNone;
    if (bFault) NoteAvailable(false, strError);
    if (!bFault && strError.empty()) strError = "the index is being built";
    return false;
  }
  NoteAvailable(true, "");
  std::lock_guard<std::mutex> lock(m_poolMutex);
  m_pool.push_back(std::move(pDb));
  return true;
}

bool CRecordingIndex::ListNames(const std::string& strGroup, std::vector<std::string>& names,
                                std::vector<std::string>* pStarts) {
  std::string strError;
  return Read([&](CIndexStore& store) { return store.ListNames(strGroup, names, pStarts, strError); }, strError);
}

bool CRecordingIndex::Find(const CFindQuery& query, std::vector<CIndexRecord>& records, bool& bMore,
                           std::string& strError) {
  return Read([&](CIndexStore& store) { return store.Find(query, records, bMore, strError); }, strError);
}

bool CRecordingIndex::Changes(const std::string& strGroup, std::optional<int64_t> since, int nLimit, CChanges& changes,
                              std::string& strError) {
  return Read([&](CIndexStore& store) { return store.Changes(strGroup, since, nLimit, changes, strError); }, strError);
}

void CRecordingIndex::WaitForChange(CClock::time_point deadline, uint64_t nWritesSeen) {
  // Another server's writer tells nothing: its changes are looked for once a second.
  const auto until = std::min(deadline, CClock::now() + std::chrono::seconds(1));
  std::unique_lock<std::mutex> lock(m_stateMutex);
  m_changed.wait_until(lock, until, [&] { return m_nWrites != nWritesSeen || m_bStop.load(); });
}

bool CRecordingIndex::EnterWait() {
  if (++m_nWaiting <= m_options.nMaxWaits) return true;
  --m_nWaiting;
  return false;
}

void CRecordingIndex::LeaveWait() { --m_nWaiting; }

bool CRecordingIndex::WaitUntilUsable(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(m_stateMutex);
  return m_changed.wait_for(lock, bound, [this] { return m_bUsable.load(); });
}
