// A misbehaving HTTP server on 127.0.0.1 for the request client's fault tests: one way of going
// wrong per peer, served to each connection in turn on a thread of its own.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

enum class FaultKind {
  kSilent,                // accepts, reads, never answers
  kCloseWithoutReply,     // reads the request, then closes
  kResetMidBody,          // announces a body, sends part of it, then resets the connection
  kDripBody,              // announces a body and sends it one byte every 100 ms
  kNotHttp,               // answers with a line that is not HTTP, then keeps the connection open
  kHugeBody,              // a reply body of kHugeBodyBytes
  kHttp10CloseDelimited,  // an HTTP/1.0 reply without Content-Length, ended by closing
  kFloodBody,             // an HTTP/1.0 body without end, as fast as the client takes it
};

const size_t kHugeBodyBytes = 100u * 1024 * 1024;

// The body the kHugeBody peer sends: 64 KiB blocks, each starting with its own number.
std::string HugeBodyBlock(size_t nBlock);
const size_t kHugeBlockBytes = 64 * 1024;
// The body the kHttp10CloseDelimited peer sends: a JSON document of about 300 KB.
std::string CloseDelimitedBody();

class CFaultPeer {
 public:
  explicit CFaultPeer(FaultKind eKind);
  ~CFaultPeer();
  CFaultPeer(const CFaultPeer&) = delete;
  CFaultPeer& operator=(const CFaultPeer&) = delete;

  bool IsListening() const { return m_fdListen >= 0; }
  int Port() const { return m_nPort; }
  // Waits, at most nSeconds, until every accepted connection has ended on the peer's side, which
  // for the peers that wait for the client means the client has hung up. True when they all have.
  bool WaitForSessionsToEnd(int nSeconds);

 private:
  void Serve();
  void RunSession(int fdSession);
  void DripBody(int fdSession);

  FaultKind m_eKind;
  int m_fdListen = -1;
  int m_nPort = 0;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_cvChanged;
  bool m_bStop = false;
  int m_fdSession = -1;
  int m_nSessionsStarted = 0;
  int m_nSessionsEnded = 0;
};
