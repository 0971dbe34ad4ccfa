// A name server on 127.0.0.1 that never answers: its UDP socket takes queries and leaves them
// unread, its TCP socket lets connections queue and never accepts them.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "support/loopback_socket.h"

class CSilentNameServer {
 public:
  // Binds UDP and TCP on one free port; Port() is 0 when that could not be done.
  CSilentNameServer() {
    for (int nTry = 0; nTry < 20 && m_nPort == 0; ++nTry) {
      int fdTcp = ListenLoopback(0, false);
      int nPort = PortOf(fdTcp);
      int fdUdp = nPort != 0 ? BindUdp(nPort) : -1;
      if (fdUdp >= 0) {
        m_fdTcp = fdTcp;
        m_fdUdp = fdUdp;
        m_nPort = nPort;
      } else if (fdTcp >= 0) {
        close(fdTcp);
      }
    }
  }
  ~CSilentNameServer() {
    if (m_fdTcp >= 0) close(m_fdTcp);
    if (m_fdUdp >= 0) close(m_fdUdp);
  }
  CSilentNameServer(const CSilentNameServer&) = delete;
  CSilentNameServer& operator=(const CSilentNameServer&) = delete;

  int Port() const { return m_nPort; }
  // The server as the request client's name-server setting takes it.
  std::string Address() const { return "127.0.0.1:" + std::to_string(m_nPort); }
  // Queries that arrived and lie unread.
  bool HasQueries() const {
    char ch;
    return recv(m_fdUdp, &ch, 1, MSG_PEEK | MSG_DONTWAIT) >= 0;
  }

 private:
  static int PortOf(int fd) {
    sockaddr_in addr = {};
    socklen_t nLength = sizeof(addr);
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLength) != 0) return 0;
    return ntohs(addr.sin_port);
  }
  static int BindUdp(int nPort) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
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

  int m_fdTcp = -1;
  int m_fdUdp = -1;
  int m_nPort = 0;
};
