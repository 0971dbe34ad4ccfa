// The live viewer's requests to the fault-record server, on libcurl's easy interface: one
// connection per request, bounded as the module's own requests are.
#include "viewer/live/details/server_client.h"

#include <curl/curl.h>
#include <json/json.h>

#include <climits>
#include <memory>
#include <mutex>

namespace {

// 256 MiB (268435456 bytes), the most of a reply body held in memory; it bounds both the announced
// length and the bytes that really arrive.
constexpr size_t kMaxReplyBytes = size_t(256) << 20;

// The state of one transfer, shared between Exchange and the two libcurl callbacks, which get it
// as their user pointer. It must stay in place until curl_easy_perform returns.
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

// libcurl's write callback, called once per piece of the body. A return other than the number of
// bytes offered makes the transfer fail with a write error.
size_t TakeReply(char* pData, size_t nSize, size_t nCount, void* pUser) {
  CReplySink& sink = *static_cast<CReplySink*>(pUser);
  const size_t nBytes = nSize * nCount;
  // Compared by subtraction, which cannot wrap because the body never grows past the limit: with
  // 268435000 bytes held, a piece of 456 is taken and one of 457 ends the transfer.
  if (nBytes > kMaxReplyBytes - sink.strBody.size()) {
    sink.bTooLarge = true;
    return 0;  // ends the transfer
  }
  try {
    sink.strBody.append(pData, nBytes);
  } catch (const std::exception&) {
    // An exception must not pass through libcurl's C code. With bTooLarge unset, Exchange reports
    // this as CannotConnect with libcurl's own error text.
    return 0;
  }
  return nBytes;
}

// libcurl's global set-up, once, before the first handle (it is not thread-safe itself).
void InitialiseCurl() {
  // Threads that arrive during the set-up wait in call_once until it is done, so none creates a
  // handle too early.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SetOptions(CURL* pCurl, const std::string& strUrl, const std::string& strBody, curl_slist* pHeaders,
                const CServerSettings& settings, CReplySink& sink) {
  curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
  curl_easy_setopt(pCurl, CURLOPT_POST, 1L);
  // libcurl keeps this pointer and copies nothing, so strBody must outlive the transfer; the
  // explicit size below spares it from looking for a terminating zero.
  curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.data());
  curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(strBody.size()));
  curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
  // Inside a host process: no signals (the resolver's alarm), plain HTTP only, no proxy from the
  // environment, no redirects; a host name's IPv4 address as the module looks it up.
  curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(pCurl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  curl_easy_setopt(pCurl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(pCurl, CURLOPT_PROXY, "");
  curl_easy_setopt(pCurl, CURLOPT_NOPROXY, "*");
  if (!ServerAddressIsIpv6(settings.Address())) curl_easy_setopt(pCurl, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
  const int nTimeoutSeconds = settings.nTimeoutSeconds;
  // Capped before multiplying, since long may have 32 bits: 2147483 seconds give 2147483000 ms,
  // while 2147484 would overflow and become INT_MAX.
  const long nTimeoutMs = nTimeoutSeconds > INT_MAX / 1000 ? INT_MAX : nTimeoutSeconds * 1000L;
  curl_easy_setopt(pCurl, CURLOPT_TIMEOUT_MS, nTimeoutMs);
  // Refuses a reply whose announced length is too large before its body is read; TakeReply covers
  // replies that announce none.
  curl_easy_setopt(pCurl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
  curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, TakeReply);
  curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &sink);
  if (sink.pfnAbandon != nullptr && *sink.pfnAbandon) {
    // libcurl calls the progress callback only with NOPROGRESS off, so without a function to ask
    // it stays at its default.
    curl_easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, CheckAbandon);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFODATA, &sink);
  }
}

