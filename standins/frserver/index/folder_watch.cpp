// inotify on the root and each group folder: a folder's events name its group.
#include "standins/frserver/index/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "standins/frserver/index/index_record.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kGroupEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kRootEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF |
                                 IN_MOVE_SELF;

}  // namespace

CFolderWatch::CFolderWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

CFolderWatch::~CFolderWatch() {
  if (m_fd >= 0) close(m_fd);
}

bool CFolderWatch::WatchRoot(const fs::path& root) {
  if (m_fd < 0) return false;
  m_nRootWatch = inotify_add_watch(m_fd, root.c_str(), kRootEvents | IN_ONLYDIR);
  return m_nRootWatch >= 0;
}

void CFolderWatch::WatchGroup(const std::string& strGroup, const fs::path& groupPath) {
  if (m_fd < 0) return;
  // The same folder answers the same watch; a folder renamed in its place gets a new one.
  const int nWatch = inotify_add_watch(m_fd, groupPath.c_str(), kGroupEvents | IN_ONLYDIR);
  if (nWatch >= 0 && nWatch != m_nRootWatch) m_groupOfWatch[nWatch] = strGroup;
}

CFolderWatch::CEvents CFolderWatch::Wait(int nTimeoutMs) {
  CEvents events;
  if (m_fd < 0) {
    if (nTimeoutMs > 0) poll(nullptr, 0, nTimeoutMs);
    return events;
  }
  pollfd waited = {m_fd, POLLIN, 0};
  if (poll(&waited, 1, nTimeoutMs) <= 0) return events;
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t nRead = read(m_fd, buffer, sizeof buffer);
    if (nRead <= 0) break;
    for (ssize_t nAt = 0; nAt < nRead;) {
      const auto* pEvent = reinterpret_cast<const inotify_event*>(buffer + nAt);
      nAt += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
      if (pEvent->mask & IN_Q_OVERFLOW) {
        events.bAll = events.bRoot = true;
        continue;
      }
      if (pEvent->wd == m_nRootWatch) {
        events.bRoot = true;
        if (pEvent->len > 0 && (pEvent->mask & IN_ISDIR)) events.groups.insert(WellFormed(pEvent->name));
        continue;
      }
      const auto it = m_groupOfWatch.find(pEvent->wd);
      if (it == m_groupOfWatch.end()) continue;
      events.groups.insert(it->second);
      if (pEvent->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        events.bRoot = true;
        if (pEvent->mask & IN_IGNORED) m_groupOfWatch.erase(it);
      }
    }
  }
  return events;
}
