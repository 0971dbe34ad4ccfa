// The critical section: threads of one process kept apart, and a fork in the middle of a hold.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/afx_sync.h"

namespace {

TEST(LogPlatformCriticalSection, KeepsThreadsApart) {
  CCriticalSection section;
  long nCount = 0;
  auto add = [&] {
    for (int i = 0; i < 100000; ++i) {
      ASSERT_TRUE(section.Lock());
      ++nCount;
      section.Unlock();
    }
  };
  std::thread first(add), second(add);
  first.join();
  second.join();
  EXPECT_EQ(nCount, 200000);
}

TEST(LogPlatformCriticalSection, AChildForkedWhileAnotherThreadHoldsItFindsItFree) {
  CCriticalSection section;
  int fdHeld[2], fdDone[2];
  ASSERT_EQ(pipe(fdHeld), 0);
  ASSERT_EQ(pipe(fdDone), 0);
  std::thread holder([&] {
    section.Lock();
    char ch = 'h';
    if (write(fdHeld[1], &ch, 1) != 1 || read(fdDone[0], &ch, 1) != 1) ADD_FAILURE();
    section.Unlock();
  });
  char ch = 0;
  ASSERT_EQ(read(fdHeld[0], &ch, 1), 1);
  pid_t pid = fork();
  if (pid == 0) {
    alarm(10);  // a child that hangs ends here, and the test sees the signal
    bool bTaken = section.Lock() && section.Unlock() && section.Lock();
    _exit(bTaken ? 0 : 1);
  }
  int nStatus = -1;
  ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
  EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "child status " << nStatus;
  ASSERT_EQ(write(fdDone[1], &ch, 1), 1);
  holder.join();
  EXPECT_TRUE(section.Lock());  // the parent's own hold went back as usual
  section.Unlock();
  for (int fd : {fdHeld[0], fdHeld[1], fdDone[0], fdDone[1]}) close(fd);
}

}  // namespace