void Exchange(const CServerSettings& settings, const std::string& strUrl, const std::string& strBody,
              const std::function<bool()>& fnAbandon, CServerAnswer& answer) {
  InitialiseCurl();
  CURL* pCurl = curl_easy_init();
  if (pCurl == nullptr) {
    answer.strError = "the HTTP library could not start a request";
    return;
  }
  curl_slist* pHeaders = curl_slist_append(nullptr, "Content-Type: application/json;charset=utf-8");
  // A header name with nothing after the colon removes the header libcurl would add itself.
  // Without "Expect:" a larger body could wait for the server's "100 Continue" first.
  pHeaders = curl_slist_append(pHeaders, "Expect:");
  pHeaders = curl_slist_append(pHeaders, "Accept:");
  CReplySink sink;
  sink.pfnAbandon = &fnAbandon;
  SetOptions(pCurl, strUrl, strBody, pHeaders, settings, sink);
  const CURLcode code = curl_easy_perform(pCurl);
  // Must be read before the handle is cleaned up; it is 0 when no response arrived.
  curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &answer.nHttpStatus);
  curl_slist_free_all(pHeaders);
  curl_easy_cleanup(pCurl);
  // The size is tested first, because a transfer ended by TakeReply carries only a general write
  // error and would otherwise count as CannotConnect.
  if (sink.bTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    answer.exchange = ServerExchange::TooLarge;
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    answer.exchange = ServerExchange::TimedOut;
  } else if (code == CURLE_OK) {
    // An HTTP error status also ends here, since libcurl does not treat it as a failure by
    // default; callers must look at nHttpStatus.
    answer.exchange = ServerExchange::Replied;
    answer.strBody = std::move(sink.strBody);
  } else {
    // Every other failure lands here, including a transfer ended by CheckAbandon.
    answer.exchange = ServerExchange::CannotConnect;
    answer.strError = curl_easy_strerror(code);
  }
}

}  // namespace

CServerAnswer PostToServer(const CServerSettings& settings, const std::string& strRequestName,
                           const std::string& strBody, const std::function<bool()>& fnAbandon) {
  CServerAnswer answer;
  answer.strAddress = settings.Address();
  answer.nTimeoutSeconds = settings.nTimeoutSeconds;
  if (!ServerAddressUsable(answer.strAddress)) {
    answer.strError = "the settings name no usable server address";
    return answer;
  }
  // Must be caught before SetOptions: libcurl takes a time-out of 0 as no limit at all.
  if (settings.nTimeoutSeconds == 0) {
    answer.exchange = ServerExchange::TimedOut;  // as the module: a time-out of 0 ends every request
    return answer;
  }
  try {
    Exchange(settings, "http://" + answer.strAddress + "/" + strRequestName, strBody, fnAbandon, answer);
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
  // Left out rather than sent empty when the request concerns the whole group.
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
  // Copied after groupName, so a member of that name in extra replaces strGroup. extra must be an
  // object or null; null adds nothing.
  for (const std::string& strKey : extra.getMemberNames()) root[strKey] = extra[strKey];
  return CompactText(root);
}

std::string WaveformRequestBody(const std::string& strGroup, const std::string& strFile,
                                const std::list<std::string>& channels, int nChannelType) {
  Json::Value root = RequestRoot(strGroup, strFile);
  root["channeltype"] = nChannelType;
  Json::Value& list = root["channelList"];
  // Set to an array explicitly, so that an empty channel list is sent as [] and not as null.
  list = Json::Value(Json::arrayValue);
  for (const std::string& strName : channels) list.append(strName);
  return CompactText(root);
}

bool ParseAnswerObject(const std::string& strBody, Json::Value& root) {
  Json::CharReaderBuilder builder;
  // Strict mode rejects comments, duplicate keys and text after the document. It also sets a
  // stackLimit of its own, so the lower one must be set after it.
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder.settings_["stackLimit"] = 64;
  const std::unique_ptr<Json::CharReader> pReader(builder.newCharReader());
  std::string strErrors;
  try {
    // The parser throws when the nesting exceeds the limit, hence the catch. Strict mode accepts
    // an array as root too, so root may hold one when this returns false.
    return pReader->parse(strBody.data(), strBody.data() + strBody.size(), &root, &strErrors) && root.isObject();
  } catch (const std::exception&) {
    return false;
  }
}
