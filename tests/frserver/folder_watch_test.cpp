// The folder watch: which files of which group its events name, and when only a new listing
// tells what changed (a folder replaced or gone, events lost).
#include "standins/frserver/index/folder_watch.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_root.h"

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

class FolderWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(Group());
    ASSERT_TRUE(m_watch.IsOpen());
    ASSERT_TRUE(m_watch.WatchRoot(m_root.Path()));
    ASSERT_EQ(m_watch.WatchGroup("G", Group()), CFolderWatch::EWatch::kNew);
  }
  fs::path Group() const { return m_root.Path() / "G"; }
  // inotify queues an event before the call that made it returns: one wait takes them all.
  CFolderWatch::CEvents Take() { return m_watch.Wait(5000); }

  CTempFolder m_root;
  CFolderWatch m_watch;
};

}  // namespace

TEST_F(FolderWatchTest, NamesTheFilesThatChanged) {
  Touch(m_root.Path() / "staged.dat");
  Touch(Group() / "a.cfg");
  fs::rename(m_root.Path() / "staged.dat", Group() / "a.dat");
  fs::create_directory(Group() / "sub.cfg");
  std::ofstream(Group() / "a.cfg", std::ios::app) << "more";
  const CFolderWatch::CEvents events = Take();
  ASSERT_EQ(events.groups.count("G"), 1u);
  const CFolderWatch::CGroupChange& change = events.groups.at("G");
  EXPECT_EQ(change.names, (std::set<std::string>{"a.cfg", "a.dat", "sub.cfg"}));
  EXPECT_FALSE(change.bWhole);
  EXPECT_FALSE(events.bAll);
  fs::remove(Group() / "a.dat");
  fs::rename(Group() / "a.cfg", Group() / "b.cfg");
  EXPECT_EQ(Take().groups["G"].names, (std::set<std::string>{"a.cfg", "a.dat", "b.cfg"}));
  // The same folder keeps its watch.
  EXPECT_EQ(m_watch.WatchGroup("G", Group()), CFolderWatch::EWatch::kSame);
}

TEST_F(FolderWatchTest, AFolderReplacedOrGoneAsksForAListing) {
  fs::rename(Group(), m_root.Path() / "G.old");
  fs::create_directory(Group());
  CFolderWatch::CEvents events = Take();
  EXPECT_TRUE(events.bRoot);
  EXPECT_TRUE(events.groups["G"].bWhole);
  EXPECT_TRUE(events.groups["G.old"].bWhole);
  EXPECT_EQ(m_watch.WatchGroup("G", Group()), CFolderWatch::EWatch::kNew);
  EXPECT_EQ(m_watch.WatchGroup("G", Group()), CFolderWatch::EWatch::kSame);
  fs::remove_all(Group());
  events = Take();
  EXPECT_TRUE(events.bRoot);
  EXPECT_TRUE(events.groups["G"].bWhole);
  // A folder made again in its place has a watch of its own.
  fs::create_directory(Group());
  EXPECT_EQ(m_watch.WatchGroup("G", Group()), CFolderWatch::EWatch::kNew);
}

TEST_F(FolderWatchTest, LostEventsAskForEverythingToBeListed) {
  unsigned long nQueued = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> nQueued;
  ASSERT_GT(nQueued, 0u);
  ASSERT_LT(nQueued, 1000000u) << "a queue this long would take long to fill";
  // Each new file is one event at least: one more than the queue holds is lost.
  for (unsigned long n = 0; n <= nQueued; ++n) Touch(Group() / ("f" + std::to_string(n) + ".cfg"));
  const CFolderWatch::CEvents events = Take();
  EXPECT_TRUE(events.bAll);
  EXPECT_TRUE(events.bRoot);
}
