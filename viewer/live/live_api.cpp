// Each query endpoint checks its request, runs the query on the worker with an inbox of its own
// and answers from what the update callback left there.
#include "viewer/live/live_api.h"

#include <json/json.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "viewer/live/live_capture.h"
#include "viewer/live/details/index_relay.h"
#include "viewer/live/details/query_cause.h"
#include "viewer/live/details/record_details.h"
#include "viewer/live/details/server_client.h"
#include "viewer/live/waveform_frw1.h"

namespace {

// The server's settings, read from the file on first use only: at most once per request.
class CSettingsOnce {
 public:
  const CServerSettings& Get() {
    if (!m_settings) m_settings = ReadServerSettings();
    return *m_settings;
  }

 private:
  std::optional<CServerSettings> m_settings;
};

}  // namespace

// One query endpoint's request: what it asks of the plug-in, and how its answer is read.
struct CLiveQuery {
  CLiveQuery(const char* pszWhatIn, const char* pszQueryIn, const char* pszServerRequestIn)
      : pszWhat(pszWhatIn), pszQuery(pszQueryIn), pszServerRequest(pszServerRequestIn) {}

  const char* pszWhat;           // what the query delivers, in words ("file list")
  const char* pszQuery;          // the plug-in's query, in words ("file-list query")
  const char* pszServerRequest;  // the server's request behind it, asked again to tell a failure's cause
  std::string strGroup;
  std::string strSubject;  // what a failure names: the group or the file
  bool bFileList = false;
  CSettingsOnce settings;
  std::function<void()> fnAsk;  // the plug-in's query; empty when the plug-in gave none
  std::function<void()> fnBeforeRun;
  std::function<const CServerAnswer*()> fnAfterRun;  // an earlier answer of the server, if any
  std::function<bool(const CallbackInbox&)> fnDelivered;
  std::function<std::string()> fnServerBody;  // the server request's body, written on failure only
  std::function<LiveReply(CallbackInbox&)> fnReply;
};

namespace {

const char kSeeLog[] = " (the plug-in's log has the details)";

std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["precision"] = 15;  // the numbers come from floats: this gives their shortest form
  return Json::writeString(builder, value);
}

LiveReply JsonReply(const Json::Value& value) {
  LiveReply reply;
  reply.strBody = JsonText(value);
  return reply;
}

LiveReply NotDelivered(const std::string& strMessage, const std::string& strCause = "other") {
  Json::Value root(Json::objectValue);
  root["delivered"] = false;
  root["message"] = strMessage;
  root["cause"] = strCause;
  return JsonReply(root);
}

// A query that delivered nothing, with its cause in words.
LiveReply NotDelivered(const std::string& strWhat, const CQueryCause& cause) {
  return NotDelivered(strWhat + cause.strText + kSeeLog, cause.strCause);
}

std::string WindowText(HWND hWnd) {
  char szText[32];
  std::snprintf(szText, sizeof szText, "%#lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hWnd)));
  return szText;
}

// A float as the shortest decimal that reads back as it, so 0.1f reaches the page as 0.1.
Json::Value FloatValue(float fValue) {
  if (!std::isfinite(fValue)) return Json::Value();
  char szText[32];
  auto result = std::to_chars(szText, szText + sizeof szText, fValue);
  double dValue = 0.0;
  std::from_chars(szText, result.ptr, dValue);
  return dValue;
}

// The texts of a list or vector as a JSON array.
template <typename Texts>
Json::Value TextArray(const Texts& texts) {
  Json::Value array(Json::arrayValue);
  for (const std::string& strText : texts) array.append(strText);
  return array;
}

LiveReply UnknownGroup(const std::string& strGroup) {
  return LiveFailure(404, "the dialog has no recorder group \"" + strGroup + "\"");
}

// A text field of the request: present, a string, without a zero byte (which would cut it short
// on its way to the plug-in) and not empty.
bool ReadText(const Json::Value& root, const char* pszKey, std::string& strOut, std::string& strError) {
  const Json::Value& value = root[pszKey];
  if (!value.isString()) {
    strError = std::string("\"") + pszKey + "\" must be a text";
    return false;
  }
  strOut = value.asString();
  if (strOut.empty() || strOut.find('\0') != std::string::npos) {
    strError = std::string("\"") + pszKey + "\" must be a non-empty text without zero bytes";
    return false;
  }
  return true;
}

// The request body as a JSON object; false with strError set when it is none.
bool ReadRequest(const std::string& strBody, Json::Value& root, std::string& strError) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  std::unique_ptr<Json::CharReader> pReader(builder.newCharReader());
  std::string strErrors;
  bool bParsed = false;
  try {
    bParsed = pReader->parse(strBody.data(), strBody.data() + strBody.size(), &root, &strErrors);
  } catch (const std::exception&) {
    bParsed = false;  // nesting past the reader's limit
  }
  if (!bParsed || !root.isObject()) {
    strError = "the request is not a JSON object";
    return false;
  }
  return true;
}

