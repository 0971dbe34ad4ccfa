// A small cache of loaded recordings.
#include "standins/frserver/recording_cache.h"

std::shared_ptr<const CComtradeRecording> CRecordingCache::Lookup(const std::string& strKey,
                                                                  const std::string& strVersion) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->strKey != strKey) continue;
    if (it->strVersion != strVersion) {
      m_entries.erase(it);  // the files changed since
      return nullptr;
    }
    m_entries.splice(m_entries.begin(), m_entries, it);
    return it->recording;
  }
  return nullptr;
}

void CRecordingCache::Store(Entry entry) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->strKey == entry.strKey) {
      m_entries.erase(it);
      break;
    }
  }
  m_entries.push_front(std::move(entry));
  while (m_entries.size() > m_nCapacity) m_entries.pop_back();
}

std::shared_ptr<const CComtradeRecording> CRecordingCache::Get(const std::string& strKey, const std::string& strVersion,
                                                               const Loader& load, std::string& strError) {
  if (m_nCapacity > 0) {
    if (auto cached = Lookup(strKey, strVersion)) return cached;
  }
  // Loading runs outside the lock: other requests go on meanwhile.
  auto loaded = std::make_shared<CComtradeRecording>();
  if (!load(*loaded, strError)) return nullptr;
  if (m_nCapacity > 0) Store({strKey, strVersion, loaded});
  return loaded;
}
