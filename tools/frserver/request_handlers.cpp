// Answers to the three requests of the fault-record server.
#include "tools/frserver/request_handlers.h"

#include <cmath>
#include <new>
#include <system_error>

#include "tools/comtrade/comtrade_reader.h"
#include "tools/comtrade/comtrade_time.h"
#include "tools/comtrade/comtrade_timing.h"
#include "tools/comtrade/text_codec.h"
#include "tools/frserver/channel_lookup.h"
#include "tools/frserver/json_text.h"
#include "tools/frserver/record_info.h"
#include "tools/frserver/request_fields.h"

namespace fs = std::filesystem;

namespace {

// Turns a request name and a JSON body into a JSON reply. Answer parses the body and Dispatch
// picks the handler, which finds the group folder, then the recording in it, and loads that
// through the cache shared by the handlers. The helpers that locate and load fill in a failure
// reply, which the handler returns as it stands. A success body is built by appending text in
// order, so each piece must bring its own commas and brackets. These codes appear both in the
// reply's result field and in its body.
constexpr int kOk = 200, kBadRequest = 400, kNotFound = 404, kUnreadable = 500;

std::string OkHead() { return "{\"result\":" + std::to_string(kOk); }

// Size and modification time of a file, so a changed file is loaded anew.
std::string FileVersion(const fs::path& path) {
  // With ec passed, neither call throws: a file that cannot be examined gives their error values,
  // and a version text is still formed.
  std::error_code ec;
  const uintmax_t nSize = fs::file_size(path, ec);
  const auto time = fs::last_write_time(path, ec);
  return std::to_string(nSize) + "@" + std::to_string(time.time_since_epoch().count());
}

// Smallest and largest present value; both 0 when every value is missing.
void ValueRange(const std::vector<double>& values, double& dMin, double& dMax) {
  // The reversed infinities make the first present value both minimum and maximum: {NaN, 3, -2}
  // ends as -2 and 3. If they are still reversed after the loop, no value was present, and the
  // zeros keep infinities out of the JSON.
  dMin = INFINITY;
  dMax = -INFINITY;
  for (double dValue : values) {
    if (std::isnan(dValue)) continue;
    if (dValue < dMin) dMin = dValue;
    if (dValue > dMax) dMax = dValue;
  }
  if (dMin > dMax) dMin = dMax = 0.0;
}

void AppendAnalogList(std::string& strBody, const CComtradeRecording& recording) {
  // The leading comma is right only because OkHead has already written a member and left the
  // object open.
  strBody += ",\"aiList\":[";
  const auto& analogs = recording.m_config.m_analogs;
  for (size_t i = 0; i < analogs.size(); ++i) {
    double dMin = 0.0, dMax = 0.0;
    // m_analogValues runs parallel to the configured channels, so one index serves both.
    ValueRange(recording.m_analogValues[i], dMin, dMax);
    strBody += i ? ",{\"name\":" : "{\"name\":";
    AppendJsonString(strBody, analogs[i].m_strName);
    strBody += ",\"min\":";
    AppendJsonNumber(strBody, dMin, recording.m_bFloatValues);
    strBody += ",\"max\":";
    AppendJsonNumber(strBody, dMax, recording.m_bFloatValues);
    strBody += '}';
  }
  strBody += ']';
}

void AppendDigitalList(std::string& strBody, const CComtradeRecording& recording) {
  strBody += ",\"diList\":[";
  const auto& digitals = recording.m_config.m_digitals;
  for (size_t i = 0; i < digitals.size(); ++i) {
    if (i) strBody += ',';
    AppendJsonString(strBody, digitals[i].m_strName);
  }
  strBody += ']';
}

void AppendAnalogRow(std::string& strBody, const std::vector<double>& values, bool bFloat) {
  strBody += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) strBody += ',';
    AppendJsonValueText(strBody, values[i], bFloat);
  }
  strBody += ']';
}

void AppendDigitalRow(std::string& strBody, const std::vector<uint8_t>& values) {
  strBody += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) strBody += ',';
    // The missing state is tested before on and off are told apart, so it becomes an empty text.
    // States 1, 0 and missing give ["1","0",""].
    strBody += values[i] == kMissingState ? "\"\"" : values[i] ? "\"1\"" : "\"0\"";
  }
  strBody += ']';
}

// Room for the data rows: about a dozen bytes per value.
size_t DataRowsSize(const CComtradeRecording& recording, size_t nChannels) {
  // Two channels of 1000 samples reserve 64 + 2 * 12004 = 24072 bytes. It is an estimate, not a
  // limit: longer text just makes the string grow.
  return 64 + nChannels * (recording.m_nSamples * 12 + 4);
}

}  // namespace

CReply FailureReply(int nResult, const std::string& strMessage) {
  CReply reply;
  reply.m_nResult = nResult;
  reply.m_strBody = "{\"result\":" + std::to_string(nResult) + ",\"message\":";
  // The message can quote names sent by the client, so it goes through AppendJsonString instead of
  // being joined in directly.
  AppendJsonString(reply.m_strBody, strMessage);
  reply.m_strBody += "}\n";
  return reply;
}

