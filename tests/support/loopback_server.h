// A cpp-httplib server on a free port of 127.0.0.1, listening from construction until destruction.
#pragma once
#include <httplib.h>

#include <functional>
#include <thread>

class CLoopbackServer {
 public:
  explicit CLoopbackServer(const std::function<void(httplib::Server&)>& fnRoutes) {
    fnRoutes(m_server);
    m_nPort = m_server.bind_to_any_port("127.0.0.1");
    if (m_nPort > 0) {
      m_thread = std::thread([this] { m_server.listen_after_bind(); });
      // stop() is lost on a server that has not started listening yet.
      while (!m_server.is_running()) std::this_thread::yield();
    }
  }
  ~CLoopbackServer() {
    m_server.stop();
    if (m_thread.joinable()) m_thread.join();
  }
  CLoopbackServer(const CLoopbackServer&) = delete;
  CLoopbackServer& operator=(const CLoopbackServer&) = delete;

  // The port, or a value below 1 when no port could be bound.
  int Port() const { return m_nPort; }

 private:
  httplib::Server m_server;
  std::thread m_thread;
  int m_nPort = -1;
};
