// An HTTP/1.1 server on 127.0.0.1 (Boost.Beast over Asio) that strangers on the machine cannot
// stall: one I/O thread waits for every connection at once, a request head must arrive whole
// within a bound, connections are capped per client address and in all, and at a cap the
// connection that has shown nothing yet gives way to the page's, never the other way round.
// A refused connection's last moments, its unread bytes dropped, pass on a thread of their own.
// Requests run on handler threads of their own; a stop closes the connections itself.
#pragma once
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

using LiveHttpHead = boost::beast::http::request_header<>;
using LiveHttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using LiveHttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// Takes the next piece of a streamed body; false once the client is gone.
using LiveHttpSink = std::function<bool(std::string_view piece)>;

struct LiveHttpAnswer {
  LiveHttpAnswer() = default;
  LiveHttpAnswer(LiveHttpResponse r, std::function<void()> fnWhenSent,
                 std::function<bool(const LiveHttpSink&)> fnRest = nullptr)
      : response(std::move(r)), fnSent(std::move(fnWhenSent)), fnWriteRest(std::move(fnRest)) {}

  LiveHttpResponse response;
  std::function<void()> fnSent;  // runs once the answer has gone out whole
  // When set, the response's body is sent, then what this writes, in chunks (HTTP/1.1 only), as
  // it writes them: on the handler thread, each piece waiting for the one before to go out. A
  // false from it, or a client gone, ends the connection, so a cut answer never looks whole.
  std::function<bool(const LiveHttpSink&)> fnWriteRest;
};

struct LiveHttpRoutes {
  // On the I/O thread once a head has arrived. An answer refuses the request: it is sent, the body
  // is left unread and the connection ends. None admits it, and the connection counts as the page's.
  std::function<std::optional<LiveHttpResponse>(const LiveHttpHead&)> fnScreen;
  // On a handler thread, for an admitted request read whole.
  std::function<LiveHttpAnswer(const LiveHttpRequest&)> fnServe;
  // The answer to a request that breaks the bounds: 400 (not HTTP, or a head too large) or 413;
  // 500 for an answer whose rest could not be written.
  std::function<LiveHttpResponse(int nStatus)> fnFailure;
};

struct LiveHttpBounds {
  size_t nMaxHeadBytes = 32 * 1024;
  size_t nMaxBodyBytes = 64 * 1024;
  size_t nHandlerThreads = 8;
  size_t nMaxConnections = 256;           // in all
  int nListenBacklog = 4096;              // connections the system queues for accept (it may cap it)
  size_t nMaxConnectionsPerClient = 128;  // per client address
  int nHeadMs = 5000;                     // from the connection, or the last answer, to a whole head
  int nBodyMs = 10000;                    // from the head to the whole body
  int nAnswerMs = 120000;                 // for an answer to be read by the client
  int nStopGraceMs = 1000;                // answers still being sent when Join begins get this much more
};

class CLiveHttpServer {
 public:
  CLiveHttpServer(LiveHttpRoutes routes, LiveHttpBounds bounds);
  ~CLiveHttpServer();  // stops and joins, as BeginStop and Join do
  CLiveHttpServer(const CLiveHttpServer&) = delete;
  CLiveHttpServer& operator=(const CLiveHttpServer&) = delete;

  // Listens on 127.0.0.1:nPort (0: a free port) and starts serving; false with strError set.
  bool Start(int nPort, std::string& strError) { return Start("127.0.0.1", nPort, strError); }
  // The same on an address of choice (an IPv4 or IPv6 address).
  bool Start(const std::string& strAddress, int nPort, std::string& strError);
  int Port() const { return m_nPort; }
  // Takes no more connections and ends those waiting for a request; requests under way go on.
  void BeginStop();
  // Waits for the handlers, then gives the answers still being sent a short grace and closes
  // whatever is left.
  void Join();

 private:
  class CConnection;
  class CLingerer;
  using CConnections = std::list<std::shared_ptr<CConnection>>;

  void Accept();
  void Admit(boost::asio::ip::tcp::socket socket);
  bool MakeRoom(const boost::asio::ip::address& client);
  void Forget(CConnections::iterator it);
  void CloseAll(bool bBusyToo);

  const LiveHttpRoutes m_routes;
  const LiveHttpBounds m_bounds;
  boost::asio::io_context m_io;
  // Keeps the I/O thread waiting while handlers run, though no socket is being waited for.
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_keepRunning;
  boost::asio::ip::tcp::acceptor m_acceptor{m_io};
  boost::asio::steady_timer m_retryTimer{m_io};
  boost::asio::steady_timer m_graceTimer{m_io};
  std::unique_ptr<boost::asio::thread_pool> m_pHandlers;
  std::unique_ptr<CLingerer> m_pLingerer;  // the refused connections' last moments
  CConnections m_connections;              // the oldest first; touched on the I/O thread only
  bool m_bStopping = false;                // I/O thread only
  bool m_bGrace = false;                   // I/O thread only
  int m_nPort = 0;
  std::thread m_ioThread;
};
