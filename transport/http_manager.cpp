// CHttpManager on libcurl: one multi handle as the manager, one easy handle per connection.
#include "transport/http_manager.h"

#include <curl/curl.h>

#include <cstring>
#include <new>

#include "transport/name_lookup.h"
#include "transport/server_settings.h"

namespace {

// Room reserved up front for a reply that announces its length; a larger one grows as it comes.
const curl_off_t kMaxReplyReserve = 64 * 1024 * 1024;

// libcurl's one-time set-up; thread-safe through the static's guarded initialisation.
bool CurlReady() {
  static const bool bReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return bReady;
}

}  // namespace

bool HttpTargetUsable(const std::string& strTarget) {
  return strTarget.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

class CHttpConnection {
 public:
  CHttpConnection(CURLM* hMulti, HTTP_EVENT_HANDLER pfnHandler, void* pUserData)
      : m_hMulti(hMulti), m_pfnHandler(pfnHandler), m_pUserData(pUserData) {}
  ~CHttpConnection();

  bool Open(const std::string& strUrl, const char* pszExtraHeaders, const std::string& strBody);
  // A lookup under way adds its waits; one that has ended asks for no wait at all.
  void AddLookupWaits(std::vector<curl_waitfd>& fds, int* pnMilliseconds) const;
  // Goes on with a lookup under way: a found address starts the transfer, a failed lookup
  // ends the connection as a failed connect.
  void ContinueLookup(const std::vector<curl_waitfd>& fds);
  void Finish(CURLcode eResult);
  void Close();

 private:
  bool ParseUrl(const std::string& strAuthority);
  bool StartTransfer();
  bool AddHeaders(const std::string& strAuthority, const char* pszExtraHeaders);
  bool SetOptions();
  void Report(int nEvent, void* pEventData) { m_pfnHandler(this, nEvent, pEventData, m_pUserData); }

  static int OnConnected(void* pConn, char*, char*, int, int);
  static size_t OnBodyBytes(char* pData, size_t nSize, size_t nCount, void* pConn);

  CURLM* m_hMulti;
  HTTP_EVENT_HANDLER m_pfnHandler;
  void* m_pUserData;
  CURL* m_hEasy = nullptr;
  CURLU* m_hUrl = nullptr;
  curl_slist* m_pHeaders = nullptr;
  curl_slist* m_pConnectTo = nullptr;
  std::unique_ptr<CNameLookup> m_pLookup;
  std::string m_strTarget;
  std::string m_strRequestBody;
  std::string m_strReplyBody;
  bool m_bAdded = false;
  bool m_bConnected = false;
  bool m_bClosed = false;
};

CHttpConnection::~CHttpConnection() {
  if (m_hEasy != nullptr) curl_easy_cleanup(m_hEasy);
  curl_slist_free_all(m_pHeaders);
  curl_slist_free_all(m_pConnectTo);
  curl_url_cleanup(m_hUrl);
}

// The URL "host:port/path" goes apart into the authority, which names the server, and the path,
// which goes on the wire as the request target exactly as given.
bool CHttpConnection::Open(const std::string& strUrl, const char* pszExtraHeaders, const std::string& strBody) {
  m_strRequestBody = strBody;
  size_t nSlash = strUrl.find('/');
  std::string strAuthority = strUrl.substr(0, nSlash);
  m_strTarget = nSlash == std::string::npos ? "/" : strUrl.substr(nSlash);
  m_hEasy = curl_easy_init();
  if (m_hEasy == nullptr || !HttpTargetUsable(m_strTarget) || !ParseUrl(strAuthority) ||
      !AddHeaders(strAuthority, pszExtraHeaders) || !SetOptions()) {
    return false;
  }
  char* pszHost = nullptr;
  if (curl_url_get(m_hUrl, CURLUPART_HOST, &pszHost, 0) != CURLUE_OK) return false;
  std::string strHost = pszHost;
  curl_free(pszHost);
  if (IsNumericHost(strHost.c_str())) return StartTransfer();
  // A host name is looked up here, inside the polls; libcurl gets the address it gives.
  m_pLookup = std::make_unique<CNameLookup>();
  if (!m_pLookup->Start(strHost)) return false;
  if (m_pLookup->GetState() == CNameLookup::State::kFound) ContinueLookup({});
  return true;
}

bool CHttpConnection::StartTransfer() {
  m_bAdded = curl_multi_add_handle(m_hMulti, m_hEasy) == CURLM_OK;
  return m_bAdded;
}

// Refuses an authority that names no server here, so that it means no connection at all: an
// empty or malformed host, a port that is not a number of 1 to 65535.
bool CHttpConnection::ParseUrl(const std::string& strAuthority) {
  if (!AuthorityPortUsable(AuthorityPort(strAuthority))) return false;
  m_hUrl = curl_url();
  return m_hUrl != nullptr &&
         curl_url_set(m_hUrl, CURLUPART_URL, ("http://" + strAuthority + "/").c_str(), 0) == CURLUE_OK;
}

void CHttpConnection::AddLookupWaits(std::vector<curl_waitfd>& fds, int* pnMilliseconds) const {
  if (m_pLookup == nullptr) return;
  if (m_pLookup->GetState() != CNameLookup::State::kRunning) {
    *pnMilliseconds = 0;
    return;
  }
  m_pLookup->AddWaits(fds, pnMilliseconds);
}

void CHttpConnection::ContinueLookup(const std::vector<curl_waitfd>& fds) {
  if (m_pLookup == nullptr) return;
  m_pLookup->Continue(fds);
  CNameLookup::State eState = m_pLookup->GetState();
  if (eState == CNameLookup::State::kRunning) return;
  bool bStarted = false;
  if (eState == CNameLookup::State::kFound) {
    // The connection goes to the numeric address, which libcurl needs no lookup for; the URL and
    // the Host header keep the configured name.
    curl_slist* pConnectTo = curl_slist_append(nullptr, ("::" + m_pLookup->Address() + ":").c_str());
    if (pConnectTo != nullptr) {
      m_pConnectTo = pConnectTo;
      bStarted = curl_easy_setopt(m_hEasy, CURLOPT_CONNECT_TO, m_pConnectTo) == CURLE_OK && StartTransfer();
    }
  }
  m_pLookup.reset();
  if (!bStarted) Finish(CURLE_COULDNT_RESOLVE_HOST);
}

// Host as "address:port" exactly as given, the length, the caller's lines, and none of the
// headers libcurl adds by itself (an empty value removes one).
bool CHttpConnection::AddHeaders(const std::string& strAuthority, const char* pszExtraHeaders) {
  std::string strLines = "Host: " + strAuthority + "\r\nContent-Length: " + std::to_string(m_strRequestBody.size()) +
                         "\r\nAccept:\r\nExpect:\r\n";
  if (pszExtraHeaders != nullptr) strLines += pszExtraHeaders;
  for (size_t nStart = 0; nStart < strLines.size();) {
    size_t nEnd = strLines.find("\r\n", nStart);
    if (nEnd == std::string::npos) nEnd = strLines.size();
    if (nEnd > nStart) {
      curl_slist* pNext = curl_slist_append(m_pHeaders, strLines.substr(nStart, nEnd - nStart).c_str());
      if (pNext == nullptr) return false;
      m_pHeaders = pNext;
    }
    nStart = nEnd + 2;
  }
  return true;
}

bool CHttpConnection::SetOptions() {
  CURL* h = m_hEasy;
  bool bOk = true;
  auto set = [&bOk](CURLcode eCode) { bOk = bOk && eCode == CURLE_OK; };
  set(curl_easy_setopt(h, CURLOPT_CURLU, m_hUrl));
  set(curl_easy_setopt(h, CURLOPT_REQUEST_TARGET, m_strTarget.c_str()));
  set(curl_easy_setopt(h, CURLOPT_PRIVATE, this));
  // Plain HTTP only, and never somewhere the server did not ask for itself.
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http"));
  set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http"));
  set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
  // An empty proxy keeps proxy variables of the environment from redirecting the request.
  set(curl_easy_setopt(h, CURLOPT_PROXY, ""));
  // A library inside a host process must leave the process's signals alone.
  set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  // libcurl is only ever given numeric addresses, so it starts no lookup thread of its own.
  // Each request has a connection of its own, closed after the reply.
  set(curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L));
  set(curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  set(curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_pHeaders));
  // The size is given, so a body with zero bytes goes out whole.
  set(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_strRequestBody.size())));
  set(curl_easy_setopt(h, CURLOPT_POSTFIELDS, m_strRequestBody.data()));
  set(curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &CHttpConnection::OnConnected));
  set(curl_easy_setopt(h, CURLOPT_PREREQDATA, this));
  set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CHttpConnection::OnBodyBytes));
  set(curl_easy_setopt(h, CURLOPT_WRITEDATA, this));
  return bOk;
}

