// The HTTP library as the request client sees it: a poll-driven manager of connections and events.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Events of a connection, each reported at most once and in this order: the connect result, the
// reply (after a successful connect only), the close (always, at the latest when the manager goes).
enum {
  HTTP_EV_CONNECT = 2,      // event data: int*, 0 or the failed connect's system error number
  HTTP_EV_CLOSE = 5,        // event data: none
  HTTP_EV_HTTP_REPLY = 101  // event data: HTTP_MESSAGE*
};

// Status of a failed connect that the system gave no error number for (a name not resolved).
const int HTTP_CONNECT_FAILED_NO_ERRNO = -1;

// The largest reply body kept. A larger one is no reply: a peer flooding the connection must not
// grow the host's process until the time-out. The largest real replies are tens of megabytes.
const size_t HTTP_MAX_REPLY_BYTES = 256u * 1024 * 1024;

struct HTTP_STR {
  const char* p;
  size_t len;
};

// A complete HTTP reply; the status line and headers are the library's business. pBodyText holds
// the body's bytes: a handler may move them out of it in place of copying them, for the
// connection needs them no more once the reply is reported.
struct HTTP_MESSAGE {
  HTTP_STR body;
  std::string* pBodyText;
};

// A request target goes on the wire as given; only one with a line break or a zero byte, which
// would end the request line inside it, cannot be sent.
bool HttpTargetUsable(const std::string& strTarget);

class CHttpConnection;
typedef void (*HTTP_EVENT_HANDLER)(CHttpConnection* nc, int ev, void* ev_data, void* user_data);

// One call's manager (a libcurl multi handle; each connection is an easy handle). Its destructor
// closes every connection still open (each close reaches its handler) and releases everything;
// nothing of it outlives the object. Not shared between threads.
class CHttpManager {
 public:
  CHttpManager();
  ~CHttpManager();
  CHttpManager(const CHttpManager&) = delete;
  CHttpManager& operator=(const CHttpManager&) = delete;

  // Queues a plain HTTP/1.1 POST of strBody to strUrl ("host:port/path", no scheme) with the
  // header lines of pszExtraHeaders ("Name: value\r\n" each) and its own connection. Answers null
  // when no connection can be made at all (a URL the library refuses, no memory); a connect that
  // fails later is reported as HTTP_EV_CONNECT with a non-zero status.
  CHttpConnection* ConnectHttp(HTTP_EVENT_HANDLER pfnHandler, void* pUserData, const std::string& strUrl,
                               const char* pszExtraHeaders, const std::string& strBody);

  // Waits at most nMilliseconds for network activity (less when there is some), does the
  // pending work and reports the events it brings.
  void Poll(int nMilliseconds);

 private:
  void ReportFinishedTransfers();

  void* m_hMulti;
  std::vector<std::unique_ptr<CHttpConnection>> m_connections;
};
