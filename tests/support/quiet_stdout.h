// Standard output of the whole process sent to /dev/null for a scope: the request client prints
// every reply it gets.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class CQuietStdout {
 public:
  CQuietStdout() {
    std::fflush(stdout);
    m_fdSaved = dup(1);
    int fdNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(fdNull, 1);
    close(fdNull);
  }
  ~CQuietStdout() {
    std::fflush(stdout);
    dup2(m_fdSaved, 1);
    close(m_fdSaved);
  }
  CQuietStdout(const CQuietStdout&) = delete;
  CQuietStdout& operator=(const CQuietStdout&) = delete;

 private:
  int m_fdSaved = -1;
};