CRequestHandlers::CRequestHandlers(const fs::path& dataDir, const CServerSettings& settings)
    : m_folder(dataDir), m_settings(settings), m_cache(settings.m_nCacheEntries) {}

// Exceptions derived from std::exception, from the parser or a handler, end here as a reply with
// code 500. The bad_alloc clause must come first, because std::exception is its base and would
// take it.
CReply CRequestHandlers::Answer(const std::string& strRequestName, const std::string& strBody) {
  try {
    Json::Value request;
    std::string strError;
    if (!ParseRequestBody(strBody, request, strError)) return FailureReply(kBadRequest, strError);
    return Dispatch(strRequestName, request);
  } catch (const std::bad_alloc&) {
    return FailureReply(kUnreadable, "not enough memory for the reply");
  } catch (const std::exception& e) {
    return FailureReply(kUnreadable, e.what());
  }
}

CReply CRequestHandlers::Dispatch(const std::string& strRequestName, const Json::Value& request) {
  std::string strType, strError;
  // strType is not used afterwards; the read serves as a check. A "type" that ReadTextMember
  // refuses gives 400, even when the request name is unknown too.
  if (!ReadTextMember(request, "type", false, strType, strError)) return FailureReply(kBadRequest, strError);
  if (strRequestName == "getFileName_list") return FileNameList(request);
  if (strRequestName == "getChannelInfo") return ChannelInfo(request);
  if (strRequestName == "getFileInfo") return FileInfo(request);
  if (strRequestName == "getRecordInfo") return RecordInfo(request);
  return FailureReply(kNotFound, "unknown request \"" + strRequestName + "\"");
}

// The group folder a request names, or the failure reply to give.
static bool LocateGroup(const CDataFolder& folder, const Json::Value& request, fs::path& groupPath,
                        CReply& failure) {
  std::string strGroup, strError;
  if (!ReadTextMember(request, "groupName", true, strGroup, strError)) {
    failure = FailureReply(kBadRequest, strError);
    return false;
  }
  // The name is checked before FindGroup sees it, so a group text that is not a plain name gives
  // 400 and never takes part in a folder lookup.
  if (!IsSafeName(strGroup)) {
    failure = FailureReply(kBadRequest, "\"groupName\" is not a plain folder name");
    return false;
  }
  if (!folder.FindGroup(strGroup, groupPath)) {
    failure = FailureReply(kNotFound, "no recorder group \"" + strGroup + "\"");
    return false;
  }
  return true;
}

bool CRequestHandlers::LocateRecording(const Json::Value& request, fs::path& filePath, CReply& failure) const {
  std::string strFile, strError;
  // "fileName" is read before the group is located, so a request lacking both names is told about
  // "fileName". Whether the name is plain is checked only once the group is found.
  if (!ReadTextMember(request, "fileName", true, strFile, strError)) {
    failure = FailureReply(kBadRequest, strError);
    return false;
  }
  fs::path groupPath;
  if (!LocateGroup(m_folder, request, groupPath, failure)) return false;
  if (!IsSafeName(strFile)) {
    failure = FailureReply(kBadRequest, "\"fileName\" is not a plain file name");
    return false;
  }
  if (!m_folder.FindRecording(groupPath, strFile, filePath)) {
    failure = FailureReply(kNotFound, "no recording \"" + strFile + "\" in this group");
    return false;
  }
  return true;
}

std::shared_ptr<const CComtradeRecording> CRequestHandlers::Load(const fs::path& filePath, CReply& failure) {
  fs::path datPath;
  // The version is taken before the file is loaded. If the file changes in between, the new
  // content is stored under the old version, and the next request sees a different version and
  // loads it again.
  std::string strVersion = FileVersion(filePath);
  if (!IsSingleFileName(filePath.filename().string())) {
    datPath = FindDataFile(filePath);
    // A data file that IsInside rejects is answered just like one that is missing.
    if (datPath.empty() || !m_folder.IsInside(datPath)) {
      failure = FailureReply(kUnreadable, "the recording is unreadable: " + MissingDataFileText(filePath.filename().string()));
      return nullptr;
    }
    // The data file's version is joined on, so a change to either file of the pair counts as a new
    // version.
    strVersion += "," + FileVersion(datPath);
  }
  const std::string& strEncoding = m_settings.m_strFileEncoding;
  auto load = [&](CComtradeRecording& recording, std::string& strError) {
    // An empty datPath marks the single-file form here, since a pair without a data file has
    // already returned above.
    if (datPath.empty()) return LoadCff(filePath, strEncoding, recording, strError);
    return LoadCfgDat(filePath, datPath, strEncoding, recording, strError);
  };
  std::string strError;
  std::error_code ec;
  // The canonical path lets different paths to one file, such as symbolic links, share a cache
  // entry. If it cannot be resolved, the path as given is the key.
  const fs::path canonical = fs::canonical(filePath, ec);
  const std::string strKey = ec ? filePath.string() : canonical.string();
  auto recording = m_cache.Get(strKey, strVersion, load, strError);
  if (!recording) failure = FailureReply(kUnreadable, "the recording is unreadable: " + strError);
  // The shared pointer keeps the recording alive while the caller builds its answer, even if the
  // cache drops the entry meanwhile.
  return recording;
}

