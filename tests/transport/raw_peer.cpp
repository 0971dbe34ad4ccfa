// CRawPeer and CRefusingPort on POSIX sockets.
#include "tests/transport/raw_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// A TCP socket bound to 127.0.0.1:nPort, or -1.
int BindLoopback(int nPort) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int nOn = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(nPort));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int BoundPort(int fd) {
  sockaddr_in addr = {};
  socklen_t nLen = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLen);
  return ntohs(addr.sin_port);
}

// The value of Content-Length in an HTTP head, 0 when it has none.
size_t ContentLength(const std::string& strHead) {
  const char kName[] = "\r\ncontent-length:";
  for (size_t nAt = 0; nAt + sizeof(kName) - 1 <= strHead.size(); ++nAt) {
    if (strncasecmp(strHead.c_str() + nAt, kName, sizeof(kName) - 1) == 0) {
      return strtoull(strHead.c_str() + nAt + sizeof(kName) - 1, nullptr, 10);
    }
  }
  return 0;
}

void SendAll(int fd, const std::string& strBytes) {
  for (size_t nSent = 0; nSent < strBytes.size();) {
    ssize_t n = send(fd, strBytes.data() + nSent, strBytes.size() - nSent, MSG_NOSIGNAL);
    if (n <= 0) return;
    nSent += static_cast<size_t>(n);
  }
}

}  // namespace

std::string ReadHttpRequest(int fd) {
  std::string strBytes;
  size_t nWanted = std::string::npos;
  char buf[65536];
  while (strBytes.size() < nWanted) {
    ssize_t n = recv(fd, buf, sizeof(buf), 0);
    if (n <= 0) break;
    strBytes.append(buf, static_cast<size_t>(n));
    size_t nHeadEnd = strBytes.find("\r\n\r\n");
    if (nWanted == std::string::npos && nHeadEnd != std::string::npos) {
      nWanted = nHeadEnd + 4 + ContentLength(strBytes.substr(0, nHeadEnd + 2));
    }
  }
  return strBytes;
}

CRawPeer::CRawPeer(Behaviour eBehaviour, int nPort, std::string strReply)
    : m_eBehaviour(eBehaviour), m_strReply(std::move(strReply)) {
  m_fdListen = BindLoopback(nPort);
  if (m_fdListen >= 0 && listen(m_fdListen, 16) != 0) {
    close(m_fdListen);
    m_fdListen = -1;
  }
  if (m_fdListen < 0) return;
  m_nPort = BoundPort(m_fdListen);
  m_thread = std::thread([this] { Serve(); });
}

CRawPeer::~CRawPeer() {
  if (m_fdListen < 0) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fdSession >= 0) shutdown(m_fdSession, SHUT_RDWR);
  }
  shutdown(m_fdListen, SHUT_RDWR);  // wakes the accept
  m_thread.join();
  close(m_fdListen);
}

void CRawPeer::Serve() {
  for (;;) {
    int fd = accept4(m_fdListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_fdSession = fd;
      ++m_nConnections;
    }
    RunSession(fd);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fdSession = -1;
    close(fd);
    ++m_nSessionsDone;
    m_cvDone.notify_all();
  }
}

void CRawPeer::RunSession(int fdSession) {
  if (m_eBehaviour == kSilent) {
    char buf[4096];
    while (recv(fdSession, buf, sizeof(buf), 0) > 0) {
    }
    return;
  }
  std::string strRequest = ReadHttpRequest(fdSession);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nConnections == 1) m_strFirstRequest = strRequest;
  }
  if (m_eBehaviour == kRecordAndReply) SendAll(fdSession, m_strReply);
}

std::string CRawPeer::WaitForRequest() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_cvDone.wait(lock, [this] { return m_nSessionsDone > 0; });
  return m_strFirstRequest;
}

int CRawPeer::Connections() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nConnections;
}

CRefusingPort::CRefusingPort() : m_fd(BindLoopback(0)) {
  if (m_fd >= 0) m_nPort = BoundPort(m_fd);
}

CRefusingPort::~CRefusingPort() {
  if (m_fd >= 0) close(m_fd);
}
