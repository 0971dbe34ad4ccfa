// Telling the causes apart: the connection's outcome first, then the server's result and message.
#include "viewer/live/details/query_cause.h"

#include <json/json.h>

#include <algorithm>

namespace {

CQueryCause Cause(const char* pszCause, const std::string& strText) { return {pszCause, strText}; }

std::string MessageOf(const Json::Value& root) {
  // A missing or non-text message counts as empty, so callers need no check of their own.
  const Json::Value& message = root["message"];
  return message.isString() ? message.asString() : std::string();
}

}  // namespace

CQueryCause TimeoutCause(const std::string& strAddress, int nTimeoutSeconds) {
  return Cause("timeout", "the server at " + strAddress + " did not answer within the time-out of " +
                              std::to_string(nTimeoutSeconds) + " s");
}

// The last second counts as the time-out: with 10 s a query of 9.0 s is taken to have run into it.
// The floor of 0.5 s matters for 1 s, where the subtraction would leave 0 and each query would
// count.
bool RanIntoTimeout(double dSeconds, int nTimeoutSeconds) { return dSeconds >= std::max(0.5, nTimeoutSeconds - 1.0); }

// The result 404 alone is not enough; the message must also begin with "no recorder group". The
// search from position 0 backwards tests just that prefix. Another 404 ends as "other" in
// CauseOfAnswer.
bool IsUnknownGroupAnswer(const CServerAnswer& answer) {
  Json::Value root;
  return answer.exchange == ServerExchange::Replied && ParseAnswerObject(answer.strBody, root) &&
         root["result"].isInt() && root["result"].asInt() == 404 && MessageOf(root).rfind("no recorder group", 0) == 0;
}

// Works from the exchange and the body's own "result"; the HTTP status is not looked at.
CQueryCause CauseOfAnswer(const CServerAnswer& answer, const std::string& strGroup, bool bFileList) {
  switch (answer.exchange) {
    case ServerExchange::CannotConnect:
      return Cause("server-down", "the server at " + answer.strAddress + " is down or refused the connection");
    case ServerExchange::TimedOut:
      return TimeoutCause(answer.strAddress, answer.nTimeoutSeconds);
    case ServerExchange::TooLarge:
      return Cause("unreadable", "the server's reply is over 256 MiB");
    case ServerExchange::Replied:
      break;
  }
  Json::Value root;
  if (!ParseAnswerObject(answer.strBody, root) || !root["result"].isInt()) {
    return Cause("unreadable", "the server's reply is not a document the plug-in can read");
  }
  // Comes before the general cases, which would report this 404 as "other".
  if (IsUnknownGroupAnswer(answer)) {
    return Cause("group-unknown", "the server has no recorder group " + strGroup);
  }
  const int nResult = root["result"].asInt();
  // The server did its part here. Unless a file list was asked for and came back empty, the
  // trouble lies in how the plug-in read the reply.
  if (nResult == 200) {
    const Json::Value& files = root["fileName_list"];
    if (bFileList && files.isArray() && files.empty()) {
      return Cause("no-recordings", "the server has no recordings in group " + strGroup);
    }
    return Cause("unreadable", "the server answers, but the plug-in could not use its reply");
  }
  const std::string strMessage = MessageOf(root);
  // A result 500 with the message "busy" gives "the server answered 500: busy"; without a message
  // the text ends at the number.
  return Cause("other",
               "the server answered " + std::to_string(nResult) + (strMessage.empty() ? "" : ": " + strMessage));
}

CQueryCause DiagnoseQuery(const CServerSettings& settings, const std::string& strRequestName,
                          const std::string& strBody, const std::string& strGroup, bool bFileList, double dSeconds,
                          const CServerAnswer* pEarlier) {
  const std::string strAddress = settings.Address();
  // Tested first, since asking a slow server again could cost another full time-out. A setting of
  // 0 or less skips the test.
  if (settings.nTimeoutSeconds > 0 && RanIntoTimeout(dSeconds, settings.nTimeoutSeconds)) {
    return TimeoutCause(strAddress, settings.nTimeoutSeconds);
  }
  // An earlier answer is reused only if it already explains the failure: no reply came, or the
  // group is unknown. After any other reply the request is sent once more and that fresh answer is
  // judged.
  if (pEarlier != nullptr && (pEarlier->exchange != ServerExchange::Replied || IsUnknownGroupAnswer(*pEarlier))) {
    return CauseOfAnswer(*pEarlier, strGroup, bFileList);
  }
  return CauseOfAnswer(PostToServer(settings, strRequestName, strBody), strGroup, bFileList);
}