CReply CRequestHandlers::FileNameList(const Json::Value& request) {
  CReply reply;
  fs::path groupPath;
  // reply doubles as the place for the failure, so on false it already holds the complete answer.
  if (!LocateGroup(m_folder, request, groupPath, reply)) return reply;
  reply.m_strBody = OkHead() + ",\"fileName_list\":[";
  const std::vector<std::string> names = m_folder.ListRecordings(groupPath);
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) reply.m_strBody += ',';
    AppendJsonString(reply.m_strBody, names[i]);
  }
  reply.m_strBody += "]}\n";
  return reply;
}

CReply CRequestHandlers::ChannelInfo(const Json::Value& request) {
  CReply reply;
  fs::path filePath;
  if (!LocateRecording(request, filePath, reply)) return reply;
  const auto recording = Load(filePath, reply);
  if (!recording) return reply;
  reply.m_strBody = OkHead();
  AppendAnalogList(reply.m_strBody, *recording);
  AppendDigitalList(reply.m_strBody, *recording);
  reply.m_strBody += ",\"startTime\":";
  AppendJsonString(reply.m_strBody, FormatIsoTime(recording->m_config.m_startTime));
  reply.m_strBody += ",\"samp_count\":" + std::to_string(recording->m_nSamples) + "}\n";
  return reply;
}

CReply CRequestHandlers::FileInfo(const Json::Value& request) {
  CReply reply;
  int nChannelType = 0;
  std::vector<std::string> names;
  std::string strError;
  // The request's own fields are checked before any file is touched, so a malformed request costs
  // no load.
  if (!ReadIntMember(request, "channeltype", nChannelType, strError) ||
      !ReadTextListMember(request, "channelList", names, strError)) {
    return FailureReply(kBadRequest, strError);
  }
  if (nChannelType != 0 && nChannelType != 1) {
    return FailureReply(kBadRequest, "\"channeltype\" must be 0 (analogue) or 1 (digital)");
  }
  fs::path filePath;
  if (!LocateRecording(request, filePath, reply)) return reply;
  const auto recording = Load(filePath, reply);
  if (!recording) return reply;
  // Only this answer needs the sample times: the channel list stays available without them.
  if (!recording->m_strTimingFault.empty()) {
    return FailureReply(kUnreadable, "the recording's sample times are unreadable: " + recording->m_strTimingFault);
  }
  const ChannelKind kind = nChannelType == 0 ? ChannelKind::Analog : ChannelKind::Digital;
  std::vector<size_t> indices;
  std::string strUnknown;
  // The wanted names are in the client's encoding, and indices come back in the order of the
  // names. An empty channelList succeeds with no indices and ends as an empty comDataList.
  if (!FindChannels(*recording, kind, names, m_settings.m_strRequestEncoding, indices, strUnknown)) {
    std::string strShown;
    // The name goes back to UTF-8 for the message, the reverse of the conversion used for the
    // search.
    CTextCodec(m_settings.m_strRequestEncoding, "UTF-8").Convert(strUnknown, strShown);
    return FailureReply(kNotFound, "no " + std::string(kind == ChannelKind::Analog ? "analogue" : "digital") +
                                       " channel \"" + strShown + "\" in this recording");
  }
  std::string& strBody = reply.m_strBody;
  strBody.reserve(DataRowsSize(*recording, indices.size()));
  // Appending keeps the buffer reserved above; assigning the temporary string could replace that
  // buffer with its small one.
  strBody += OkHead();
  strBody += ",\"interval\":" + std::to_string(FirstIntervalMicroseconds(*recording));
  strBody += ",\"channeltype\":" + std::to_string(nChannelType) + ",\"comDataList\":[";
  // Rows follow the request's order, not the recording's, and a channel named twice gets two rows.
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i) strBody += ',';
    if (kind == ChannelKind::Analog) AppendAnalogRow(strBody, recording->m_analogValues[indices[i]], recording->m_bFloatValues);
    else AppendDigitalRow(strBody, recording->m_digitalValues[indices[i]]);
  }
  strBody += "]}\n";
  return reply;
}

// Fails exactly as the channel list does, so a viewer sees the same answer for the same recording.
CReply CRequestHandlers::RecordInfo(const Json::Value& request) {
  CReply reply;
  fs::path filePath;
  if (!LocateRecording(request, filePath, reply)) return reply;
  const auto recording = Load(filePath, reply);
  if (!recording) return reply;
  // m_strTimingFault is not tested here, unlike in FileInfo, so a recording whose sample times are
  // unreadable still gets this answer.
  reply.m_strBody = RecordInfoBody(*recording);
  return reply;
}
