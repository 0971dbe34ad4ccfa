// The connections of the live viewer's server: each one a small state machine on the I/O
// thread, whose every wait has a deadline that Beast's stream enforces by closing the socket.
#include "viewer/live/http/live_http_server.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <future>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;
using tcp = asio::ip::tcp;

namespace {

// A refused request's body is read and dropped for a moment after the answer, so that closing
// with bytes unread does not reset the connection before the client has read the answer. The
// moment and the bytes are bounded in all, whatever the client sends meanwhile: 1 MiB lets the
// page's own too-large request read its 413 before the close, and the lingering runs on a thread
// of its own, so strangers flooding it cannot hold up the page's connections.
constexpr std::chrono::milliseconds kLingerTime(500);
constexpr size_t kMaxLingerBytes = 1024 * 1024;
constexpr size_t kMaxLingering = 512;  // connections lingered over at once; more are closed at once

}  // namespace

// The connections being lingered over, on a thread of their own: however much strangers send
// them, the I/O thread goes on taking and reading the page's connections.
class CLiveHttpServer::CLingerer {
 public:
  CLingerer() : m_thread([this] { m_io.run(); }) {}
  ~CLingerer() {
    asio::post(m_io, [this] { m_bStopping = true; });
    m_keepRunning.reset();
    m_io.stop();  // what still lingers is closed with the context
    m_thread.join();
  }

  // Takes over a socket whose answer has gone out; the sending side is already shut down.
  void Take(tcp::socket socket) {
    error_code ec;
    const auto protocol = socket.local_endpoint(ec).protocol();
    const int fd = ec ? -1 : socket.release(ec);
    if (ec || fd < 0) return;
    asio::post(m_io, [this, fd, protocol] {
      auto pOne = std::make_shared<COne>(m_io);
      error_code assignError;
      pOne->socket.assign(protocol, fd, assignError);
      if (assignError || m_bStopping || m_nLingering >= kMaxLingering) return;  // closed with pOne
      ++m_nLingering;
      pOne->deadline.expires_after(kLingerTime);
      pOne->deadline.async_wait([pOne](error_code) {
        error_code ignored;
        pOne->socket.close(ignored);
      });
      Read(pOne);
    });
  }

 private:
  struct COne {
    explicit COne(asio::io_context& io) : socket(io), deadline(io) {}
    tcp::socket socket;
    asio::steady_timer deadline;
    size_t nRead = 0;
  };

  void Read(std::shared_ptr<COne> pOne) {
    pOne->socket.async_read_some(asio::buffer(m_drop), [this, pOne](error_code ec, size_t nGot) {
      pOne->nRead += nGot;
      if (!ec && pOne->nRead < kMaxLingerBytes) return Read(pOne);
      pOne->deadline.cancel();
      error_code ignored;
      pOne->socket.close(ignored);
      --m_nLingering;
    });
  }

  asio::io_context m_io;
  asio::executor_work_guard<asio::io_context::executor_type> m_keepRunning{m_io.get_executor()};
  std::array<char, 64 * 1024> m_drop;  // what every lingering read drops, on the one thread
  size_t m_nLingering = 0;             // on the linger thread only
  bool m_bStopping = false;            // on the linger thread only
  std::thread m_thread;
};

class CLiveHttpServer::CConnection : public std::enable_shared_from_this<CConnection> {
 public:
  CConnection(CLiveHttpServer& server, tcp::socket socket)
      : m_server(server), m_stream(std::move(socket)), m_buffer(server.m_bounds.nMaxHeadBytes) {
    m_fnOnExtension = [this](std::uint64_t nSize, boost::beast::string_view extension, error_code& ec) {
      CountExtension(nSize, extension, ec);
    };
    error_code ec;
    m_client = m_stream.socket().remote_endpoint(ec).address();
  }

  void Begin(CConnections::iterator self) {
    m_self = self;
    ReadHead();
  }

  const asio::ip::address& Client() const { return m_client; }
  // Not yet shown to be the page's (a refusal being sent included): what gives
  // way at a cap. Such a connection is never given a request to serve.
  bool Unproven() const { return !m_bProven; }
  bool Busy() const { return m_eState == kServing || m_eState == kWriting; }

  // Ends the connection at once; what it waits for completes as aborted.
  void Close() {
    if (m_bClosed) return;
    m_bClosed = true;
    error_code ec;
    m_stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    m_stream.socket().close(ec);
    m_server.Forget(m_self);
  }

 private:
  enum EState { kHead, kBody, kServing, kWriting };

