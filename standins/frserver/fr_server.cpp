// The fault-record server on the viewer's HTTP server, whose bounds it takes: a request head
// must arrive whole within 5 s, and until it has, a connection holds no worker thread;
// connections are capped per client and in all; a body passing 1 MiB, in chunks or not, is refused.
#include "standins/frserver/fr_server.h"

#include <algorithm>
#include <string_view>
#include <thread>

#include "viewer/live/http/live_http_server.h"

namespace http = boost::beast::http;

namespace {

const char kJsonType[] = "application/json";
const char* const kRequestNames[] = {"getFileName_list", "getChannelInfo", "getFileInfo",
                                     "getRecordInfo",    "findRecordings", "waitRecordings"};

LiveHttpResponse JsonResponse(int nStatus, std::string strBody) {
  LiveHttpResponse response(static_cast<http::status>(nStatus), 11);
  response.set(http::field::content_type, kJsonType);
  response.body() = std::move(strBody);
  return response;
}

LiveHttpResponse FailureResponse(int nStatus, const std::string& strWhat) {
  return JsonResponse(nStatus, FailureReply(nStatus, strWhat).m_strBody);
}

// The request's name, empty when the target is none of them.
std::string RequestName(boost::beast::string_view target) {
  for (const char* szName : kRequestNames) {
    if (target == std::string("/") + szName) return szName;
  }
  return std::string();
}

// Unknown paths and other methods are answered from the head, with a document.
std::optional<LiveHttpResponse> Screen(const LiveHttpHead& head) {
  if (RequestName(head.target()).empty()) return FailureResponse(404, "no such request");
  if (head.method() != http::verb::post) {
    LiveHttpResponse response = FailureResponse(405, "use POST for " + RequestName(head.target()));
    response.set(http::field::allow, "POST");
    return response;
  }
  return std::nullopt;
}

LiveHttpResponse BoundFailure(int nStatus) {
  if (nStatus == 413) return FailureResponse(413, "the request is too large");
  if (nStatus == 400) return FailureResponse(400, "the request is not HTTP, or its head is too large");
  return FailureResponse(nStatus, "internal error");
}

}  // namespace

int WorkerThreads(int nWanted) {
  if (nWanted > 0) return nWanted;
  return std::max(8, static_cast<int>(std::thread::hardware_concurrency()));
}

CFrServer::CFrServer(const CServerOptions& options)
    : m_options(options), m_handlers(options.m_strDataDir, options.m_settings) {
  if (options.m_bIndex && m_handlers.IsReady()) {
    CIndexOptions index = options.m_index;
    index.strEncoding = options.m_settings.m_strFileEncoding;
    m_pIndex = std::make_unique<CRecordingIndex>(options.m_strDataDir, index);
    m_handlers.SetIndex(m_pIndex.get());
  }
}

CFrServer::~CFrServer() {
  Stop();
  m_server.reset();  // stops and joins
}

bool CFrServer::Bind(std::string& strError) {
  if (!m_handlers.IsReady()) {
    strError = "data folder \"" + m_options.m_strDataDir + "\" is not a readable folder";
    return false;
  }
  LiveHttpRoutes routes;
  routes.fnScreen = Screen;
  routes.fnFailure = BoundFailure;
  routes.fnServe = [this](const LiveHttpRequest& request) -> LiveHttpAnswer {
    try {
      auto pReply = std::make_shared<CReply>(m_handlers.Answer(RequestName(request.target()), request.body()));
      LiveHttpResponse response = JsonResponse(pReply->m_nResult, std::move(pReply->m_strBody));
      response.version(request.version());
      if (!pReply->m_writeRest) return {std::move(response), nullptr};
      return {std::move(response), nullptr, [pReply](const LiveHttpSink& sink) { return pReply->m_writeRest(sink); }};
    } catch (...) {  // memory short, say
      return {FailureResponse(500, "internal error"), nullptr};
    }
  };
  LiveHttpBounds bounds;
  bounds.nMaxBodyBytes = m_options.m_nMaxBodyBytes;
  bounds.nHandlerThreads = static_cast<size_t>(WorkerThreads(m_options.m_nThreads));
  m_server = std::make_unique<CLiveHttpServer>(std::move(routes), bounds);
  if (!m_server->Start(m_options.m_strListen, m_options.m_nPort, strError)) {
    m_server.reset();
    return false;
  }
  m_nPort = m_server->Port();
  return true;
}

bool CFrServer::Run() {
  if (!m_server) return false;
  // Not in Bind: the index's lines come after the port line that scripts and tests wait for,
  // which the caller prints between the two.
  if (m_pIndex) m_pIndex->Start();
  std::unique_lock<std::mutex> lock(m_mutex);
  m_stopped.wait(lock, [this] { return m_bStopRequested; });
  lock.unlock();
  m_server->BeginStop();
  m_server->Join();
  return true;
}

void CFrServer::Stop() {
  if (m_pIndex) m_pIndex->Shutdown();  // ends the waiting requests, which would hold the stop up
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bStopRequested = true;
  m_stopped.notify_all();
}