// The request body of a file's channels or waveform, with its "group" and "file" texts; false with
// strError set when one of them is missing.
bool ReadFileRequest(const std::string& strBody, Json::Value& request, std::string& strGroup, std::string& strFile,
                     std::string& strError) {
  return ReadRequest(strBody, request, strError) && ReadText(request, "group", strGroup, strError) &&
         ReadText(request, "file", strFile, strError);
}

// Runs the query on the worker with the inbox as the target of its callbacks; false when the
// worker stopped first. pSeconds gets how long the query itself ran.
bool RunCaptured(CLiveWorker& worker, CallbackInbox& inbox, const std::function<void()>& fnQuery,
                 double* pSeconds = nullptr) {
  return worker.Run([&] {
    CLiveCapture capture(inbox);
    const auto start = std::chrono::steady_clock::now();
    fnQuery();
    if (pSeconds) *pSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
}

// The details request, under way while the plug-in's channel query runs on the worker.
std::future<CServerAnswer> AskForDetails(const CServerSettings& settings, const std::string& strBody) {
  auto fnAsk = [settings, strBody] { return PostToServer(settings, "getRecordInfo", strBody); };
  try {
    return std::async(std::launch::async, fnAsk);
  } catch (const std::exception&) {
    return std::async(std::launch::deferred, fnAsk);  // no thread to be had: asked after the query
  }
}

// The waveform request's channel names: non-empty texts without zero bytes; false when one is not.
bool ReadChannelNames(const Json::Value& names, std::list<std::string>& channels) {
  for (const Json::Value& name : names) {
    if (!name.isString() || name.asString().empty() || name.asString().find('\0') != std::string::npos) return false;
    channels.push_back(name.asString());
  }
  return true;
}

// The delivered channel answer: analogue names from the list, their range from the record.
Json::Value ChannelReply(const CallbackInbox& inbox) {
  const FR_CHANNEL_INFO& info = inbox.channelInfo;
  const int32_t nRecorded = std::clamp(info.aiCount, 0, static_cast<int32_t>(std::size(info.ai)));
  Json::Value ai(Json::arrayValue);
  int32_t i = 0;
  for (const std::string& strName : inbox.aiNames) {
    Json::Value channel(Json::objectValue);
    channel["name"] = strName;
    channel["min"] = i < nRecorded ? FloatValue(info.ai[i].min) : Json::Value();
    channel["max"] = i < nRecorded ? FloatValue(info.ai[i].max) : Json::Value();
    ai.append(channel);
    ++i;
  }
  Json::Value root(Json::objectValue);
  root["delivered"] = true;
  root["ai"] = ai;
  root["di"] = TextArray(inbox.diNames);
  root["aiCount"] = info.aiCount;
  root["sampleCount"] = info.sampleCount;
  root["startTime"] = std::string(info.startTime, strnlen(info.startTime, sizeof info.startTime));
  return root;
}

}  // namespace

LiveReply LiveFailure(int nStatus, const std::string& strMessage) {
  Json::Value root(Json::objectValue);
  root["message"] = strMessage;
  LiveReply reply = JsonReply(root);
  reply.nStatus = nStatus;
  return reply;
}

bool CLiveApi::KnownGroup(const std::string& strGroup) const {
  const auto& groups = m_dialog.report.groups;
  return std::any_of(groups.begin(), groups.end(), [&](const GroupEntry& group) { return group.strCode == strGroup; });
}

LiveReply CLiveApi::Session() const {
  const BrowseReport& report = m_dialog.report;
  Json::Value root(Json::objectValue);
  root["window"] = WindowText(m_dialog.hParentWnd);
  Json::Value groups(Json::arrayValue);
  for (const GroupEntry& group : report.groups) {
    Json::Value entry(Json::objectValue);
    entry["number"] = group.nNumber;
    entry["code"] = group.strCode;
    entry["desc"] = group.strDesc;
    groups.append(entry);
  }
  root["groups"] = groups;
  root["fileNames"] = TextArray(report.initialFiles);
  root["chartColors"] = TextArray(report.chartColours);
  root["gridLineVisible"] = report.nGridLineVisible;
  root["bkColor"] = report.strBkColor;
  Json::Value units(Json::objectValue);
  for (const auto& unit : m_units) units[unit.first] = unit.second;
  root["units"] = units;
  return JsonReply(root);
}

// The one path of every query endpoint: the group checked, the query run on the worker, then
// either the delivered answer or the cause of the failure, told by the server itself.
LiveReply CLiveApi::Answer(CLiveQuery& query) {
  if (!KnownGroup(query.strGroup)) return UnknownGroup(query.strGroup);
  const std::string strNone = std::string("no ") + query.pszWhat + " arrived";
  if (!query.fnAsk) return NotDelivered(strNone + ": the plug-in gave no " + query.pszQuery);
  if (query.fnBeforeRun) query.fnBeforeRun();
  CallbackInbox inbox;
  double dSeconds = 0.0;
  const bool bRan = RunCaptured(m_worker, inbox, query.fnAsk, &dSeconds);
  const CServerAnswer* pEarlier = query.fnAfterRun ? query.fnAfterRun() : nullptr;
  if (!bRan) return NotDelivered(strNone + ": the viewer is closing");
  if (!query.fnDelivered(inbox)) {
    const CQueryCause cause = DiagnoseQuery(query.settings.Get(), query.pszServerRequest, query.fnServerBody(),
                                            query.strGroup, query.bFileList, dSeconds, pEarlier);
    return NotDelivered(strNone + " for " + query.strSubject + ": ", cause);
  }
  return query.fnReply(inbox);
}

LiveReply CLiveApi::Files(const std::string& strBody) {
  Json::Value request;
  std::string strError;
  CLiveQuery query("file list", "file-list query", "getFileName_list");
  if (!ReadRequest(strBody, request, strError) || !ReadText(request, "group", query.strGroup, strError)) {
    return LiveFailure(400, strError);
  }
  query.strSubject = "group " + query.strGroup;
  query.bFileList = true;
  PFN_GETFRFILEBYGROUPCODE pfnQuery = m_dialog.pGroupTable->pfnGetFRFileByGroupCode;
  CPlugFaultRecord* pPlug = m_dialog.pPlug;
  if (pfnQuery != nullptr) query.fnAsk = [&query, pfnQuery, pPlug] { pfnQuery(query.strGroup.c_str(), pPlug); };
  query.fnDelivered = [](const CallbackInbox& inbox) { return inbox.bFileList && !inbox.fileNames.empty(); };
  query.fnServerBody = [&query] { return ServerRequestBody(query.strGroup, ""); };
  query.fnReply = [](CallbackInbox& inbox) {
    Json::Value root(Json::objectValue);
    root["delivered"] = true;
    root["files"] = TextArray(inbox.fileNames);
    return JsonReply(root);
  };
  return Answer(query);
}

LiveReply CLiveApi::Channels(const std::string& strBody) {
  Json::Value request;
  std::string strError;
  std::string strFile;
  CLiveQuery query("channels", "channel query", "getChannelInfo");
  if (!ReadFileRequest(strBody, request, query.strGroup, strFile, strError)) return LiveFailure(400, strError);
  query.strSubject = strFile;
  PFN_GETCHANNELINOFBYFILENAME pfnQuery = m_dialog.pGroupTable->pfnGetChannelInofByFileName;
  CPlugFaultRecord* pPlug = m_dialog.pPlug;
  if (pfnQuery != nullptr) {
    query.fnAsk = [&query, &strFile, pfnQuery, pPlug] { pfnQuery(strFile.c_str(), query.strGroup.c_str(), pPlug); };
  }
  // The server's details of the recording, asked while the plug-in's query runs.
  const std::string strServerBody = ServerRequestBody(query.strGroup, strFile);
  std::future<CServerAnswer> detailsAsked;
  CServerAnswer details;
  query.fnBeforeRun = [&] { detailsAsked = AskForDetails(query.settings.Get(), strServerBody); };
  query.fnAfterRun = [&] {
    details = detailsAsked.get();
    return &details;
  };
  query.fnDelivered = [](const CallbackInbox& inbox) {
    return inbox.bChannel && !(inbox.aiNames.empty() && inbox.diNames.empty() && inbox.channelInfo.sampleCount == 0);
  };
  query.fnServerBody = [&strServerBody] { return strServerBody; };
  query.fnReply = [&details](CallbackInbox& inbox) {
    Json::Value root = ChannelReply(inbox);
    AddRecordDetails(details, inbox.aiNames, inbox.diNames, root);
    return JsonReply(root);
  };
  return Answer(query);
}

LiveReply CLiveApi::Waveform(const std::string& strBody) {
  Json::Value request;
  std::string strError;
  std::string strFile;
  CLiveQuery query("waveform", "waveform query", "getFileInfo");
  if (!ReadFileRequest(strBody, request, query.strGroup, strFile, strError)) return LiveFailure(400, strError);
  query.strSubject = strFile;
  const Json::Value& names = request["channels"];
  const Json::Value& type = request["type"];
  if (!names.isArray() || names.empty()) return LiveFailure(400, "\"channels\" must be a list of channel names");
  if (!type.isInt() || (type.asInt() != 0 && type.asInt() != 1)) {
    return LiveFailure(400, "\"type\" must be 0 (analogue) or 1 (digital)");
  }
  std::list<std::string> channels;
  if (!ReadChannelNames(names, channels)) {
    return LiveFailure(400, "\"channels\" must hold non-empty texts without zero bytes");
  }
  const int32_t nType = type.asInt();
  PFN_GETFRFILEDETAIL pfnQuery = m_dialog.pGroupTable->pfnGetFRFileDetail;
  CPlugFaultRecord* pPlug = m_dialog.pPlug;
  if (pfnQuery != nullptr) {
    query.fnAsk = [&, pfnQuery, pPlug] {
      pfnQuery(strFile.c_str(), query.strGroup.c_str(), std::move(channels), nType, pPlug);
    };
  }
  query.fnDelivered = [](const CallbackInbox& inbox) { return inbox.bChart && !inbox.chartRows.empty(); };
  // The names went to the plug-in: the server's request is written from the request again.
  query.fnServerBody = [&] {
    std::list<std::string> asked;
    ReadChannelNames(names, asked);
    return WaveformRequestBody(query.strGroup, strFile, asked, nType);
  };
  query.fnReply = [](CallbackInbox& inbox) {
    LiveReply reply;
    reply.strType = "application/octet-stream";
    reply.strBody = EncodeWaveformFrw1(std::move(inbox.chartRows), inbox.nInterval);
    return reply;
  };
  return Answer(query);
}

// The group of a request to the index: present, a text and one of the dialog's; else the failure.
bool CLiveApi::ReadGroupRequest(const std::string& strBody, Json::Value& request, std::string& strGroup,
                                LiveReply& failure) const {
  std::string strError;
  if (!ReadRequest(strBody, request, strError) || !ReadText(request, "group", strGroup, strError)) {
    failure = LiveFailure(400, strError);
    return false;
  }
  if (!KnownGroup(strGroup)) {
    failure = UnknownGroup(strGroup);
    return false;
  }
  return true;
}

LiveReply CLiveApi::RecordingTimes(const std::string& strBody) {
  Json::Value request;
  std::string strGroup;
  LiveReply failure;
  if (!ReadGroupRequest(strBody, request, strGroup, failure)) return failure;
  return JsonReply(RelayRecordingTimes(ReadServerSettings(), strGroup));
}

LiveReply CLiveApi::RecordingWait(const std::string& strBody) {
  Json::Value request;
  std::string strGroup;
  LiveReply failure;
  if (!ReadGroupRequest(strBody, request, strGroup, failure)) return failure;
  const Json::Value& since = request["since"];
  if (!since.isNull() && !since.isUInt64()) return LiveFailure(400, "\"since\" must be a whole number of at least 0");
  // A newer wait (the page opened another group) ends this one: one wait per page at a time.
  const unsigned nMine = ++m_nWaits;
  auto fnAbandon = [this, nMine] { return m_worker.Stopping() || m_nWaits.load() != nMine; };
  return JsonReply(RelayRecordingWait(ReadServerSettings(), strGroup, since, fnAbandon));
}

LiveReply CLiveApi::RecordingSearch(const std::string& strBody) {
  Json::Value request;
  std::string strError;
  CSearchRequest search;
  if (!ReadRequest(strBody, request, strError) || !ReadSearchRequest(request, search, strError)) {
    return LiveFailure(400, strError);
  }
  for (const std::string& strGroup : search.groups) {
    if (!KnownGroup(strGroup)) return UnknownGroup(strGroup);
  }
  // The operator sees the dialog's groups only: the server's other folders stay out of the search.
  if (search.groups.empty()) {
    for (const GroupEntry& group : m_dialog.report.groups) search.groups.push_back(group.strCode);
  }
  if (search.groups.empty()) return LiveFailure(404, "the dialog has no recorder group to search");
  return JsonReply(RelayRecordingSearch(ReadServerSettings(), search));
}
