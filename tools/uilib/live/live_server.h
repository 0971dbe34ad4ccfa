// The live viewer's HTTP server on 127.0.0.1: the secret and Host checks, the size bound, the
// security headers, the page's files and the endpoints of CLiveApi.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tools/uilib/live/live_api.h"

namespace httplib {
class Server;
}

class CLiveServer {
 public:
  // fnClose runs once, after the answer to the page's Close has been sent.
  CLiveServer(CLiveApi& api, std::function<void()> fnClose);
  ~CLiveServer();  // stops and joins, as BeginStop and Join do
  CLiveServer(const CLiveServer&) = delete;
  CLiveServer& operator=(const CLiveServer&) = delete;

  // Binds 127.0.0.1:nPort (0: a free port) and starts serving; false with strError set.
  bool Start(int nPort, const std::string& strSecret, std::string& strError);
  // Stops taking connections; requests under way go on until Join.
  void BeginStop();
  // Waits until every request handler has ended.
  void Join();

  // http://127.0.0.1:PORT/SECRET/
  std::string Address() const;

 private:
  void InstallRoutes();
  bool Admitted(const std::string& strHost, const std::string& strPath) const;

  CLiveApi& m_api;
  std::function<void()> m_fnClose;
  std::atomic<bool> m_bCloseAsked{false};
  std::unique_ptr<httplib::Server> m_pServer;
  std::string m_strSecret;
  int m_nPort = 0;
  std::mutex m_stopMutex;
  bool m_bStopRequested = false;
  bool m_bListenEnded = false;
  int m_nSocket = -1;
  std::thread m_listenThread;
};
