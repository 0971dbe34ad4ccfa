// The live viewer's HTTP server on 127.0.0.1: the secret, Host and origin checks, the size
// bound, the security headers, the page's files and the endpoints of CLiveApi.
#pragma once
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "viewer/live/live_api.h"
#include "viewer/live/http/live_http_server.h"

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
  // Waits until every request handler has ended and its answer has gone out, or its short
  // grace has passed.
  void Join();

  // http://127.0.0.1:PORT/SECRET/
  std::string Address() const;

 private:
  std::optional<LiveHttpResponse> Screen(const LiveHttpHead& head) const;
  LiveHttpAnswer Serve(const LiveHttpRequest& request);
  LiveHttpAnswer Route(const LiveHttpRequest& request);

  CLiveApi& m_api;
  std::function<void()> m_fnClose;
  std::atomic<bool> m_bCloseAsked{false};
  std::string m_strSecret;
  CLiveHttpServer m_server;  // last: it stops before what its handlers use goes
};
