// Each relay asks the server once and passes on only the members the page uses, checked one by
// one: a server without an index, or an odd answer, gives "unsupported" or the failure's cause.
#include "viewer/live/details/index_relay.h"

#include <json/json.h>

#include <algorithm>
#include <climits>
#include <set>

#include "viewer/live/details/query_cause.h"

namespace {

constexpr int kMaxRetryAfter = 300;  // seconds; a larger wish is held to this

Json::Value Failure(const std::string& strCause, const std::string& strMessage) {
  Json::Value root(Json::objectValue);
  root["delivered"] = false;
  root["cause"] = strCause;
  root["message"] = strMessage;
  return root;
}

Json::Value Unsupported(const std::string& strAddress) {
  return Failure("unsupported", "the server at " + strAddress + " keeps no index of its recordings");
}

// The server keeps an index but cannot answer from it now; its own words say why.
Json::Value Unavailable(const CServerAnswer& answer) {
  Json::Value root;
  const bool bWords = ParseAnswerObject(answer.strBody, root) && root["message"].isString();
  return Failure("index-unavailable", "the server at " + answer.strAddress + " cannot answer from its index now" +
                                          (bWords ? ": " + root["message"].asString() : std::string()));
}

// The server's answer as an object with result 200, or the failure to pass on.
bool ReadIndexAnswer(const CServerAnswer& answer, const std::string& strGroup, Json::Value& root,
                     Json::Value& failure) {
  if (answer.exchange == ServerExchange::Replied && answer.nHttpStatus == 404) {
    failure = Unsupported(answer.strAddress);
    return false;
  }
  if (answer.exchange == ServerExchange::Replied && answer.nHttpStatus == 503) {
    failure = Unavailable(answer);
    return false;
  }
  if (answer.exchange != ServerExchange::Replied || answer.nHttpStatus != 200 ||
      !ParseAnswerObject(answer.strBody, root)) {
    const CQueryCause cause = CauseOfAnswer(answer, strGroup, false);
    failure = Failure(cause.strCause, cause.strText);
    return false;
  }
  return true;
}

bool IsTextArray(const Json::Value& value) {
  if (!value.isArray()) return false;
  for (const Json::Value& item : value) {
    if (!item.isString()) return false;
  }
  return true;
}

// The rows' names and start times; false when a row lacks its name.
bool ReadRows(const Json::Value& rows, Json::Value& out) {
  if (!rows.isArray()) return false;
  out = Json::Value(Json::arrayValue);
  for (const Json::Value& row : rows) {
    if (!row.isObject() || !row["fileName"].isString()) return false;
    Json::Value entry(Json::objectValue);
    entry["fileName"] = row["fileName"];
    entry["startTime"] = row["startTime"].isString() ? row["startTime"] : Json::Value("");
    out.append(entry);
  }
  return true;
}

Json::Value TextOr(const Json::Value& value) { return value.isString() ? value : Json::Value(""); }

// A found recording with the members the page shows; false when it lacks its group or name.
bool ReadFoundRow(const Json::Value& row, Json::Value& out) {
  if (!row.isObject() || !row["group"].isString() || !row["fileName"].isString()) return false;
  out = Json::Value(Json::objectValue);
  for (const char* pszKey : {"group", "fileName", "startTime", "triggerTime", "station", "device"}) {
    out[pszKey] = TextOr(row[pszKey]);
  }
  return true;
}

// The findRecordings body: only the members that bound the search.
std::string SearchBody(const CSearchRequest& search, bool bGroups) {
  Json::Value body(Json::objectValue);
  if (!search.strText.empty()) body["text"] = search.strText;
  if (!search.strFrom.empty()) body["from"] = search.strFrom;
  if (!search.strTo.empty()) body["to"] = search.strTo;
  if (!search.strAfter.empty()) body["after"] = search.strAfter;
  body["limit"] = search.nLimit;
  if (bGroups) {
    Json::Value& groups = body["groups"] = Json::Value(Json::arrayValue);
    for (const std::string& strGroup : search.groups) groups.append(strGroup);
  }
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, body);
}

}  // namespace

