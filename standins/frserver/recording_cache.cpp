// A small cache of loaded recordings.
#include "standins/frserver/recording_cache.h"

// Keeps recently used recordings by key and version, and lets requests that come during a load
// share its outcome. Get looks among the kept entries and, on a miss, goes to LoadOnce, which
// waits for a running load of the same key and version or runs the loader itself and stores a
// success. One mutex guards both lists: Lookup takes it itself, while Store relies on its caller
// holding it, since a thread cannot lock a std::mutex twice.
std::shared_ptr<const CComtradeRecording> CRecordingCache::Lookup(const std::string& strKey,
                                                                  const std::string& strVersion) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->strKey != strKey) continue;
    if (it->strVersion != strVersion) {
      m_entries.erase(it);  // the files changed since
      return nullptr;
    }
    // Moving the node to the front keeps the list in order of use; splice leaves the iterator
    // valid for the return.
    m_entries.splice(m_entries.begin(), m_entries, it);
    return it->recording;
  }
  return nullptr;
}

void CRecordingCache::Store(Entry entry) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->strKey == entry.strKey) {
      m_entries.erase(it);
      break;
    }
  }
  m_entries.push_front(std::move(entry));
  while (m_entries.size() > m_nCapacity) m_entries.pop_back();
}

CRecordingCache::Outcome CRecordingCache::LoadOnce(const std::string& strKey, const std::string& strVersion,
                                                   const Loader& load) {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (const Loading& loading : m_loading) {
    if (loading.strKey != strKey || loading.strVersion != strVersion) continue;
    std::shared_future<Outcome> outcome = loading.outcome;
    // Waiting with the mutex held would block the loading thread, which needs it to store its
    // result and finish.
    lock.unlock();
    return outcome.get();
  }
  std::promise<Outcome> promise;
  // A list iterator stays valid while other threads add and remove their own loads, so it can be
  // erased later.
  const auto mine = m_loading.insert(m_loading.end(), {strKey, strVersion, promise.get_future().share()});
  lock.unlock();
  // Loading runs outside the lock: other requests go on meanwhile.
  Outcome outcome;
  try {
    auto loaded = std::make_shared<CComtradeRecording>();
    if (load(*loaded, outcome.strError)) outcome.recording = loaded;
  } catch (...) {
    // Waiters get the same exception from get(); without this they would see a broken promise
    // instead.
    promise.set_exception(std::current_exception());
    lock.lock();
    m_loading.erase(mine);
    throw;
  }
  promise.set_value(outcome);
  lock.lock();
  // Kept before the load is forgotten, so that no request in between starts the load again.
  if (outcome.recording && m_nCapacity > 0) Store({strKey, strVersion, outcome.recording});
  m_loading.erase(mine);
  return outcome;
}

std::shared_ptr<const CComtradeRecording> CRecordingCache::Get(const std::string& strKey, const std::string& strVersion,
                                                               const Loader& load, std::string& strError) {
  if (m_nCapacity > 0) {
    if (auto cached = Lookup(strKey, strVersion)) return cached;
  }
  Outcome outcome = LoadOnce(strKey, strVersion, load);
  if (!outcome.recording) strError = outcome.strError;
  return outcome.recording;
}
