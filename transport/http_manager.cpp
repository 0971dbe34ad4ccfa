// CHttpManager on libcurl: one multi handle as the manager, one easy handle per connection.
#include "transport/http_manager.h"

#include <curl/curl.h>

#include <new>

namespace {

// Room reserved up front for a reply that announces its length; a larger one grows as it comes.
const curl_off_t kMaxReplyReserve = 64 * 1024 * 1024;

// libcurl's one-time set-up; thread-safe through the static's guarded initialisation.
bool CurlReady() {
  static const bool bReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return bReady;
}

// The authority of a "host:port/path" URL, as the Host header carries it.
std::string AuthorityOf(const std::string& strUrl) {
  return strUrl.substr(0, strUrl.find_first_of("/?#"));
}

}  // namespace

class CHttpConnection {
 public:
  CHttpConnection(CURLM* hMulti, HTTP_EVENT_HANDLER pfnHandler, void* pUserData)
      : m_hMulti(hMulti), m_pfnHandler(pfnHandler), m_pUserData(pUserData) {}
  ~CHttpConnection();

  bool Open(const std::string& strUrl, const char* pszExtraHeaders, const std::string& strBody);
  void Finish(CURLcode eResult);
  void Close();

 private:
  bool ParseUrl(const std::string& strUrl);
  bool AddHeaders(const std::string& strUrl, const char* pszExtraHeaders);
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
  std::string m_strRequestBody;
  std::string m_strReplyBody;
  bool m_bAdded = false;
  bool m_bConnected = false;
  bool m_bClosed = false;
};

CHttpConnection::~CHttpConnection() {
  if (m_hEasy != nullptr) curl_easy_cleanup(m_hEasy);
  curl_slist_free_all(m_pHeaders);
  curl_url_cleanup(m_hUrl);
}

bool CHttpConnection::Open(const std::string& strUrl, const char* pszExtraHeaders,
                           const std::string& strBody) {
  m_strRequestBody = strBody;
  m_hEasy = curl_easy_init();
  if (m_hEasy == nullptr || !ParseUrl(strUrl) || !AddHeaders(strUrl, pszExtraHeaders) ||
      !SetOptions()) {
    return false;
  }
  m_bAdded = curl_multi_add_handle(m_hMulti, m_hEasy) == CURLM_OK;
  return m_bAdded;
}

// Takes the URL apart now, so that one the library refuses means no connection at all. The path
// goes out as given: dot segments are not resolved.
bool CHttpConnection::ParseUrl(const std::string& strUrl) {
  m_hUrl = curl_url();
  return m_hUrl != nullptr &&
         curl_url_set(m_hUrl, CURLUPART_URL, ("http://" + strUrl).c_str(), CURLU_PATH_AS_IS) ==
             CURLUE_OK;
}

// Host as "address:port" exactly as given, the length, the caller's lines, and none of the
// headers libcurl adds by itself (an empty value removes one).
bool CHttpConnection::AddHeaders(const std::string& strUrl, const char* pszExtraHeaders) {
  std::string strLines = "Host: " + AuthorityOf(strUrl) +
                         "\r\nContent-Length: " + std::to_string(m_strRequestBody.size()) +
                         "\r\nAccept:\r\nExpect:\r\n";
  if (pszExtraHeaders != nullptr) strLines += pszExtraHeaders;
  for (size_t nStart = 0; nStart < strLines.size();) {
    size_t nEnd = strLines.find("\r\n", nStart);
    if (nEnd == std::string::npos) nEnd = strLines.size();
    if (nEnd > nStart) {
      curl_slist* pNext =
          curl_slist_append(m_pHeaders, strLines.substr(nStart, nEnd - nStart).c_str());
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
  set(curl_easy_setopt(h, CURLOPT_PRIVATE, this));
  // Plain HTTP only, and never somewhere the server did not ask for itself.
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http"));
  set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http"));
  set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
  // An empty proxy keeps proxy variables of the environment from redirecting the request.
  set(curl_easy_setopt(h, CURLOPT_PROXY, ""));
  // A library inside a host process must leave the process's signals alone.
  set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  // A name lookup still running when the connection goes is waited for, not left to a thread that
  // could outlive the call and the module: a slow lookup can stretch the call past its time-out.
  set(curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 0L));
  // Each request has a connection of its own, closed after the reply.
  set(curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L));
  set(curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  set(curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_pHeaders));
  // The size is given, so a body with zero bytes goes out whole.
  set(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(m_strRequestBody.size())));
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
      if (nLength > 0)
        pThis->m_strReplyBody.reserve(nLength < kMaxReplyReserve ? nLength : kMaxReplyReserve);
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
    HTTP_MESSAGE hm = {{m_strReplyBody.data(), m_strReplyBody.size()}};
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

CHttpConnection* CHttpManager::ConnectHttp(HTTP_EVENT_HANDLER pfnHandler, void* pUserData,
                                           const std::string& strUrl, const char* pszExtraHeaders,
                                           const std::string& strBody) {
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
  curl_multi_poll(m_hMulti, nullptr, 0, nMilliseconds, nullptr);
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
