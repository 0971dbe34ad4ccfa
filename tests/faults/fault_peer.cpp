// CFaultPeer on POSIX sockets.
#include "tests/faults/fault_peer.h"

#include <chrono>
#include <cstring>

#include "support/loopback_socket.h"

namespace {

// The length is only announced; nothing here ties it to what is sent. The drip and reset peers
// announce 100000 bytes and send fewer, so the client is still owed body bytes when they stop.
std::string HeadWithLength(size_t nLength) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(nLength) + "\r\n\r\n";
}

void SendHugeBody(int fd) {
  if (!SendAll(fd, HeadWithLength(kHugeBodyBytes))) return;
  // 104857600 / 65536 is exactly 1600 blocks, so the last block ends where the announced length
  // does.
  for (size_t nBlock = 0; nBlock * kHugeBlockBytes < kHugeBodyBytes; ++nBlock) {
    if (!SendAll(fd, HugeBodyBlock(nBlock))) return;
  }
}

// The flood's block, made before the call, so that a client short of memory does not starve the
// peer of its own.
const std::string& FloodBlock() {
  static const std::string strBlock(1 << 20, ' ');
  return strBlock;
}

void SendFlood(int fd) {
  // Without a Content-Length the body ends only when the connection does, and the loop below goes
  // on until a send fails.
  if (!SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n{\"result\":200,\"x\":\"")) return;
  while (SendAll(fd, FloodBlock())) {
  }
}

// Sends part of an announced body, then closes with a reset instead of an orderly end.
void ResetMidBody(int fd) {
  SendAll(fd, HeadWithLength(100000) + "{\"result\":200,\"fileName_list\":[" + std::string(5000, ' '));
  // Linger switched on with a time of zero makes the later close() in Serve send a reset and drop
  // unsent data.
  linger lingerReset = {1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &lingerReset, sizeof(lingerReset));
}

}  // namespace

std::string HugeBodyBlock(size_t nBlock) {
  std::string strBlock(kHugeBlockBytes, '\0');
  // Neighbouring blocks differ at every byte, but the pattern repeats after 251 blocks: 0 and 251
  // would be alike without the block number copied over the start.
  for (size_t i = 0; i < strBlock.size(); ++i) strBlock[i] = static_cast<char>((i * 7 + nBlock) % 251);
  std::memcpy(&strBlock[0], &nBlock, sizeof(nBlock));
  return strBlock;
}

std::string CloseDelimitedBody() {
  std::string strBody = "{\"result\":200,\"fileName_list\":[";
  for (int i = 0; i < 20000; ++i) strBody += (i ? ",\"" : "\"") + std::to_string(i) + "_record.cfg\"";
  return strBody + "]}";
}

CFaultPeer::CFaultPeer(FaultKind eKind) : m_eKind(eKind) {
  if (eKind == FaultKind::kFloodBody) FloodBlock();
  m_fdListen = ListenLoopback(0, false);
  // No thread is started here; the destructor makes the same test before it joins.
  if (m_fdListen < 0) return;
  m_nPort = BoundPort(m_fdListen);
  m_thread = std::thread([this] { Serve(); });
}

CFaultPeer::~CFaultPeer() {
  if (m_fdListen < 0) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStop = true;
    // Ends a send or read the session is blocked in. Serve closes the descriptor under the same
    // mutex, so this cannot hit a number already reused.
    if (m_fdSession >= 0) shutdown(m_fdSession, SHUT_RDWR);
  }
  m_cvChanged.notify_all();
  shutdown(m_fdListen, SHUT_RDWR);  // wakes the accept
  m_thread.join();
  close(m_fdListen);
}

bool CFaultPeer::WaitForSessionsToEnd(int nSeconds) {
  // With no connection accepted yet both counts are 0 and the wait succeeds at once.
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cvChanged.wait_for(lock, std::chrono::seconds(nSeconds),
                              [this] { return m_nSessionsEnded == m_nSessionsStarted; });
}

void CFaultPeer::Serve() {
  for (;;) {
    int fd = accept4(m_fdListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // The destructor may have run its shutdown before this descriptor was recorded, so it has to
      // be closed here or the join could hang on its session.
      if (m_bStop) {
        close(fd);
        return;
      }
      m_fdSession = fd;
      ++m_nSessionsStarted;
    }
    RunSession(fd);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_fdSession = -1;
      // Closed before it is counted as ended, so a caller released by WaitForSessionsToEnd no
      // longer finds this descriptor among the open ones.
      close(fd);
      ++m_nSessionsEnded;
    }
    m_cvChanged.notify_all();
  }
}

void CFaultPeer::RunSession(int fdSession) {
  if (m_eKind == FaultKind::kSilent) return ReadUntilHangUp(fdSession);
  ReadHttpRequest(fdSession);
  switch (m_eKind) {
    case FaultKind::kResetMidBody:
      return ResetMidBody(fdSession);
    case FaultKind::kDripBody:
      return DripBody(fdSession);
    case FaultKind::kNotHttp:
      SendAll(fdSession, "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n");
      return ReadUntilHangUp(fdSession);
    case FaultKind::kHugeBody:
      return SendHugeBody(fdSession);
    case FaultKind::kFloodBody:
      return SendFlood(fdSession);
    case FaultKind::kHttp10CloseDelimited:
      SendAll(fdSession, "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + CloseDelimitedBody());
      return;
    default:
      return;  // kCloseWithoutReply
  }
}

// One byte every 100 ms, for as long as the client listens and the peer is not stopped.
void CFaultPeer::DripBody(int fdSession) {
  if (!SendAll(fdSession, HeadWithLength(100000))) return;
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_bStop) {
    // The lock is dropped for the send, which may block, so that the destructor can set m_bStop
    // and shut the socket down.
    lock.unlock();
    bool bSent = SendAll(fdSession, " ", 1);
    lock.lock();
    if (!bSent) return;
    m_cvChanged.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_bStop; });
  }
}
