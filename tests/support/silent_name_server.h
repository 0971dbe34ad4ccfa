// A name server on 127.0.0.1 that never answers: its UDP socket takes queries and leaves them
// unread, its TCP socket lets connections queue and never accepts them.
#pragma once
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/loopback_socket.h"

class CSilentNameServer {
 public:
  // Binds UDP and TCP on one free port; Port() is 0 when that could not be done.
  CSilentNameServer() {
    for (int nTry = 0; nTry < 20 && m_nPort == 0; ++nTry) {
      int fdTcp = ListenLoopback(0, false);
      int nPort = fdTcp >= 0 ? BoundPort(fdTcp) : 0;
      int fdUdp = nPort != 0 ? BindLoopbackSocket(SOCK_DGRAM, nPort, false) : -1;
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
  int m_fdTcp = -1;
  int m_fdUdp = -1;
  int m_nPort = 0;
};