  void ReadHead() {
    m_eState = kHead;
    m_parser.emplace();
    m_parser->header_limit(static_cast<std::uint32_t>(m_server.m_bounds.nMaxHeadBytes));
    m_parser->body_limit(m_server.m_bounds.nMaxBodyBytes);
    m_parser->on_chunk_header(m_fnOnExtension);
    m_stream.expires_after(std::chrono::milliseconds(m_server.m_bounds.nHeadMs));
    http::async_read_header(m_stream, m_buffer, *m_parser,
                            [self = shared_from_this()](error_code ec, size_t nRead) { self->OnHead(ec, nRead); });
  }

  void OnHead(error_code ec, size_t nHeadBytes) {
    if (m_bClosed) return;
    if (ec) return Fail(ec);
    m_nHeadBytes = nHeadBytes;
    if (std::optional<LiveHttpResponse> refusal = m_server.m_routes.fnScreen(m_parser->get().base())) {
      return Send(LiveHttpAnswer{std::move(*refusal), nullptr}, false);
    }
    m_bProven = true;
    if (m_server.m_bStopping) return Close();
    m_eState = kBody;
    m_stream.expires_after(std::chrono::milliseconds(m_server.m_bounds.nBodyMs));
    http::async_read(m_stream, m_buffer, *m_parser,
                     [self = shared_from_this()](error_code ec, size_t) { self->OnBody(ec); });
  }

  void OnBody(error_code ec) {
    if (m_bClosed) return;
    if (ec) return Fail(ec);
    if (m_server.m_bStopping) return Close();
    m_eState = kServing;
    m_stream.expires_never();
    auto pRequest = std::make_shared<LiveHttpRequest>(m_parser->release());
    asio::post(*m_server.m_pHandlers, [self = shared_from_this(), pRequest] {
      auto pAnswer = std::make_shared<LiveHttpAnswer>(self->m_server.m_routes.fnServe(*pRequest));
      if (pAnswer->fnWriteRest && pRequest->version() >= 11) return self->Stream(std::move(*pAnswer), *pRequest);
      if (pAnswer->fnWriteRest) WriteWhole(*pAnswer, self->m_server.m_routes);
      asio::post(self->m_server.m_io, [self, pAnswer, bKeepAlive = pRequest->keep_alive()] {
        if (!self->m_bClosed) self->Send(std::move(*pAnswer), bKeepAlive);
      });
    });
  }

  // HTTP/1.0 knows no chunks: the whole text goes with its length.
  static void WriteWhole(LiveHttpAnswer& answer, const LiveHttpRoutes& routes) {
    std::string& strBody = answer.response.body();
    bool bWhole = false;
    try {
      bWhole = answer.fnWriteRest([&strBody](std::string_view piece) {
        strBody.append(piece);
        return true;
      });
    } catch (...) {  // memory short, say: nothing may escape into the handlers' pool
    }
    answer.fnWriteRest = nullptr;
    if (!bWhole) answer = LiveHttpAnswer{routes.fnFailure(500), nullptr, nullptr};
  }

  // On the handler thread: runs fnStart on the I/O thread, which calls the completion it is given
  // once its writing is done, and waits for that; false when the writing failed or never began.
  bool OnIoThread(std::function<void(std::function<void(bool)>)> fnStart) {
    auto pDone = std::make_shared<std::promise<bool>>();
    std::future<bool> done = pDone->get_future();
    asio::post(m_server.m_io, [self = shared_from_this(), fnStart = std::move(fnStart), pDone] {
      if (self->m_bClosed) return pDone->set_value(false);
      fnStart([pDone](bool bWritten) { pDone->set_value(bWritten); });
    });
    return done.get();
  }

