// The live viewer's requests to the fault-record server, on libcurl's easy interface: one
// connection per request, bounded as the module's own requests are.
#include "viewer/live/details/server_client.h"

#include <curl/curl.h>
#include <json/json.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "transport/ini_file.h"

namespace {

constexpr int kDefaultTimeout = 10;
constexpr size_t kMaxReplyBytes = size_t(256) << 20;

// Timeout as the module reads it: atoi's digits, held to an int; a negative one is the default.
int TimeoutSeconds(const char* pszTimeout) {
  long nValue = std::strtol(pszTimeout, nullptr, 10);
  if (nValue > INT_MAX) nValue = INT_MAX;
  if (nValue < 0) nValue = kDefaultTimeout;
  return static_cast<int>(nValue);
}

// An empty port means 80; anything but a number of 1 to 65535 names no port.
bool PortNumber(const std::string& strPort, long& nPort) {
  if (strPort.empty()) {
    nPort = 80;
    return true;
  }
  char* pszEnd = nullptr;
  nPort = std::strtol(strPort.c_str(), &pszEnd, 10);
  return strPort[0] >= '0' && strPort[0] <= '9' && *pszEnd == '\0' && nPort >= 1 && nPort <= 65535;
}

// As the module: text that would reach into a URL's other parts, blanks or an empty host name
// no server.
bool HostUsable(const std::string& strIP) {
  return !strIP.empty() && strIP.find_first_of("/?#@ \t:[]\\") == std::string::npos;
}

struct CReplySink {
  std::string strBody;
  bool bTooLarge = false;
  const std::function<bool()>* pfnAbandon = nullptr;
};

// libcurl's progress callback: a non-zero answer ends the transfer.
int CheckAbandon(void* pUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const CReplySink& sink = *static_cast<const CReplySink*>(pUser);
  return sink.pfnAbandon != nullptr && *sink.pfnAbandon && (*sink.pfnAbandon)() ? 1 : 0;
}

size_t TakeReply(char* pData, size_t nSize, size_t nCount, void* pUser) {
  CReplySink& sink = *static_cast<CReplySink*>(pUser);
  const size_t nBytes = nSize * nCount;
  if (nBytes > kMaxReplyBytes - sink.strBody.size()) {
    sink.bTooLarge = true;
    return 0;  // ends the transfer
  }
  try {
    sink.strBody.append(pData, nBytes);
  } catch (const std::exception&) {
    return 0;
  }
  return nBytes;
}

// libcurl's global set-up, once, before the first handle (it is not thread-safe itself).
void InitialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SetOptions(CURL* pCurl, const std::string& strUrl, const std::string& strBody, curl_slist* pHeaders,
                int nTimeoutSeconds, CReplySink& sink) {
  curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
  curl_easy_setopt(pCurl, CURLOPT_POST, 1L);
  curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.data());
  curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(strBody.size()));
  curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
  // Inside a host process: no signals (the resolver's alarm), plain HTTP only, no proxy from the
  // environment, no redirects, IPv4 as the module connects.
  curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(pCurl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  curl_easy_setopt(pCurl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(pCurl, CURLOPT_PROXY, "");
  curl_easy_setopt(pCurl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(pCurl, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
  const long nTimeoutMs = nTimeoutSeconds > INT_MAX / 1000 ? INT_MAX : nTimeoutSeconds * 1000L;
  curl_easy_setopt(pCurl, CURLOPT_TIMEOUT_MS, nTimeoutMs);
  curl_easy_setopt(pCurl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
  curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, TakeReply);
  curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &sink);
  if (sink.pfnAbandon != nullptr && *sink.pfnAbandon) {
    curl_easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, CheckAbandon);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFODATA, &sink);
  }
}

