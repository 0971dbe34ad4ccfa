// Watching the data folder and its group folders with inotify: which groups changed, and which of
// their files the events named.
#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>

struct inotify_event;

class CFolderWatch {
 public:
  CFolderWatch();
  ~CFolderWatch();
  CFolderWatch(const CFolderWatch&) = delete;
  CFolderWatch& operator=(const CFolderWatch&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  // Watches the root for groups coming and going; false when it cannot.
  bool WatchRoot(const std::filesystem::path& root);
  enum class EWatch { kFailed, kSame, kNew };
  // Watches a group folder: kNew when it was not watched, or another folder had its place (a
  // renamed folder is a new one); kFailed when it cannot be watched.
  EWatch WatchGroup(const std::string& strGroup, const std::filesystem::path& groupPath);
  // Ends the watch of a group whose folder is gone.
  void Unwatch(const std::string& strGroup);

  struct CGroupChange {
    std::set<std::string> names;  // the files its events named, as bytes
    bool bWhole = false;          // the folder itself changed, came, went or lost its watch
  };
  struct CEvents {
    std::map<std::string, CGroupChange> groups;  // by shown name
    bool bRoot = false;                          // groups may have come or gone
    bool bAll = false;                           // events were lost: everything may have changed
  };
  // Waits at most nTimeoutMs for events and takes all that came.
  CEvents Wait(int nTimeoutMs);

 private:
  void Take(const inotify_event& event, CEvents& events);

  int m_fd = -1;
  int m_nRootWatch = -1;
  std::map<int, std::string> m_groupOfWatch;
  std::map<std::string, int> m_watchOfGroup;
};
