// SendHttpRequest: one blocking POST to the fault-record server and its reply or its own document.
#include "transport/http_client.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "transport/http_manager.h"
#include "transport/server_settings.h"
#include "transport/utf8_cut.h"

namespace {

const char kExtraHeaders[] = "Content-Type: application/json;charset=utf-8\r\n";
const int kPollMilliseconds = 1000;

void SetConnectErrorReply(std::string* pstrReply) {
  char tempChr[64];
  memset(tempChr, 0, sizeof(tempChr));
  snprintf(tempChr, sizeof(tempChr), "{\"result\":%u}", 407u);
  *pstrReply = tempChr;
}

// The longest request name the time-out document holds: 27 fixed characters and the terminator
// leave 100 of its 128.
const size_t kMaxTypeUrl = 100;

// How many bytes of the request name go into the time-out document: at most kMaxTypeUrl, and a
// cut never leaves part of a UTF-8 character behind.
int TypeUrlLength(const std::string& strSendType) {
  size_t nLength = strlen(strSendType.c_str());
  if (nLength <= kMaxTypeUrl) return static_cast<int>(nLength);
  return static_cast<int>(Utf8PrefixLength(strSendType.c_str(), kMaxTypeUrl));
}

// A longer request name is cut inside the document, so that the document stays whole.
void SetTimeoutReply(const std::string& strSendType, std::string* pstrReply) {
  char tempChr[128];
  memset(tempChr, 0, sizeof(tempChr));
  snprintf(tempChr, sizeof(tempChr), "{\"result\":%u,\"typeurl\":\"%.*s\"}", 408u, TypeUrlLength(strSendType),
           strSendType.c_str());
  *pstrReply = tempChr;
}

// The connection's events; user_data is the caller's reply text.
void HttpEventHandler(CHttpConnection* /*nc*/, int ev, void* ev_data, void* user_data) {
  std::string* pstrReply = static_cast<std::string*>(user_data);
  switch (ev) {
    case HTTP_EV_CONNECT: {
      int nStatus = *static_cast<int*>(ev_data);
      if (nStatus != 0) {
        SetConnectErrorReply(pstrReply);
        printf("Error connecting to server, error code: %d\n", nStatus);
      }
      break;
    }
    case HTTP_EV_HTTP_REPLY: {
      const HTTP_MESSAGE* hm = static_cast<const HTTP_MESSAGE*>(ev_data);
      int nShown = hm->body.len < static_cast<size_t>(INT_MAX) ? static_cast<int>(hm->body.len) : INT_MAX;
      printf("Got reply:\n%.*s\n", nShown, hm->body.p);
      // Taken, not copied: a long recording's reply is hundreds of megabytes.
      *pstrReply = std::move(*hm->pBodyText);
      break;
    }
    case HTTP_EV_CLOSE:
      printf("Server closed connection\n");
      break;
    default:
      break;
  }
}

// Polls until the reply text fills or nTimeout whole seconds of the wall clock have passed; the
// time is tested after each poll, before the reply is looked at again. Answers true on time-out.
bool WaitForReply(CHttpManager& mgr, const std::string& strCallback, int nTimeout) {
  uint64_t nStart = static_cast<uint64_t>(time(nullptr));
  for (;;) {
    if (!strCallback.empty()) return false;
    mgr.Poll(kPollMilliseconds);
    uint64_t nNow = static_cast<uint64_t>(time(nullptr));
    // Unsigned: a clock set back ends the wait rather than stretching it.
    if (nNow - nStart >= static_cast<uint64_t>(nTimeout)) return true;
  }
}

// Reads the settings, connects, waits and releases the manager. Answers true on time-out.
bool Exchange(const std::string& strSendType, const std::string& strSenderStr, std::string& strCallback) {
  const CServerSettings settings = ReadServerSettings();
  const std::string strAddress = settings.Address();
  const std::string strUrl = strAddress + "/" + strSendType;
  int nTimeout = settings.nTimeoutSeconds;

  CHttpManager mgr;
  if (!HttpTargetUsable(strSendType)) {
    printf("Cannot send a request name with a line break or a zero byte\n");
    SetConnectErrorReply(&strCallback);
  } else if (!ServerAddressUsable(strAddress) ||
             mgr.ConnectHttp(HttpEventHandler, &strCallback, strUrl, kExtraHeaders, strSenderStr) == nullptr) {
    // No connection to wait on: the wait ends at once, with a clue for the operator.
    printf("Cannot connect to the server address %s\n", strAddress.c_str());
    SetConnectErrorReply(&strCallback);
  }
  return WaitForReply(mgr, strCallback, nTimeout);
}

}  // namespace

int SendHttpRequest(const std::string& strSendType, const std::string& strSenderStr, std::string& strCallback) {
  bool bTimedOut = false;
  try {
    bTimedOut = Exchange(strSendType, strSenderStr, strCallback);
  } catch (const std::exception&) {
    // Out of memory before or while connecting: answered like a connection that could not be made.
    SetConnectErrorReply(&strCallback);
  }
  if (bTimedOut) SetTimeoutReply(strSendType, &strCallback);
  return 1;
}