  // On the handler thread: the head, then each piece as a chunk, then the last chunk.
  void Stream(LiveHttpAnswer answer, const LiveHttpRequest& request) {
    auto pHead = std::make_shared<LiveHttpResponse>(std::move(answer.response));
    const bool bKeepAlive = request.keep_alive();
    std::string strFirst = std::move(pHead->body());
    pHead->body().clear();
    const auto writeHead = [this, pHead, bKeepAlive](std::function<void(bool)> fnDone) {
      m_eState = kWriting;
      m_bKeepAlive = bKeepAlive && !m_server.m_bStopping;
      pHead->keep_alive(m_bKeepAlive);
      pHead->chunked(true);
      m_stream.expires_after(std::chrono::milliseconds(m_server.m_bounds.nAnswerMs));  // for the whole answer
      auto pSerializer = std::make_shared<http::response_serializer<http::string_body>>(*pHead);
      http::async_write_header(m_stream, *pSerializer,
                               [pHead, pSerializer, fnDone](error_code ec, size_t) { fnDone(!ec); });
    };
    const LiveHttpSink sink = [this](std::string_view piece) {
      if (piece.empty()) return true;  // an empty chunk would end the body
      auto pPiece = std::make_shared<std::string>(piece);
      return OnIoThread([this, pPiece](std::function<void(bool)> fnDone) {
        asio::async_write(m_stream, http::make_chunk(asio::buffer(*pPiece)),
                          [pPiece, fnDone](error_code ec, size_t) { fnDone(!ec); });
      });
    };
    bool bWhole = OnIoThread(writeHead) && sink(strFirst);
    try {
      bWhole = bWhole && answer.fnWriteRest(sink);
    } catch (...) {  // nothing may escape into the handlers' pool
      bWhole = false;
    }
    bWhole = bWhole && OnIoThread([this](std::function<void(bool)> fnDone) {
               asio::async_write(m_stream, http::make_chunk_last(), [fnDone](error_code ec, size_t) { fnDone(!ec); });
             });
    asio::post(m_server.m_io, [self = shared_from_this(), bWhole, fnSent = std::move(answer.fnSent)] {
      if (self->m_bClosed) return;
      if (!bWhole) return self->Close();
      self->m_answer = LiveHttpAnswer{LiveHttpResponse(), fnSent, nullptr};
      self->OnSent(error_code());
    });
  }

  // A broken bound is answered; a time-out, an end or a stop is not.
  void Fail(error_code ec) {
    if (ec == http::error::body_limit) return Send(LiveHttpAnswer{m_server.m_routes.fnFailure(413), nullptr}, false);
    const bool bBroken = ec.category() == http::make_error_code(http::error::bad_version).category() &&
                         ec != http::error::end_of_stream && ec != http::error::partial_message;
    if (bBroken) return Send(LiveHttpAnswer{m_server.m_routes.fnFailure(400), nullptr}, false);
    Close();
  }

  void Send(LiveHttpAnswer answer, bool bKeepAlive) {
    m_eState = kWriting;
    m_answer = std::move(answer);
    m_bKeepAlive = bKeepAlive && !m_server.m_bStopping;
    m_answer.response.keep_alive(m_bKeepAlive);
    m_answer.response.prepare_payload();
    m_stream.expires_after(std::chrono::milliseconds(m_server.m_bounds.nAnswerMs));
    http::async_write(m_stream, m_answer.response,
                      [self = shared_from_this()](error_code ec, size_t) { self->OnSent(ec); });
  }

  void OnSent(error_code ec) {
    if (m_bClosed) return;
    if (!ec && m_answer.fnSent) m_answer.fnSent();
    m_answer = LiveHttpAnswer();  // a waveform's tens of megabytes go now, not with the connection
    if (ec) return Close();
    if (m_bKeepAlive && !m_server.m_bStopping) return ReadHead();
    Linger();
  }

  void Linger() {
    error_code ec;
    m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    m_stream.expires_never();
    if (!m_bClosed) m_server.m_pLingerer->Take(m_stream.release_socket());
    Close();
  }

  // The head, every chunk extension and the trailer are held to the head's bound: the buffer
  // that must hold any one of them whole is no larger, and the extensions are counted in all.
  void CountExtension(std::uint64_t, boost::beast::string_view extension, error_code& ec) {
    m_nHeadBytes += extension.size();
    if (m_nHeadBytes > m_server.m_bounds.nMaxHeadBytes) ec = http::error::header_limit;
  }

  CLiveHttpServer& m_server;
  boost::beast::tcp_stream m_stream;
  asio::ip::address m_client;
  CConnections::iterator m_self;
  boost::beast::flat_buffer m_buffer;
  std::optional<http::request_parser<http::string_body>> m_parser;
  LiveHttpAnswer m_answer;
  EState m_eState = kHead;
  bool m_bProven = false;
  bool m_bKeepAlive = false;
  bool m_bClosed = false;
  size_t m_nHeadBytes = 0;
  std::function<void(std::uint64_t, boost::beast::string_view, error_code&)> m_fnOnExtension;
};

CLiveHttpServer::CLiveHttpServer(LiveHttpRoutes routes, LiveHttpBounds bounds)
    : m_routes(std::move(routes)), m_bounds(bounds) {}

