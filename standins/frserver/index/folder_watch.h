// Watching the data folder and its group folders with inotify: which groups changed.
#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>

class CFolderWatch {
 public:
  CFolderWatch();
  ~CFolderWatch();
  CFolderWatch(const CFolderWatch&) = delete;
  CFolderWatch& operator=(const CFolderWatch&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  // Watches the root for groups coming and going; false when it cannot.
  bool WatchRoot(const std::filesystem::path& root);
  // Watches a group folder (again, when it was watched: a renamed folder is a new one).
  void WatchGroup(const std::string& strGroup, const std::filesystem::path& groupPath);

  struct CEvents {
    std::set<std::string> groups;  // groups whose folders changed
    bool bRoot = false;            // groups may have come or gone
    bool bAll = false;             // events were lost: everything may have changed
  };
  // Waits at most nTimeoutMs for events and takes all that came.
  CEvents Wait(int nTimeoutMs);

 private:
  int m_fd = -1;
  int m_nRootWatch = -1;
  std::map<int, std::string> m_groupOfWatch;
};
