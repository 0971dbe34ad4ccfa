// An frserver with an index, in this process, and the answers a server without one gives.
#pragma once
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "tests/frserver/server_fixture.h"

class CIndexedServer {
 public:
  // Serves dataDir on a free port with its index in indexFile; waits until the index is complete,
  // unless bAwaitUsable is false.
  CIndexedServer(const std::filesystem::path& dataDir, const std::filesystem::path& indexFile, double dSettle = 0,
                 int nMaxWaits = 4, bool bAwaitUsable = true);
  ~CIndexedServer();
  int Port() const { return m_nPort; }
  CRecordingIndex& Index() const { return *m_server->Index(); }
  bool Usable() const { return m_bUsable; }
  CPosted Post(const std::string& strName, const std::string& strBody) const {
    return PostRequest(m_nPort, strName, strBody);
  }
  // The index's "since" now.
  int64_t Since(const std::string& strGroup) const;
  // Waits (long polls, at most nRounds of 10 s) until every name of wanted was added to strGroup
  // since nSince, or removed when bRemoved; the names seen, and nSince moved on.
  std::set<std::string> AwaitChanges(const std::string& strGroup, int64_t& nSince, const std::set<std::string>& wanted,
                                     bool bRemoved = false, int nRounds = 30) const;

 private:
  std::unique_ptr<CFrServer> m_server;
  std::thread m_thread;
  int m_nPort = 0;
  bool m_bUsable = false;
};

// The getFileName_list answer of a server that keeps no index, which reads the folder.
std::string FolderListAnswer(const std::filesystem::path& dataDir, const std::string& strGroup);