CLiveHttpServer::~CLiveHttpServer() {
  BeginStop();
  Join();
}

bool CLiveHttpServer::Start(const std::string& strAddress, int nPort, std::string& strError) {
  error_code ec;
  const asio::ip::address address = asio::ip::make_address(strAddress, ec);
  if (ec) {
    strError = "\"" + strAddress + "\" is not an IP address";
    return false;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(nPort));
  m_acceptor.open(endpoint.protocol(), ec);
  if (!ec) m_acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) m_acceptor.bind(endpoint, ec);
  if (!ec) m_acceptor.listen(m_bounds.nListenBacklog, ec);
  if (ec) {
    error_code ignored;
    m_acceptor.close(ignored);  // the acceptor's own socket, closed once, by its owner
    strError = "cannot listen on " + strAddress + " port " + std::to_string(nPort) + ": " + ec.message();
    return false;
  }
  m_nPort = m_acceptor.local_endpoint(ec).port();
  m_pHandlers = std::make_unique<asio::thread_pool>(m_bounds.nHandlerThreads);
  m_pLingerer = std::make_unique<CLingerer>();
  m_keepRunning.emplace(m_io.get_executor());
  Accept();
  m_ioThread = std::thread([this] { m_io.run(); });
  return true;
}

void CLiveHttpServer::Accept() {
  m_acceptor.async_accept([this](error_code ec, tcp::socket socket) {
    if (m_bStopping || !m_acceptor.is_open()) return;
    if (!ec) {
      Admit(std::move(socket));
      return Accept();
    }
    // Out of descriptors, say: a moment's pause rather than a loop that spins on the error.
    m_retryTimer.expires_after(std::chrono::milliseconds(50));
    m_retryTimer.async_wait([this](error_code waitError) {
      if (!waitError) Accept();
    });
  });
}

void CLiveHttpServer::Admit(tcp::socket socket) {
  error_code ec;
  socket.set_option(tcp::no_delay(true), ec);  // an answer's last bytes go out at once
  auto pConnection = std::make_shared<CConnection>(*this, std::move(socket));
  if (!MakeRoom(pConnection->Client())) return;  // the socket closes with the connection
  m_connections.push_back(pConnection);
  pConnection->Begin(std::prev(m_connections.end()));
}

// At a cap, the oldest connection that has shown nothing goes: a stranger's, since the page
// sends its request as soon as it connects. When every one is the page's, the newcomer goes.
bool CLiveHttpServer::MakeRoom(const asio::ip::address& client) {
  const size_t nFromClient = static_cast<size_t>(
      std::count_if(m_connections.begin(), m_connections.end(), [&](const auto& p) { return p->Client() == client; }));
  const bool bClientFull = nFromClient >= m_bounds.nMaxConnectionsPerClient;
  if (!bClientFull && m_connections.size() < m_bounds.nMaxConnections) return true;
  auto it = std::find_if(m_connections.begin(), m_connections.end(),
                         [&](const auto& p) { return p->Unproven() && (!bClientFull || p->Client() == client); });
  if (it == m_connections.end()) return false;
  (*it)->Close();
  return true;
}

void CLiveHttpServer::Forget(CConnections::iterator it) {
  m_connections.erase(it);
  if (m_bGrace && m_connections.empty()) m_graceTimer.cancel();
}

void CLiveHttpServer::CloseAll(bool bBusyToo) {
  for (auto it = m_connections.begin(); it != m_connections.end();) {
    auto pConnection = *it++;  // Close erases it from the list
    if (bBusyToo || !pConnection->Busy()) pConnection->Close();
  }
}

void CLiveHttpServer::BeginStop() {
  if (!m_ioThread.joinable()) return;
  asio::post(m_io, [this] {
    m_bStopping = true;
    error_code ec;
    m_acceptor.close(ec);
    m_retryTimer.cancel();
    CloseAll(false);
  });
}

void CLiveHttpServer::Join() {
  if (!m_ioThread.joinable()) return;
  m_pHandlers->join();  // every request under way has its answer; they are being sent now
  asio::post(m_io, [this] {
    m_bGrace = true;
    if (m_connections.empty()) return;
    m_graceTimer.expires_after(std::chrono::milliseconds(m_bounds.nStopGraceMs));
    m_graceTimer.async_wait([this](error_code) { CloseAll(true); });
  });
  m_keepRunning.reset();
  m_ioThread.join();  // the I/O thread ends when nothing is left to wait for
  m_pLingerer.reset();
}