// libcurl calls this once the connection stands, before the request goes out.
int CHttpConnection::OnConnected(void* pConn, char*, char*, int, int) {
  CHttpConnection* pThis = static_cast<CHttpConnection*>(pConn);
  pThis->m_bConnected = true;
  int nStatus = 0;
  try {
    pThis->Report(HTTP_EV_CONNECT, &nStatus);
  } catch (...) {
    return CURL_PREREQFUNC_ABORT;  // nothing may be thrown through libcurl
  }
  return CURL_PREREQFUNC_OK;
}

// Collects the reply body; answering less than given ends the transfer, when the body passes
// its limit or memory runs out.
size_t CHttpConnection::OnBodyBytes(char* pData, size_t nSize, size_t nCount, void* pConn) {
  CHttpConnection* pThis = static_cast<CHttpConnection*>(pConn);
  size_t nBytes = nSize * nCount;
  try {
    if (pThis->m_strReplyBody.empty()) {
      curl_off_t nLength = -1;
      curl_easy_getinfo(pThis->m_hEasy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &nLength);
      if (nLength > static_cast<curl_off_t>(HTTP_MAX_REPLY_BYTES)) return 0;
      if (nLength > 0) pThis->m_strReplyBody.reserve(nLength < kMaxReplyReserve ? nLength : kMaxReplyReserve);
    }
    if (nBytes > HTTP_MAX_REPLY_BYTES - pThis->m_strReplyBody.size()) return 0;
    pThis->m_strReplyBody.append(pData, nBytes);
  } catch (...) {
    // No exception may cross libcurl: a body past the string's max_size throws length_error.
    return 0;
  }
  return nBytes;
}

