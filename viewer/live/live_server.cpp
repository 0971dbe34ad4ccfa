// The live viewer's server: the adapter between the HTTP server and CLiveApi. Every request must
// name the secret as its first path segment and carry the server's own Host, so that neither
// another web site in the browser (by a renamed host) nor a local user who has not seen the
// address can use it; a browser's request from another origin is refused even with the secret.
#include "viewer/live/live_server.h"

#include <boost/beast/http/field.hpp>

#include "viewer/live/http/live_request_screen.h"
#include "viewer/web/web_assets.h"

namespace http = boost::beast::http;

namespace {

// Sent with every answer. The page's scripts and styles are its own files; PNG export draws
// through data: and blob: images; nothing may frame the page, nor learn the address by referrer.
void AddSecurityHeaders(LiveHttpResponse& response) {
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Content-Security-Policy",
               "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
               "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  response.set("Referrer-Policy", "no-referrer");
  response.set("X-Frame-Options", "DENY");
}

LiveHttpResponse Answer(LiveReply reply) {
  LiveHttpResponse response(static_cast<http::status>(reply.nStatus), 11);
  AddSecurityHeaders(response);
  response.set(http::field::content_type, reply.strType);
  response.body() = std::move(reply.strBody);  // waveforms reach tens of megabytes: no copy
  return response;
}

LiveHttpResponse Asset(const std::string& strName) {
  const WebAsset* pAsset = FindWebAsset(strName.empty() ? "index.html" : strName);
  if (pAsset == nullptr) return Answer(LiveFailure(404, "no such page file"));
  LiveReply reply;
  reply.strType = pAsset->pszContentType;
  reply.strBody.assign(reinterpret_cast<const char*>(pAsset->pData), pAsset->nSize);
  return Answer(std::move(reply));
}

LiveHttpResponse BoundBroken(int nStatus) {
  return Answer(LiveFailure(nStatus, nStatus == 413 ? "the request is larger than 64 KiB" : "not a request"));
}

}  // namespace

CLiveServer::CLiveServer(CLiveApi& api, std::function<void()> fnClose)
    : m_api(api),
      m_fnClose(std::move(fnClose)),
      m_server(LiveHttpRoutes{[this](const LiveHttpHead& head) { return Screen(head); },
                              [this](const LiveHttpRequest& request) { return Serve(request); }, &BoundBroken},
               LiveHttpBounds()) {}

CLiveServer::~CLiveServer() {
  BeginStop();
  Join();
}

std::optional<LiveHttpResponse> CLiveServer::Screen(const LiveHttpHead& head) const {
  const LiveRefusal refusal = ScreenLiveRequest(head, m_server.Port(), m_strSecret);
  if (refusal.nStatus == 0) return std::nullopt;
  return Answer(LiveFailure(refusal.nStatus, refusal.pszWhy));
}

LiveHttpAnswer CLiveServer::Serve(const LiveHttpRequest& request) {
  try {
    return Route(request);
  } catch (const std::exception&) {
    return {Answer(LiveFailure(500, "internal error")), nullptr};
  }
}

LiveHttpAnswer CLiveServer::Route(const LiveHttpRequest& request) {
  const std::string strTarget(request.target());
  // Past "/SECRET/", which the screen has checked; a query part names nothing here.
  const std::string strName = strTarget.substr(m_strSecret.size() + 2, strTarget.find('?') - m_strSecret.size() - 2);
  const bool bGet = request.method() == http::verb::get;
  const bool bPost = request.method() == http::verb::post;
  const std::string& strBody = request.body();
  if (bGet && strName == "api/session") return {Answer(m_api.Session()), nullptr};
  if (bPost && strName == "api/files") return {Answer(m_api.Files(strBody)), nullptr};
  if (bPost && strName == "api/channels") return {Answer(m_api.Channels(strBody)), nullptr};
  if (bPost && strName == "api/waveform") return {Answer(m_api.Waveform(strBody)), nullptr};
  if (bPost && strName == "api/times") return {Answer(m_api.RecordingTimes(strBody)), nullptr};
  if (bPost && strName == "api/wait") return {Answer(m_api.RecordingWait(strBody)), nullptr};
  if (bPost && strName == "api/search") return {Answer(m_api.RecordingSearch(strBody)), nullptr};
  // The session closes only once the answer has gone out.
  if (bPost && strName == "api/close") {
    LiveReply reply;
    reply.strBody = "{\"closing\":true}";
    return {Answer(std::move(reply)), [this] {
              if (!m_bCloseAsked.exchange(true) && m_fnClose) m_fnClose();
            }};
  }
  if (bGet && strName.rfind("api/", 0) != 0) return {Asset(strName), nullptr};
  return {Answer(LiveFailure(404, "no such request")), nullptr};
}

bool CLiveServer::Start(int nPort, const std::string& strSecret, std::string& strError) {
  m_strSecret = strSecret;
  return m_server.Start(nPort, strError);
}

void CLiveServer::BeginStop() { m_server.BeginStop(); }

void CLiveServer::Join() { m_server.Join(); }

std::string CLiveServer::Address() const {
  return "http://127.0.0.1:" + std::to_string(m_server.Port()) + "/" + m_strSecret + "/";
}
