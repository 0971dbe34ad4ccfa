// TCP sockets on 127.0.0.1 for the tests' own peers: binding, sending whole, reading one HTTP request.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// 127.0.0.1:nPort as a socket address.
inline sockaddr_in LoopbackAddress(int nPort) {
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(nPort));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// A socket of nType (SOCK_STREAM or SOCK_DGRAM) bound to 127.0.0.1:nPort (0: a free port), or -1.
// bReuseAddress lets a port just given up be bound again at once.
inline int BindLoopbackSocket(int nType, int nPort, bool bReuseAddress) {
  int fd = socket(AF_INET, nType | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int nOn = 1;
  if (bReuseAddress) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
  sockaddr_in addr = LoopbackAddress(nPort);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A TCP socket bound to 127.0.0.1:nPort (0: a free port), or -1; bReuseAddress as above.
inline int BindLoopback(int nPort, bool bReuseAddress) { return BindLoopbackSocket(SOCK_STREAM, nPort, bReuseAddress); }

// A TCP socket connected to 127.0.0.1:nPort, or -1.
inline int ConnectLoopback(int nPort) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr = LoopbackAddress(nPort);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A TCP socket listening on 127.0.0.1:nPort (0: a free port), or -1; bReuseAddress as above.
inline int ListenLoopback(int nPort, bool bReuseAddress) {
  int fd = BindLoopback(nPort, bReuseAddress);
  if (fd >= 0 && listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The port a socket is bound to, 0 when unknown.
inline int BoundPort(int fd) {
  sockaddr_in addr = {};
  socklen_t nLen = sizeof(addr);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLen) != 0) return 0;
  return ntohs(addr.sin_port);
}

// False when the peer went away before everything was sent.
inline bool SendAll(int fd, const char* pData, size_t nSize) {
  while (nSize > 0) {
    ssize_t n = send(fd, pData, nSize, MSG_NOSIGNAL);
    if (n <= 0) return false;
    pData += n;
    nSize -= static_cast<size_t>(n);
  }
  return true;
}

inline bool SendAll(int fd, const std::string& strBytes) { return SendAll(fd, strBytes.data(), strBytes.size()); }

// The value of Content-Length in an HTTP head, 0 when it has none.
inline size_t ContentLength(const std::string& strHead) {
  const char kName[] = "\r\ncontent-length:";
  for (size_t nAt = 0; nAt + sizeof(kName) - 1 <= strHead.size(); ++nAt) {
    if (strncasecmp(strHead.c_str() + nAt, kName, sizeof(kName) - 1) == 0) {
      return strtoull(strHead.c_str() + nAt + sizeof(kName) - 1, nullptr, 10);
    }
  }
  return 0;
}

// Reads one HTTP request from fd: the head up to its empty line and a body of its Content-Length.
inline std::string ReadHttpRequest(int fd) {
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

// Reads until the client hangs up or the socket is shut down.
inline void ReadUntilHangUp(int fd) {
  char buf[4096];
  while (recv(fd, buf, sizeof(buf), 0) > 0) {
  }
}
