// A loopback HTTP peer on bare sockets, for what a real server would not do.
#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "support/loopback_port.h"
#include "support/loopback_socket.h"

class CRawPeer {
 public:
  enum Behaviour {
    kSilent,             // reads until the client hangs up, never answers
    kCloseAfterRequest,  // reads the request, then closes
    kRecordAndReply,     // reads the request, keeps its bytes, sends the canned reply, closes
  };

  // nPort 0 takes a free port. IsListening() tells whether the port could be bound.
  explicit CRawPeer(Behaviour eBehaviour, int nPort = 0, std::string strReply = "");
  ~CRawPeer();
  CRawPeer(const CRawPeer&) = delete;
  CRawPeer& operator=(const CRawPeer&) = delete;

  bool IsListening() const { return m_fdListen >= 0; }
  int Port() const { return m_nPort; }
  // The bytes of the first request, once its exchange has ended.
  std::string WaitForRequest();
  int Connections();

 private:
  void Serve();
  void RunSession(int fdSession);

  Behaviour m_eBehaviour;
  std::string m_strReply;
  int m_fdListen = -1;
  int m_nPort = 0;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_cvDone;
  int m_fdSession = -1;
  int m_nConnections = 0;
  int m_nSessionsDone = 0;
  std::string m_strFirstRequest;
};

// A port of 127.0.0.1 that refuses connections: bound, never listening, for as long as it lives.
class CRefusingPort : public CLoopbackPort {
 public:
  CRefusingPort() : CLoopbackPort(false) {}
};