// Reports how the transfer ended: a failed connect, or a complete reply. A reply cut short, or
// none at all, is no reply; the close follows in every case.
void CHttpConnection::Finish(CURLcode eResult) {
  if (!m_bConnected) {
    long nErrno = 0;
    curl_easy_getinfo(m_hEasy, CURLINFO_OS_ERRNO, &nErrno);
    int nStatus = nErrno != 0 ? static_cast<int>(nErrno) : HTTP_CONNECT_FAILED_NO_ERRNO;
    Report(HTTP_EV_CONNECT, &nStatus);
  } else if (eResult == CURLE_OK) {
    HTTP_MESSAGE hm = {{m_strReplyBody.data(), m_strReplyBody.size()}, &m_strReplyBody};
    Report(HTTP_EV_HTTP_REPLY, &hm);
  }
  Close();
}

void CHttpConnection::Close() {
  if (m_bClosed) return;
  m_bClosed = true;
  if (m_bAdded) curl_multi_remove_handle(m_hMulti, m_hEasy);
  m_bAdded = false;
  Report(HTTP_EV_CLOSE, nullptr);
}

CHttpManager::CHttpManager() : m_hMulti(CurlReady() ? curl_multi_init() : nullptr) {}

CHttpManager::~CHttpManager() {
  for (auto& pConn : m_connections) pConn->Close();
  m_connections.clear();
  if (m_hMulti != nullptr) curl_multi_cleanup(m_hMulti);
}

CHttpConnection* CHttpManager::ConnectHttp(HTTP_EVENT_HANDLER pfnHandler, void* pUserData, const std::string& strUrl,
                                           const char* pszExtraHeaders, const std::string& strBody) {
  if (m_hMulti == nullptr || pfnHandler == nullptr) return nullptr;
  // Kept before it opens, so that a connection in the manager is always one of ours to close.
  m_connections.push_back(std::make_unique<CHttpConnection>(m_hMulti, pfnHandler, pUserData));
  CHttpConnection* pConn = m_connections.back().get();
  bool bOpen = false;
  try {
    bOpen = pConn->Open(strUrl, pszExtraHeaders, strBody);
  } catch (const std::bad_alloc&) {
  }
  if (!bOpen) {
    m_connections.pop_back();
    return nullptr;
  }
  return pConn;
}

void CHttpManager::Poll(int nMilliseconds) {
  if (m_hMulti == nullptr) return;
  std::vector<curl_waitfd> fds;
  for (auto& pConn : m_connections) pConn->AddLookupWaits(fds, &nMilliseconds);
  curl_multi_poll(m_hMulti, fds.data(), static_cast<unsigned int>(fds.size()), nMilliseconds, nullptr);
  for (auto& pConn : m_connections) pConn->ContinueLookup(fds);
  int nRunning = 0;
  curl_multi_perform(m_hMulti, &nRunning);
  ReportFinishedTransfers();
}

void CHttpManager::ReportFinishedTransfers() {
  int nQueued = 0;
  while (CURLMsg* pMsg = curl_multi_info_read(m_hMulti, &nQueued)) {
    if (pMsg->msg != CURLMSG_DONE) continue;
    // The message is gone once its handle leaves the manager: take what is needed first.
    CURLcode eResult = pMsg->data.result;
    char* pConn = nullptr;
    curl_easy_getinfo(pMsg->easy_handle, CURLINFO_PRIVATE, &pConn);
    reinterpret_cast<CHttpConnection*>(pConn)->Finish(eResult);
  }
}
