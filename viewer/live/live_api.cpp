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
#include <vector>

#include "viewer/live/live_capture.h"
#include "viewer/live/details/index_relay.h"
#include "viewer/live/details/query_cause.h"
#include "viewer/live/details/record_details.h"
#include "viewer/live/details/server_client.h"
#include "viewer/live/waveform_frw1.h"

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
std::future<CServerAnswer> AskForDetails(const CFaultServerSettings& settings, const std::string& strBody) {
  auto fnAsk = [settings, strBody] { return PostToServer(settings, "getRecordInfo", strBody); };
  try {
    return std::async(std::launch::async, fnAsk);
  } catch (const std::exception&) {
    return std::async(std::launch::deferred, fnAsk);  // no thread to be had: asked after the query
  }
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

LiveReply CLiveApi::Files(const std::string& strBody) {
  Json::Value request;
  std::string strError;
  std::string strGroup;
  if (!ReadRequest(strBody, request, strError) || !ReadText(request, "group", strGroup, strError)) {
    return LiveFailure(400, strError);
  }
  if (!KnownGroup(strGroup)) return UnknownGroup(strGroup);
  PFN_GETFRFILEBYGROUPCODE pfnQuery = m_dialog.pGroupTable->pfnGetFRFileByGroupCode;
  if (pfnQuery == nullptr) return NotDelivered("no file list arrived: the plug-in gave no file-list query");
  CallbackInbox inbox;
  CPlugFaultRecord* pPlug = m_dialog.pPlug;
  double dSeconds = 0.0;
  if (!RunCaptured(
          m_worker, inbox, [&] { pfnQuery(strGroup.c_str(), pPlug); }, &dSeconds)) {
    return NotDelivered("no file list arrived: the viewer is closing");
  }
  if (!inbox.bFileList || inbox.fileNames.empty()) {
    const CQueryCause cause = DiagnoseQuery(ReadFaultServerSettings(), "getFileName_list",
                                            ServerRequestBody(strGroup, ""), strGroup, true, dSeconds);
    return NotDelivered("no file list arrived for group " + strGroup + ": ", cause);
  }
  Json::Value root(Json::objectValue);
  root["delivered"] = true;
  root["files"] = TextArray(inbox.fileNames);
  return JsonReply(root);
}

LiveReply CLiveApi::Channels(const std::string& strBody) {
  Json::Value request;
  std::string strError;
  std::string strGroup;
  std::string strFile;
  if (!ReadFileRequest(strBody, request, strGroup, strFile, strError)) return LiveFailure(400, strError);
  if (!KnownGroup(strGroup)) return UnknownGroup(strGroup);
  PFN_GETCHANNELINOFBYFILENAME pfnQuery = m_dialog.pGroupTable->pfnGetChannelInofByFileName;
  if (pfnQuery == nullptr) return NotDelivered("no channels arrived: the plug-in gave no channel query");
  CallbackInbox inbox;
  CPlugFaultRecord* pPlug = m_dialog.pPlug;
  const CFaultServerSettings settings = ReadFaultServerSettings();
  const std::string strServerBody = ServerRequestBody(strGroup, strFile);
  std::future<CServerAnswer> detailsAsked = AskForDetails(settings, strServerBody);
  double dSeconds = 0.0;
  const bool bRan = RunCaptured(
      m_worker, inbox, [&] { pfnQuery(strFile.c_str(), strGroup.c_str(), pPlug); }, &dSeconds);
  const CServerAnswer details = detailsAsked.get();
  if (!bRan) return NotDelivered("no channels arrived: the viewer is closing");
  if (!inbox.bChannel || (inbox.aiNames.empty() && inbox.diNames.empty() && inbox.channelInfo.sampleCount == 0)) {
    const CQueryCause cause = DiagnoseQuery(settings, "getChannelInfo", strServerBody, strGroup, false, dSeconds,
                                            &details);
    return NotDelivered("no channels arrived for " + strFile + ": ", cause);
  }
  Json::Value root = ChannelReply(inbox);
  AddRecordDetails(details, inbox.aiNames, inbox.diNames, root);
  return JsonReply(root);
}

LiveReply CLiveApi::Waveform(const std::string& strBody) {
  Json::Value request;
  std::string strError;
  std::string strGroup;
  std::string strFile;
  if (!ReadFileRequest(strBody, request, strGroup, strFile, strError)) return LiveFailure(400, strError);
  const Json::Value& names = request["channels"];
  const Json::Value& type = request["type"];
  if (!names.isArray() || names.empty()) return LiveFailure(400, "\"channels\" must be a list of channel names");
  if (!type.isInt() || (type.asInt() != 0 && type.asInt() != 1)) {
    return LiveFailure(400, "\"type\" must be 0 (analogue) or 1 (digital)");
  }
  std::list<std::string> channels;
  for (const Json::Value& name : names) {
    if (!name.isString() || name.asString().empty() || name.asString().find('\0') != std::string::npos) {
      return LiveFailure(400, "\"channels\" must hold non-empty texts without zero bytes");
    }
    channels.push_back(name.asString());
  }
  if (!KnownGroup(strGroup)) return UnknownGroup(strGroup);
  PFN_GETFRFILEDETAIL pfnQuery = m_dialog.pGroupTable->pfnGetFRFileDetail;
  if (pfnQuery == nullptr) return NotDelivered("no waveform arrived: the plug-in gave no waveform query");
  const int32_t nType = type.asInt();
  CallbackInbox inbox;
  CPlugFaultRecord* pPlug = m_dialog.pPlug;
  const std::string strServerBody = WaveformRequestBody(strGroup, strFile, channels, nType);
  double dSeconds = 0.0;
  if (!RunCaptured(
          m_worker, inbox, [&] { pfnQuery(strFile.c_str(), strGroup.c_str(), std::move(channels), nType, pPlug); },
          &dSeconds)) {
    return NotDelivered("no waveform arrived: the viewer is closing");
  }
  if (!inbox.bChart || inbox.chartRows.empty()) {
    const CQueryCause cause = DiagnoseQuery(ReadFaultServerSettings(), "getFileInfo", strServerBody, strGroup, false,
                                            dSeconds);
    return NotDelivered("no waveform arrived for " + strFile + ": ", cause);
  }
  LiveReply reply;
  reply.strType = "application/octet-stream";
  reply.strBody = EncodeWaveformFrw1(std::move(inbox.chartRows), inbox.nInterval);
  return reply;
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
  return JsonReply(RelayRecordingTimes(ReadFaultServerSettings(), strGroup));
}

LiveReply CLiveApi::RecordingWait(const std::string& strBody) {
  Json::Value request;
  std::string strGroup;
  LiveReply failure;
  if (!ReadGroupRequest(strBody, request, strGroup, failure)) return failure;
  const Json::Value& since = request["since"];
  if (!since.isNull() && !since.isUInt64()) return LiveFailure(400, "\"since\" must be a whole number of at least 0");
  CLiveWorker& worker = m_worker;
  return JsonReply(
      RelayRecordingWait(ReadFaultServerSettings(), strGroup, since, [&worker] { return worker.Stopping(); }));
}
