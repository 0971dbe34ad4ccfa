// A port of 127.0.0.1 held for the object's life with no HTTP server on it.
#pragma once
#include <unistd.h>

#include "loopback_socket.h"

// Not listening, the port refuses every connection; listening, it accepts connections and never
// answers. Held, no other test's server can take it. Port() is 0 when no port could be had.
class CLoopbackPort {
 public:
  explicit CLoopbackPort(bool bListen) : m_fd(BindLoopback(0, false)) {
    if (m_fd >= 0 && (!bListen || listen(m_fd, 16) == 0)) m_nPort = BoundPort(m_fd);
  }
  ~CLoopbackPort() {
    if (m_fd >= 0) close(m_fd);
  }
  CLoopbackPort(const CLoopbackPort&) = delete;
  CLoopbackPort& operator=(const CLoopbackPort&) = delete;
  int Port() const { return m_nPort; }

 private:
  int m_fd = -1;
  int m_nPort = 0;
};
