// inotify on the root and each group folder: a folder's events name its group and the file.
#include "standins/frserver/index/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "standins/frserver/index/index_record.h"

namespace fs = std::filesystem;

namespace {

// A file written in place shows up through IN_MODIFY and IN_CLOSE_WRITE, one renamed into place
// only through IN_MOVED_TO, so both kinds are needed.
constexpr uint32_t kGroupEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kRootEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF |
                                 IN_MOVE_SELF;
// IN_IGNORED is in neither mask above: the kernel sends it unasked when a watch ends.
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

}  // namespace

// Wait reads until the queue is empty, so the descriptor must not block. If the call fails, m_fd
// stays -1, which the other methods test for.
CFolderWatch::CFolderWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

CFolderWatch::~CFolderWatch() {
  if (m_fd >= 0) close(m_fd);
}

bool CFolderWatch::WatchRoot(const fs::path& root) {
  if (m_fd < 0) return false;
  m_nRootWatch = inotify_add_watch(m_fd, root.c_str(), kRootEvents | IN_ONLYDIR);
  return m_nRootWatch >= 0;
}

CFolderWatch::EWatch CFolderWatch::WatchGroup(const std::string& strGroup, const fs::path& groupPath) {
  if (m_fd < 0) return EWatch::kFailed;
  // The same folder answers the same watch; a folder renamed in its place gets a new one.
  const int nWatch = inotify_add_watch(m_fd, groupPath.c_str(), kGroupEvents | IN_ONLYDIR);
  // inotify keeps one watch per folder and descriptor, so a path that leads to the root itself
  // answers the root's number. Taking it would book the root's events to a group.
  if (nWatch < 0 || nWatch == m_nRootWatch) return EWatch::kFailed;
  m_groupOfWatch[nWatch] = strGroup;
  const auto it = m_watchOfGroup.find(strGroup);
  // Must be worked out before the assignment below, which overwrites the number that it->second
  // refers to.
  const bool bSame = it != m_watchOfGroup.end() && it->second == nWatch;
  m_watchOfGroup[strGroup] = nWatch;
  return bSame ? EWatch::kSame : EWatch::kNew;
}

void CFolderWatch::Unwatch(const std::string& strGroup) {
  const auto it = m_watchOfGroup.find(strGroup);
  if (it == m_watchOfGroup.end()) return;
  // The folder, renamed, may be another group's now: its watch is then that group's.
  const auto owner = m_groupOfWatch.find(it->second);
  // If "A" on watch 3 is renamed "B" and watched again, 3 belongs to "B" while "A" still points to
  // it. Unwatching "A" then drops only its own entry and leaves the watch running.
  if (owner != m_groupOfWatch.end() && owner->second == strGroup) {
    inotify_rm_watch(m_fd, it->second);
    m_groupOfWatch.erase(owner);
  }
  m_watchOfGroup.erase(it);
}

void CFolderWatch::Take(const inotify_event& event, CEvents& events) {
  // An overflow event carries watch number -1, which is also m_nRootWatch before WatchRoot, so it
  // is tested first.
  if (event.mask & IN_Q_OVERFLOW) {
    events.bAll = events.bRoot = true;
    return;
  }
  if (event.wd == m_nRootWatch) {
    events.bRoot = true;
    // Plain files in the root only set bRoot. The folder name is put in its shown form, the key
    // groups go by.
    if (event.len > 0 && (event.mask & IN_ISDIR)) events.groups[WellFormed(event.name)].bWhole = true;
    return;
  }
  const auto it = m_groupOfWatch.find(event.wd);
  if (it == m_groupOfWatch.end()) return;
  CGroupChange& change = events.groups[it->second];
  if (event.len > 0) {
    // The raw bytes are kept here, since the file is looked up on disk by this name.
    change.names.insert(event.name);
  } else {
    change.bWhole = true;  // the folder's own attributes, or the folder gone
  }
  if (event.mask & kFolderGone) {
    events.bRoot = true;
    // IN_IGNORED is the last event of a watch, so the maps keep the group until then. The group
    // may have a newer watch by now: with "A" moved from 3 to 5, a late event for 3 must leave the
    // entry for 5 alone.
    if (event.mask & IN_IGNORED) {
      const auto group = m_watchOfGroup.find(it->second);
      if (group != m_watchOfGroup.end() && group->second == event.wd) m_watchOfGroup.erase(group);
      m_groupOfWatch.erase(it);
    }
  }
}

CFolderWatch::CEvents CFolderWatch::Wait(int nTimeoutMs) {
  CEvents events;
  if (m_fd < 0) {
    // With no descriptor this merely sleeps, so a caller that loops on Wait does not spin.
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
      // len counts the padding after the name, so the step lands on the next event's aligned
      // start.
      nAt += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
      Take(*pEvent, events);
    }
  }
  return events;
}
