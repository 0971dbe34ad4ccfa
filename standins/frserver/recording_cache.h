// A small cache of loaded recordings, shared by the server's threads, checked against the files.
#pragma once
#include <cstddef>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "standins/comtrade/comtrade_types.h"

class CRecordingCache {
 public:
  using Loader = std::function<bool(CComtradeRecording&, std::string&)>;

  // Keeps at most nCapacity recordings; 0 loads anew on every request.
  explicit CRecordingCache(size_t nCapacity) : m_nCapacity(nCapacity) {}

  // The recording stored under strKey if its strVersion (sizes and times of its files) still
  // matches; otherwise loads it, keeps it and returns it. Null with strError set when loading fails.
  // Requests for a recording being loaded wait for that one load and share what it gives.
  std::shared_ptr<const CComtradeRecording> Get(const std::string& strKey, const std::string& strVersion,
                                                const Loader& load, std::string& strError);

 private:
  struct Entry {
    std::string strKey, strVersion;
    std::shared_ptr<const CComtradeRecording> recording;
  };
  struct Outcome {
    std::shared_ptr<const CComtradeRecording> recording;
    std::string strError;
  };
  struct Loading {
    std::string strKey, strVersion;
    std::shared_future<Outcome> outcome;
  };
  std::shared_ptr<const CComtradeRecording> Lookup(const std::string& strKey, const std::string& strVersion);
  void Store(Entry entry);  // under m_mutex
  Outcome LoadOnce(const std::string& strKey, const std::string& strVersion, const Loader& load);

  const size_t m_nCapacity;
  std::mutex m_mutex;
  std::list<Entry> m_entries;    // most recently used first
  std::list<Loading> m_loading;  // loads under way
};
