// CRawPeer on POSIX sockets.
#include "tests/transport/raw_peer.h"

#include "support/loopback_socket.h"

// One background thread accepts loopback connections and serves them one after another in the way
// the chosen behaviour asks. The mutex guards the session descriptor, the counters and the first
// request, which the test's thread reads as well. Destruction shuts the sockets down to end
// blocking calls, then joins the thread before closing the listener.
CRawPeer::CRawPeer(Behaviour eBehaviour, int nPort, std::string strReply)
    : m_eBehaviour(eBehaviour), m_strReply(std::move(strReply)) {
  m_fdListen = ListenLoopback(nPort, true);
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
    // Cleared and closed under one lock, so the destructor cannot shut down a descriptor number
    // that has been closed and given to something else.
    m_fdSession = -1;
    close(fd);
    ++m_nSessionsDone;
    m_cvDone.notify_all();
  }
}

void CRawPeer::RunSession(int fdSession) {
  if (m_eBehaviour == kSilent) return ReadUntilHangUp(fdSession);
  std::string strRequest = ReadHttpRequest(fdSession);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Serve has already counted this connection, so 1 means the first.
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
