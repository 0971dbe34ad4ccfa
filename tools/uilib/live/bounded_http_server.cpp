// The connection loop of the live viewer's server: keep-alive as the library does it, over a
// stream that counts what each request reads and gives up waiting when the server stops.
#include "tools/uilib/live/bounded_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Waits are cut into slices of this, so that a stop is seen soon.
constexpr int kSliceMs = 10;

class CBoundedStream final : public httplib::Stream {
 public:
  CBoundedStream(socket_t sock, const std::atomic<socket_t>& listening, time_t nReadTimeoutSec, time_t nWriteTimeoutSec)
      : m_sock(sock), m_listening(listening), m_nReadTimeoutMs(nReadTimeoutSec * 1000),
        m_nWriteTimeoutMs(nWriteTimeoutSec * 1000) {}

  void StartRequest(size_t nBudget) { m_nBudget = nBudget; }

  // True when a next request has begun to arrive within the keep-alive time.
  bool WaitForRequest(time_t nKeepAliveSec) { return Buffered() > 0 || WaitReadable(nKeepAliveSec * 1000); }

  bool is_readable() const override { return Buffered() > 0 || WaitReadable(m_nReadTimeoutMs); }

  bool is_writable() const override { return Poll(POLLOUT, static_cast<int>(m_nWriteTimeoutMs)) > 0; }

  ssize_t read(char* pOut, size_t nSize) override {
    if (m_nBudget == 0) return -1;  // the request is larger than a request may be
    if (Buffered() == 0) {
      if (!WaitReadable(m_nReadTimeoutMs)) return -1;
      ssize_t nGot;
      do {
        nGot = recv(m_sock, m_buffer, sizeof m_buffer, 0);
      } while (nGot < 0 && errno == EINTR);
      if (nGot <= 0) return nGot;
      m_nOffset = 0;
      m_nFilled = static_cast<size_t>(nGot);
    }
    const size_t nTake = std::min({nSize, Buffered(), m_nBudget});
    std::memcpy(pOut, m_buffer + m_nOffset, nTake);
    m_nOffset += nTake;
    m_nBudget -= nTake;
    return static_cast<ssize_t>(nTake);
  }

  ssize_t write(const char* pData, size_t nSize) override {
    if (!is_writable()) return -1;
    ssize_t nSent;
    do {
      nSent = send(m_sock, pData, nSize, MSG_NOSIGNAL);
    } while (nSent < 0 && errno == EINTR);
    return nSent;
  }

  void get_remote_ip_and_port(std::string& strIp, int& nPort) const override { Address(getpeername, strIp, nPort); }
  void get_local_ip_and_port(std::string& strIp, int& nPort) const override { Address(getsockname, strIp, nPort); }
  socket_t socket() const override { return m_sock; }

 private:
  size_t Buffered() const { return m_nFilled - m_nOffset; }

  int Poll(short nEvents, int nTimeoutMs) const {
    pollfd entry = {m_sock, nEvents, 0};
    int nResult;
    do {
      nResult = poll(&entry, 1, nTimeoutMs);
    } while (nResult < 0 && errno == EINTR);
    return nResult;
  }

  // Bytes that have arrived are still read after a stop; no wait for more begins after it.
  bool WaitReadable(time_t nTimeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
      const int nResult = Poll(POLLIN, 0);
      if (nResult != 0) return nResult > 0;
      if (m_listening == INVALID_SOCKET || std::chrono::steady_clock::now() >= end) return false;
      if (Poll(POLLIN, kSliceMs) != 0) return true;  // readable, or an error that the read reports
    }
  }

  void Address(int (*fnName)(int, sockaddr*, socklen_t*), std::string& strIp, int& nPort) const {
    sockaddr_in addr = {};
    socklen_t nLen = sizeof addr;
    char szIp[INET_ADDRSTRLEN] = "";
    nPort = 0;
    if (fnName(m_sock, reinterpret_cast<sockaddr*>(&addr), &nLen) == 0 && addr.sin_family == AF_INET) {
      inet_ntop(AF_INET, &addr.sin_addr, szIp, sizeof szIp);
      nPort = ntohs(addr.sin_port);
    }
    strIp = szIp;
  }

  const socket_t m_sock;
  const std::atomic<socket_t>& m_listening;  // INVALID_SOCKET once the server stops
  const time_t m_nReadTimeoutMs;
  const time_t m_nWriteTimeoutMs;
  size_t m_nBudget = 0;
  char m_buffer[4096];
  size_t m_nOffset = 0;
  size_t m_nFilled = 0;
};

}  // namespace

bool CBoundedHttpServer::process_and_close_socket(socket_t sock) {
  CBoundedStream stream(sock, svr_sock_, read_timeout_sec_, write_timeout_sec_);
  bool bOk = false;
  for (size_t nLeft = keep_alive_max_count_; nLeft > 0 && stream.WaitForRequest(keep_alive_timeout_sec_); --nLeft) {
    stream.StartRequest(m_nMaxRequestBytes);
    bool bClosed = false;
    bOk = process_request(stream, nLeft == 1, bClosed, nullptr);
    if (!bOk || bClosed) break;
  }
  shutdown(sock, SHUT_RDWR);
  close(sock);
  return bOk;
}