Json::Value RelayRecordingTimes(const CServerSettings& settings, const std::string& strGroup) {
  Json::Value extra(Json::objectValue);
  extra["withTimes"] = true;
  const CServerAnswer answer = PostToServer(settings, "getFileName_list", GroupRequestBody(strGroup, extra));
  Json::Value root, failure;
  if (!ReadIndexAnswer(answer, strGroup, root, failure)) return failure;
  const Json::Value& names = root["fileName_list"];
  const Json::Value& times = root["startTime_list"];
  if (!IsTextArray(names) || !IsTextArray(times) || names.size() != times.size()) {
    return Unsupported(answer.strAddress);
  }
  Json::Value reply(Json::objectValue);
  reply["delivered"] = true;
  reply["files"] = names;
  reply["times"] = times;
  return reply;
}

Json::Value RelayRecordingWait(const CServerSettings& settings, const std::string& strGroup, const Json::Value& since,
                               const std::function<bool()>& fnAbandon) {
  Json::Value extra(Json::objectValue);
  if (!since.isNull()) extra["since"] = since;
  extra["timeout"] = since.isNull() ? 0 : kLongestRecordingWait;
  CServerSettings waiting = settings;
  // The wait comes on top of the settings' time-out for the answer itself.
  if (waiting.nTimeoutSeconds > 0) waiting.nTimeoutSeconds = std::min(INT_MAX - 30, waiting.nTimeoutSeconds) + 30;
  const CServerAnswer answer = PostToServer(waiting, "waitRecordings", GroupRequestBody(strGroup, extra), fnAbandon);
  Json::Value root, failure;
  if (!ReadIndexAnswer(answer, strGroup, root, failure)) return failure;
  Json::Value rows;
  if (!root["since"].isUInt64() || !ReadRows(root["recordings"], rows) ||
      !(root["removed"].isNull() || IsTextArray(root["removed"]))) {
    return Unsupported(answer.strAddress);
  }
  Json::Value reply(Json::objectValue);
  reply["delivered"] = true;
  reply["since"] = root["since"];
  reply["recordings"] = rows;
  reply["removed"] = root["removed"].isNull() ? Json::Value(Json::arrayValue) : root["removed"];
  reply["more"] = root["more"].isBool() && root["more"].asBool();
  reply["reset"] = root["reset"].isBool() && root["reset"].asBool();
  const Json::Value& retry = root["retryAfter"];
  reply["retryAfter"] = retry.isUInt() ? std::min(retry.asUInt(), static_cast<unsigned>(kMaxRetryAfter)) : 0u;
  return reply;
}

Json::Value RelayRecordingSearch(const CServerSettings& settings, const CSearchRequest& search) {
  // Past the most groups the server takes, it searches all of them and the rows are sorted out here.
  const bool bGroups = !search.groups.empty() && search.groups.size() <= kMaxSearchGroups;
  const CServerAnswer answer = PostToServer(settings, "findRecordings", SearchBody(search, bGroups));
  Json::Value root, failure;
  if (!ReadIndexAnswer(answer, "", root, failure)) return failure;
  const Json::Value& found = root["recordings"];
  const Json::Value& next = root["next"];
  if (!found.isArray() || !(next.isNull() || (next.isString() && !next.asString().empty()))) {
    return Unsupported(answer.strAddress);
  }
  const std::set<std::string> wanted(search.groups.begin(), search.groups.end());
  Json::Value rows(Json::arrayValue);
  for (const Json::Value& row : found) {
    Json::Value entry;
    if (!ReadFoundRow(row, entry)) return Unsupported(answer.strAddress);
    if (wanted.empty() || wanted.count(entry["group"].asString())) rows.append(entry);
  }
  Json::Value reply(Json::objectValue);
  reply["delivered"] = true;
  reply["recordings"] = rows;
  reply["next"] = next;
  return reply;
}
