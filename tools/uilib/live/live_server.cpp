// The live viewer's server on cpp-httplib. Every request must name the secret as its first path
// segment and carry the server's own Host, so that neither another web site in the browser (by
// a renamed host) nor a local user who has not seen the address can use it.
#include "tools/uilib/live/live_server.h"

#include <sys/socket.h>

#include <httplib.h>

#include "tools/uilib/live/bounded_http_server.h"
#include "tools/uilib/web/web_assets.h"

namespace {

constexpr size_t kMaxBodyBytes = 64 * 1024;
// What one request may read in all: its head, and a body of the bound above in chunks.
constexpr size_t kMaxRequestBytes = kMaxBodyBytes + 32 * 1024;
// Request handler threads: a page asks a few things at once, and all queries queue for the worker.
constexpr size_t kHandlerThreads = 8;
// An idle browser connection ends after this; CloseDialog waits for it.
constexpr time_t kKeepAliveSeconds = 1;

const char kJsonType[] = "application/json";

// Sent with every answer. The page's scripts and styles are its own files; PNG export draws
// through data: and blob: images; nothing may frame the page, nor learn the address by referrer.
httplib::Headers SecurityHeaders() {
  return {{"Cache-Control", "no-store"},
          {"X-Content-Type-Options", "nosniff"},
          {"Content-Security-Policy",
           "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
           "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
          {"Referrer-Policy", "no-referrer"},
          {"X-Frame-Options", "DENY"}};
}

// Compares without stopping at the first difference, so the time taken tells nothing of the secret.
bool SameText(const std::string& strA, const std::string& strB) {
  if (strA.size() != strB.size()) return false;
  unsigned char nDiff = 0;
  for (size_t i = 0; i < strA.size(); ++i) nDiff |= static_cast<unsigned char>(strA[i] ^ strB[i]);
  return nDiff == 0;
}

void Answer(httplib::Response& res, LiveReply reply) {
  res.status = reply.nStatus;
  res.set_header("Content-Type", reply.strType);
  res.body = std::move(reply.strBody);  // waveforms reach tens of megabytes: no copy
}

}  // namespace

CLiveServer::CLiveServer(CLiveApi& api, std::function<void()> fnClose)
    : m_api(api), m_fnClose(std::move(fnClose)), m_pServer(std::make_unique<CBoundedHttpServer>(kMaxRequestBytes)) {}

CLiveServer::~CLiveServer() {
  BeginStop();
  Join();
}

bool CLiveServer::Admitted(const std::string& strHost, const std::string& strPath) const {
  if (strHost != "127.0.0.1:" + std::to_string(m_nPort)) return false;
  const size_t nPrefix = m_strSecret.size() + 2;
  return strPath.size() >= nPrefix && strPath[0] == '/' && strPath[nPrefix - 1] == '/' &&
         SameText(strPath.substr(1, m_strSecret.size()), m_strSecret);
}

void CLiveServer::InstallRoutes() {
  httplib::Server& server = *m_pServer;
  server.new_task_queue = [] { return new httplib::ThreadPool(kHandlerThreads); };
  server.set_payload_max_length(kMaxBodyBytes);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  server.set_default_headers(SecurityHeaders());
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (Admitted(req.get_header_value("Host"), req.path)) return httplib::Server::HandlerResponse::Unhandled;
    Answer(res, LiveFailure(403, "forbidden"));
    res.set_header("Connection", "close");  // the body, if any, is left unread
    return httplib::Server::HandlerResponse::Handled;
  });
  const std::string strRoot = "/" + m_strSecret + "/";
  server.Get(strRoot + "api/session", [this](const httplib::Request&, httplib::Response& res) {
    Answer(res, m_api.Session());
  });
  server.Post(strRoot + "api/files", [this](const httplib::Request& req, httplib::Response& res) {
    Answer(res, m_api.Files(req.body));
  });
  server.Post(strRoot + "api/channels", [this](const httplib::Request& req, httplib::Response& res) {
    Answer(res, m_api.Channels(req.body));
  });
  server.Post(strRoot + "api/waveform", [this](const httplib::Request& req, httplib::Response& res) {
    Answer(res, m_api.Waveform(req.body));
  });
  // The host is asked to stop only once the answer has gone out: the provider's releaser runs then.
  server.Post(strRoot + "api/close", [this](const httplib::Request&, httplib::Response& res) {
    static const std::string strBody = "{\"closing\":true}";
    res.set_content_provider(
        strBody.size(), kJsonType,
        [](size_t nOffset, size_t nLength, httplib::DataSink& sink) {
          return sink.write(strBody.data() + nOffset, nLength);
        },
        [this](bool) {
          if (!m_bCloseAsked.exchange(true) && m_fnClose) m_fnClose();
        });
  });
  server.Get(strRoot + "(.*)", [](const httplib::Request& req, httplib::Response& res) {
    std::string strName = req.matches[1];
    if (strName.empty()) strName = "index.html";
    const WebAsset* pAsset = FindWebAsset(strName);
    if (pAsset == nullptr) return Answer(res, LiveFailure(404, "no such page file"));
    res.set_content(reinterpret_cast<const char*>(pAsset->pData), pAsset->nSize, pAsset->pszContentType);
  });
  // Unknown paths, other methods and oversized bodies also get a document.
  server.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const char* pszWhat = res.status == 413 ? "the request is larger than 64 KiB" : "no such request";
        res.set_content(LiveFailure(res.status, pszWhat).strBody, kJsonType);
        return httplib::Server::HandlerResponse::Handled;
      }));
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    Answer(res, LiveFailure(500, "internal error"));
  });
  server.set_socket_options([this](socket_t sock) {
    int nYes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &nYes, sizeof nYes);
    m_nSocket = sock;
  });
}

bool CLiveServer::Start(int nPort, const std::string& strSecret, std::string& strError) {
  m_strSecret = strSecret;
  InstallRoutes();
  if (nPort == 0) {
    m_nPort = m_pServer->bind_to_any_port("127.0.0.1");
  } else if (m_pServer->bind_to_port("127.0.0.1", nPort)) {
    m_nPort = nPort;
  }
  if (m_nPort <= 0) {
    strError = "cannot listen on 127.0.0.1 port " + std::to_string(nPort);
    return false;
  }
  m_listenThread = std::thread([this] {
    {
      std::lock_guard<std::mutex> lock(m_stopMutex);
      if (m_bStopRequested) return;
    }
    m_pServer->listen_after_bind();
    std::lock_guard<std::mutex> lock(m_stopMutex);
    m_bListenEnded = true;
  });
  return true;
}

void CLiveServer::BeginStop() {
  std::lock_guard<std::mutex> lock(m_stopMutex);
  m_bStopRequested = true;
  if (m_pServer->is_running()) {
    m_pServer->stop();
  } else if (!m_bListenEnded && m_nSocket >= 0) {
    // The listen thread may be just about to accept: a socket shut down makes that accept end at once.
    shutdown(m_nSocket, SHUT_RDWR);
  }
}

void CLiveServer::Join() {
  if (m_listenThread.joinable()) m_listenThread.join();
}

std::string CLiveServer::Address() const {
  return "http://127.0.0.1:" + std::to_string(m_nPort) + "/" + m_strSecret + "/";
}
