// The fault-record server on cpp-httplib.
#include "standins/frserver/fr_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <httplib.h>

namespace {

const char kJsonType[] = "application/json";
const char* const kRequestNames[] = {"getFileName_list", "getChannelInfo", "getFileInfo", "getRecordInfo"};

// Queued connections the listening socket accepts; the library's own default is only 5.
constexpr int kListenBacklog = 512;

// Sends a reply whose rest is written as it goes, in chunks; a failure on the way (the client
// gone, memory short) ends the connection, so the client never takes a cut reply for whole.
void StreamReply(CReply reply, httplib::Response& res) {
  auto pReply = std::make_shared<CReply>(std::move(reply));
  res.set_chunked_content_provider(kJsonType, [pReply](size_t, httplib::DataSink& sink) {
    try {
      const ReplySink toClient = [&sink](std::string_view piece) { return sink.write(piece.data(), piece.size()); };
      if (!toClient(pReply->m_strBody) || !pReply->m_writeRest(toClient)) return false;
    } catch (...) {  // nothing may escape into the library's thread
      return false;
    }
    sink.done();
    return true;
  });
}

int ThreadCount(int nWanted) {
  if (nWanted > 0) return nWanted;
  return std::max(8, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace

CFrServer::CFrServer(const CServerOptions& options)
    : m_options(options),
      m_handlers(options.m_strDataDir, options.m_settings),
      m_server(std::make_unique<httplib::Server>()) {
  InstallRoutes();
}

CFrServer::~CFrServer() { Stop(); }

void CFrServer::InstallRoutes() {
  httplib::Server& server = *m_server;
  const int nThreads = ThreadCount(m_options.m_nThreads);
  server.new_task_queue = [nThreads] { return new httplib::ThreadPool(nThreads); };
  server.set_payload_max_length(m_options.m_nMaxBodyBytes);
  for (const char* szName : kRequestNames) {
    const std::string strName = szName;
    server.Post("/" + strName, [this, strName](const httplib::Request& req, httplib::Response& res) {
      CReply reply = m_handlers.Answer(strName, req.body);
      res.status = reply.m_nResult;
      // HTTP/1.0 knows no chunks: such a client gets the whole text with its length.
      if (reply.m_writeRest && req.version != "HTTP/1.0") return StreamReply(std::move(reply), res);
      res.body = reply.m_writeRest ? WholeBody(reply) : std::move(reply.m_strBody);
      res.set_header("Content-Type", kJsonType);
    });
    // A browser's or a curious user's GET (and HEAD) learns how to ask.
    server.Get("/" + strName, [strName](const httplib::Request&, httplib::Response& res) {
      res.status = 405;
      res.set_header("Allow", "POST");
      res.set_content(FailureReply(405, "use POST for " + strName).m_strBody, kJsonType);
    });
  }
  // Unknown paths, other methods and oversized bodies also get a document, not an empty page.
  // The library also calls this for the handlers' own failure documents: those stay as they are.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const std::string strWhat = res.status == 413 ? "the request is too large" : "no such request";
    res.set_content(FailureReply(res.status, strWhat).m_strBody, kJsonType);
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(FailureReply(500, "internal error").m_strBody, kJsonType);
  });
  server.set_socket_options([this](socket_t sock) {
    int nYes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &nYes, sizeof nYes);
    m_nSocket = sock;
  });
}

bool CFrServer::Bind(std::string& strError) {
  if (!m_handlers.IsReady()) {
    strError = "data folder \"" + m_options.m_strDataDir + "\" is not a readable folder";
    return false;
  }
  const std::string& strHost = m_options.m_strListen;
  errno = 0;
  const bool bBound = m_options.m_nPort == 0 ? (m_nPort = m_server->bind_to_any_port(strHost)) > 0
                                             : m_server->bind_to_port(strHost, m_options.m_nPort);
  if (!bBound) {
    const int nError = errno;  // the failed bind's or listen's, kept through the socket's close
    strError = "cannot listen on " + strHost + " port " + std::to_string(m_options.m_nPort);
    if (nError != 0) strError += ": " + std::string(std::strerror(nError));
    return false;
  }
  if (m_options.m_nPort != 0) m_nPort = m_options.m_nPort;
  // Listening again on the bound socket only enlarges its queue of pending connections.
  if (m_nSocket >= 0) listen(m_nSocket, kListenBacklog);
  return true;
}

bool CFrServer::Run() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bStopRequested) return true;
  }
  const bool bServed = m_server->listen_after_bind();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bRunEnded = true;
  return bServed || m_bStopRequested;
}

void CFrServer::Stop() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bStopRequested = true;
  if (m_server->is_running()) {
    m_server->stop();
  } else if (!m_bRunEnded && m_nSocket >= 0) {
    // Run() may be just about to accept: a socket shut down makes that accept end at once.
    shutdown(m_nSocket, SHUT_RDWR);
  }
}
