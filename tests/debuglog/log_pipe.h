// A FIFO at the log's place, read by the test. It holds one page, so a writer of a longer message
// stops inside its write, holding the log's locks, until the test reads on.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CLogPipe {
 public:
  using Clock = std::chrono::steady_clock;

  explicit CLogPipe(const std::string& strPath) {
    if (mkfifo(strPath.c_str(), 0600) != 0) return;
    m_fdRead = open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A writing end of our own, so the reader never sees an end between two writers.
    m_fdKeepOpen = open(strPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fdRead >= 0 && fcntl(m_fdRead, F_SETPIPE_SZ, 4096) < 0) Close();
  }
  ~CLogPipe() { Close(); }
  CLogPipe(const CLogPipe&) = delete;
  CLogPipe& operator=(const CLogPipe&) = delete;

  bool IsOpen() const { return m_fdRead >= 0 && m_fdKeepOpen >= 0; }

  // Waits at most nSeconds until a writer has put text in, without reading it.
  bool WaitForWriter(int nSeconds) {
    struct pollfd pfd = {m_fdRead, POLLIN, 0};
    return poll(&pfd, 1, nSeconds * 1000) == 1 && (pfd.revents & POLLIN);
  }

  // Reads until bDone answers true for the text read so far; false when nSeconds pass first.
  bool ReadUntil(const std::function<bool(const std::string&)>& bDone, int nSeconds) {
    Clock::time_point tpEnd = Clock::now() + std::chrono::seconds(nSeconds);
    while (!bDone(m_strText)) {
      auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(tpEnd - Clock::now()).count();
      struct pollfd pfd = {m_fdRead, POLLIN, 0};
      if (nLeft <= 0 || poll(&pfd, 1, static_cast<int>(nLeft)) != 1) return false;
      char achChunk[65536];
      ssize_t nRead = read(m_fdRead, achChunk, sizeof(achChunk));
      if (nRead > 0) {
        m_strText.append(achChunk, static_cast<size_t>(nRead));
        m_arrivals.emplace_back(m_strText.size(), Clock::now());
      }
    }
    return true;
  }

  const std::string& Text() const { return m_strText; }

  // When the byte at nOffset of the text was read.
  Clock::time_point ArrivalOf(size_t nOffset) const {
    for (const auto& arrival : m_arrivals) {
      if (arrival.first > nOffset) return arrival.second;
    }
    return Clock::time_point::max();
  }

 private:
  void Close() {
    for (int* pfd : {&m_fdRead, &m_fdKeepOpen}) {
      if (*pfd >= 0) close(*pfd);
      *pfd = -1;
    }
  }

  int m_fdRead = -1;
  int m_fdKeepOpen = -1;
  std::string m_strText;
  std::vector<std::pair<size_t, Clock::time_point>> m_arrivals;  // text size after each read
};