void Exchange(const std::string& strUrl, const std::string& strBody, const std::function<bool()>& fnAbandon,
              CServerAnswer& answer) {
  InitialiseCurl();
  CURL* pCurl = curl_easy_init();
  if (pCurl == nullptr) {
    answer.strError = "the HTTP library could not start a request";
    return;
  }
  curl_slist* pHeaders = curl_slist_append(nullptr, "Content-Type: application/json;charset=utf-8");
  pHeaders = curl_slist_append(pHeaders, "Expect:");
  pHeaders = curl_slist_append(pHeaders, "Accept:");
  CReplySink sink;
  sink.pfnAbandon = &fnAbandon;
  SetOptions(pCurl, strUrl, strBody, pHeaders, answer.nTimeoutSeconds, sink);
  const CURLcode code = curl_easy_perform(pCurl);
  curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &answer.nHttpStatus);
  curl_slist_free_all(pHeaders);
  curl_easy_cleanup(pCurl);
  if (sink.bTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    answer.exchange = ServerExchange::TooLarge;
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    answer.exchange = ServerExchange::TimedOut;
  } else if (code == CURLE_OK) {
    answer.exchange = ServerExchange::Replied;
    answer.strBody = std::move(sink.strBody);
  } else {
    answer.exchange = ServerExchange::CannotConnect;
    answer.strError = curl_easy_strerror(code);
  }
}

}  // namespace

CFaultServerSettings ReadFaultServerSettings() {
  CIniFile getIni("FaultRecordSet.ini");
  INI_KEY keys[3] = {{"IP", "127.0.0.1", {}, false}, {"Port", "8000", {}, false}, {"Timeout", "10", {}, false}};
  getIni.GetStrings("General", keys, 3);
  CFaultServerSettings settings;
  settings.strIP = keys[0].szValue;
  settings.strPort = keys[1].szValue;
  settings.nTimeoutSeconds = TimeoutSeconds(keys[2].szValue);
  return settings;
}

CServerAnswer PostToServer(const CFaultServerSettings& settings, const std::string& strRequestName,
                           const std::string& strBody, const std::function<bool()>& fnAbandon) {
  CServerAnswer answer;
  answer.strAddress = settings.strIP + ":" + settings.strPort;
  answer.nTimeoutSeconds = settings.nTimeoutSeconds;
  long nPort = 0;
  if (!HostUsable(settings.strIP) || !PortNumber(settings.strPort, nPort)) {
    answer.strError = "the settings name no usable server address";
    return answer;
  }
  if (settings.nTimeoutSeconds == 0) {
    answer.exchange = ServerExchange::TimedOut;  // as the module: a time-out of 0 ends every request
    return answer;
  }
  try {
    Exchange("http://" + settings.strIP + ":" + std::to_string(nPort) + "/" + strRequestName, strBody, fnAbandon,
             answer);
  } catch (const std::exception&) {
    answer.exchange = ServerExchange::CannotConnect;
    answer.strError = "not enough memory for the request";
  }
  return answer;
}

namespace {

std::string CompactText(const Json::Value& root) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;  // bytes above 127 unchanged, as the module sends them
  return Json::writeString(builder, root);
}

Json::Value RequestRoot(const std::string& strGroup, const std::string& strFile) {
  Json::Value root(Json::objectValue);
  if (!strFile.empty()) root["fileName"] = strFile;
  root["groupName"] = strGroup;
  root["type"] = "ALL";
  return root;
}

}  // namespace

std::string ServerRequestBody(const std::string& strGroup, const std::string& strFile) {
  return CompactText(RequestRoot(strGroup, strFile));
}

std::string GroupRequestBody(const std::string& strGroup, const Json::Value& extra) {
  Json::Value root(Json::objectValue);
  root["groupName"] = strGroup;
  for (const std::string& strKey : extra.getMemberNames()) root[strKey] = extra[strKey];
  return CompactText(root);
}

std::string WaveformRequestBody(const std::string& strGroup, const std::string& strFile,
                                const std::list<std::string>& channels, int nChannelType) {
  Json::Value root = RequestRoot(strGroup, strFile);
  root["channeltype"] = nChannelType;
  Json::Value& list = root["channelList"];
  list = Json::Value(Json::arrayValue);
  for (const std::string& strName : channels) list.append(strName);
  return CompactText(root);
}

bool ParseAnswerObject(const std::string& strBody, Json::Value& root) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder.settings_["stackLimit"] = 64;
  const std::unique_ptr<Json::CharReader> pReader(builder.newCharReader());
  std::string strErrors;
  try {
    return pReader->parse(strBody.data(), strBody.data() + strBody.size(), &root, &strErrors) && root.isObject();
  } catch (const std::exception&) {
    return false;
  }
}
