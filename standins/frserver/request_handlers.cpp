// Answers to the three requests of the fault-record server.
#include "standins/frserver/request_handlers.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <system_error>

#include "standins/comtrade/comtrade_reader.h"
#include "standins/comtrade/comtrade_time.h"
#include "standins/comtrade/comtrade_timing.h"
#include "standins/comtrade/text_codec.h"
#include "standins/frserver/channel_lookup.h"
#include "standins/frserver/index/index_requests.h"
#include "standins/frserver/index/recording_index.h"
#include "standins/frserver/json_text.h"
#include "standins/frserver/record_info.h"
#include "standins/frserver/request_fields.h"

namespace fs = std::filesystem;

namespace {

// Turns a request name and a JSON body into a reply document. Answer parses the body, Dispatch
// picks the handler by name, and the handlers that need a recording find its file below the data
// folder and load it through the cache. The locating and loading helpers fill a failure reply
// beside a false or null return, so a handler just returns that reply. Most replies are built
// whole in m_strBody, while getFileInfo leaves its sample rows to m_writeRest, which runs after
// Answer has returned.
constexpr int kOk = 200, kBadRequest = 400, kNotFound = 404, kUnreadable = 500;

// The object is left open: a caller appends members that begin with a comma, then the closing
// brace.
std::string OkHead() { return "{\"result\":" + std::to_string(kOk); }

// Size and modification time of a file, so a changed file is loaded anew.
std::string FileVersion(const fs::path& path) {
  // The error_code overloads do not throw for a file that cannot be read: file_size then gives the
  // largest uintmax_t and last_write_time the smallest time, so the text is still well formed.
  std::error_code ec;
  const uintmax_t nSize = fs::file_size(path, ec);
  const auto time = fs::last_write_time(path, ec);
  return std::to_string(nSize) + "@" + std::to_string(time.time_since_epoch().count());
}

// One line of the server's log, standard error, written whole so that threads do not mix lines.
void LogLine(const std::string& strLine) {
  const std::string strText = "frserver: " + strLine + "\n";
  std::fwrite(strText.data(), 1, strText.size(), stderr);
}

// Says in the log when a data file holds more rows than its configuration announces: the
// announced ones are served, and whoever keeps the recorder may want to know of the rest.
void LogRowsLeft(const fs::path& dataPath, const CComtradeRecording& recording) {
  if (recording.m_nRowsLeft == 0) return;
  // Names the file by its parent folder and its own name, not by the whole path.
  LogLine((dataPath.parent_path().filename() / dataPath.filename()).string() + " holds " +
          std::to_string(recording.m_nRowsLeft) + " rows past the " + std::to_string(recording.m_nSamples) +
          " its configuration announces: " + std::to_string(recording.m_nSamples) + " served, " +
          std::to_string(recording.m_nRowsLeft) + " left unread");
}

// Smallest and largest present value; both 0 when every value is missing.
void ValueRange(const std::vector<double>& values, double& dMin, double& dMax) {
  // Starting from the infinities lets the first present value replace both bounds: NaN, 3, -2
  // gives -2 and 3. With no value present the minimum stays above the maximum, which the last test
  // turns into 0 and 0.
  dMin = INFINITY;
  dMax = -INFINITY;
  for (double dValue : values) {
    if (std::isnan(dValue)) continue;
    if (dValue < dMin) dMin = dValue;
    if (dValue > dMax) dMax = dValue;
  }
  if (dMin > dMax) dMin = dMax = 0.0;
}

// The range of a channel is found by a pass over its samples on each call, not kept with the
// recording. One index serves both the channel's name and its values, so m_analogs and
// m_analogValues must have the same order and length.
void AppendAnalogList(std::string& strBody, const CComtradeRecording& recording) {
  strBody += ",\"aiList\":[";
  const auto& analogs = recording.m_config.m_analogs;
  for (size_t i = 0; i < analogs.size(); ++i) {
    double dMin = 0.0, dMax = 0.0;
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

// Digital channels are listed as bare names, not as objects like the analogue ones, since they
// have no range to give.
void AppendDigitalList(std::string& strBody, const CComtradeRecording& recording) {
  strBody += ",\"diList\":[";
  const auto& digitals = recording.m_config.m_digitals;
  for (size_t i = 0; i < digitals.size(); ++i) {
    if (i) strBody += ',';
    AppendJsonString(strBody, digitals[i].m_strName);
  }
  strBody += ']';
}

// Pieces of about this size go to the sink: large enough that writing them costs little,
// small enough that a reply of hundreds of megabytes needs no more memory than one of them.
constexpr size_t kPieceBytes = 256 * 1024;

// Collects a reply's text and hands it on in pieces.
class CPieceWriter {
 public:
  // Holds a reference to the sink, so the writer must not outlive it. The 64 spare bytes leave
  // room for the value that takes the text past kPieceBytes, because Pass is asked after the
  // append.
  explicit CPieceWriter(const ReplySink& sink) : m_sink(sink) { m_strPiece.reserve(kPieceBytes + 64); }
  std::string& Text() { return m_strPiece; }
  // Hands the piece on once it is full; false when the sink stopped.
  bool Pass() { return m_strPiece.size() < kPieceBytes || Flush(); }
  // The text is cleared even when the sink refuses it, so a caller must stop on false: going on
  // would leave a gap in the document. An empty piece is not sent and counts as taken.
  bool Flush() {
    const bool bTaken = m_strPiece.empty() || m_sink(m_strPiece);
    m_strPiece.clear();
    return bTaken;
  }

 private:
  const ReplySink& m_sink;
  std::string m_strPiece;
};

// strText stays bound to the writer's text across pieces, since a flush empties that string but
// does not replace it. Asking Pass after each value keeps a long row from growing into one huge
// piece. On false the row is left unclosed and nothing more may be written.
bool WriteAnalogRow(CPieceWriter& writer, const std::vector<double>& values, bool bFloat) {
  std::string& strText = writer.Text();
  strText += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) strText += ',';
    AppendJsonValueText(strText, values[i], bFloat);
    if (!writer.Pass()) return false;
  }
  strText += ']';
  return true;
}

bool WriteDigitalRow(CPieceWriter& writer, const std::vector<uint8_t>& values) {
  std::string& strText = writer.Text();
  strText += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) strText += ',';
    // States go out as texts: 1, 0 and a missing one give "1", "0" and "". The missing mark has to
    // be tested first, or it would be sent as an ordinary state.
    strText += values[i] == kMissingState ? "\"\"" : values[i] ? "\"1\"" : "\"0\"";
    if (!writer.Pass()) return false;
  }
  strText += ']';
  return true;
}

// The rows of the chosen channels and the document's end, as the rest of a getFileInfo reply.
bool WriteDataRows(const CComtradeRecording& recording, ChannelKind kind, const std::vector<size_t>& indices,
                   const ReplySink& sink) {
  // Continues directly after the "comDataList":[ that FileInfo leaves open, so the text added
  // after the loop closes the list and then the object. Rows follow the order of indices, and an
  // index given twice gives its row twice.
  CPieceWriter writer(sink);
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i) writer.Text() += ',';
    const bool bWritten = kind == ChannelKind::Analog
                              ? WriteAnalogRow(writer, recording.m_analogValues[indices[i]], recording.m_bFloatValues)
                              : WriteDigitalRow(writer, recording.m_digitalValues[indices[i]]);
    if (!bWritten) return false;
  }
  writer.Text() += "]}\n";
  // Sends what is left below the piece size; without it the end of the reply would be lost.
  return writer.Flush();
}

}  // namespace

// Acts as a sink that takes each piece, for a caller that wants one string. This needs memory for
// the whole document, which writing in pieces avoids.
std::string WholeBody(const CReply& reply) {
  std::string strBody = reply.m_strBody;
  if (reply.m_writeRest) {
    reply.m_writeRest([&strBody](std::string_view piece) {
      strBody += piece;
      return true;
    });
  }
  return strBody;
}

// The message goes through AppendJsonString because it can carry text from the request, such as a
// group name with quotes in it. The code is written both to the reply and into the document, so
// the two agree.
CReply FailureReply(int nResult, const std::string& strMessage) {
  CReply reply;
  reply.m_nResult = nResult;
  reply.m_strBody = "{\"result\":" + std::to_string(nResult) + ",\"message\":";
  AppendJsonString(reply.m_strBody, strMessage);
  reply.m_strBody += "}\n";
  return reply;
}

// The settings are copied, so later changes to the caller's object have no effect here, and the
// cache's capacity is fixed from now on.
CRequestHandlers::CRequestHandlers(const fs::path& dataDir, const CServerSettings& settings)
    : m_folder(dataDir),
      m_settings(settings),
      m_cache(settings.m_nCacheEntries),
      m_lines(dataDir / "lines.ini", LogLine) {}

CReply CRequestHandlers::Answer(const std::string& strRequestName, const std::string& strBody) {
  // Covers the work up to the return of the reply; m_writeRest is called later, outside this try.
  try {
    Json::Value request;
    std::string strError;
    if (!ParseRequestBody(strBody, request, strError)) return FailureReply(kBadRequest, strError);
    return Dispatch(strRequestName, request);
  } catch (const std::bad_alloc&) {
    // This handler must stand before the one for std::exception, from which std::bad_alloc
    // derives, or it would not be reached.
    return FailureReply(kUnreadable, "not enough memory for the reply");
  } catch (const std::exception& e) {
    return FailureReply(kUnreadable, e.what());
  }
}

CReply CRequestHandlers::Dispatch(const std::string& strRequestName, const Json::Value& request) {
  std::string strType, strError;
  // Checked before the name, so a "type" that is not a text gives 400 even for an unknown request.
  // Its value is not used further on, and an absent one passes.
  if (!ReadTextMember(request, "type", false, strType, strError)) return FailureReply(kBadRequest, strError);
  if (strRequestName == "getFileName_list") return FileNameList(request);
  if (strRequestName == "getChannelInfo") return ChannelInfo(request);
  if (strRequestName == "getFileInfo") return FileInfo(request);
  if (strRequestName == "getRecordInfo") return RecordInfo(request);
  if (strRequestName == "findRecordings") return FindRecordingsReply(m_pIndex, request);
  if (strRequestName == "waitRecordings") return WaitRecordings(request);
  return FailureReply(kNotFound, "unknown request \"" + strRequestName + "\"");
}

// The group folder a request names, or the failure reply to give.
static bool LocateGroup(const CDataFolder& folder, const Json::Value& request, fs::path& groupPath, CReply& failure) {
  std::string strGroup, strError;
  if (!ReadTextMember(request, "groupName", true, strGroup, strError)) {
    failure = FailureReply(kBadRequest, strError);
    return false;
  }
  // The name is checked before it is looked up on disk: an unfit name gives 400, a fit one without
  // a folder gives 404.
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
  if (!ReadTextMember(request, "fileName", true, strFile, strError)) {
    failure = FailureReply(kBadRequest, strError);
    return false;
  }
  fs::path groupPath;
  if (!LocateGroup(m_folder, request, groupPath, failure)) return false;
  // The check has to follow this conversion, because the converted name, not the one sent, is what
  // the folder is searched for. The message for a missing recording shows the name as the client
  // sent it.
  const std::string strOnDisk = NameFromReply(strFile);
  if (!IsSafeName(strOnDisk)) {
    failure = FailureReply(kBadRequest, "\"fileName\" is not a plain file name");
    return false;
  }
  if (!m_folder.FindRecording(groupPath, strOnDisk, filePath)) {
    failure = FailureReply(kNotFound, "no recording \"" + strFile + "\" in this group");
    return false;
  }
  return true;
}

std::shared_ptr<const CComtradeRecording> CRequestHandlers::Load(const fs::path& filePath, CReply& failure) {
  fs::path datPath;
  // Taken before the files are read: if one changes during the load, the result is kept under the
  // older version, and the next request sees a different one and loads again.
  std::string strVersion = FileVersion(filePath);
  // For a single-file recording datPath stays empty, and that is what later selects LoadCff over
  // LoadCfgDat.
  if (!IsSingleFileName(filePath.filename().string())) {
    datPath = FindDataFile(filePath);
    // The data file is found separately from the file the request named, so it needs its own check
    // that it lies inside the data folder.
    if (datPath.empty() || !m_folder.IsInside(datPath)) {
      const std::string strWhy = datPath.empty()
                                     ? MissingDataFileText(filePath.filename().string())
                                     : "its data file " + datPath.filename().string() + " leads out of the data folder";
      failure = FailureReply(kUnreadable, "the recording is unreadable: " + strWhy);
      return nullptr;
    }
    // Both files count, so a change to either one makes the kept recording out of date.
    strVersion += "," + FileVersion(datPath);
  }
  const std::string& strEncoding = m_settings.m_strFileEncoding;
  // Captures by reference: Get runs this on the calling thread before it returns, or not at all
  // when the recording is kept or being loaded by another request. The note on rows left unread is
  // therefore logged once per load, not once per request.
  auto load = [&](CComtradeRecording& recording, std::string& strError) {
    const size_t nMax = m_settings.m_nMaxSampleBytes;
    const bool bLoaded = datPath.empty() ? LoadCff(filePath, strEncoding, recording, strError, nMax)
                                         : LoadCfgDat(filePath, datPath, strEncoding, recording, strError, nMax);
    if (bLoaded) LogRowsLeft(datPath.empty() ? filePath : datPath, recording);
    return bLoaded;
  };
  std::string strError;
  std::error_code ec;
  const fs::path canonical = fs::canonical(filePath, ec);
  // The canonical path gives one cache key to a file reached through different links; if it cannot
  // be resolved, the path as found serves as the key.
  const std::string strKey = ec ? filePath.string() : canonical.string();
  auto recording = m_cache.Get(strKey, strVersion, load, strError);
  if (!recording) failure = FailureReply(kUnreadable, "the recording is unreadable: " + strError);
  return recording;
}

std::shared_ptr<const CComtradeRecording> CRequestHandlers::LoadRequested(const Json::Value& request, CReply& failure) {
  fs::path filePath;
  if (!LocateRecording(request, filePath, failure)) return nullptr;
  return Load(filePath, failure);
}

CReply CRequestHandlers::FileNameList(const Json::Value& request) {
  CReply reply;
  fs::path groupPath;
  if (!LocateGroup(m_folder, request, groupPath, reply)) return reply;
  // A value other than true means no times and is not an error: "withTimes":1 is treated like an
  // absent member.
  const bool bWithTimes = request["withTimes"].isBool() && request["withTimes"].asBool();
  std::vector<std::string> names, starts;
  const std::string strGroup = request["groupName"].asString();
  // Without an index, or when it cannot answer, the names are read from the folder. The start
  // times are then one empty text per name, so that both lists keep the same length and a position
  // in one fits the other.
  if (m_pIndex == nullptr || !m_pIndex->ListNames(strGroup, names, bWithTimes ? &starts : nullptr)) {
    names = m_folder.ListRecordings(groupPath);
    starts.assign(bWithTimes ? names.size() : 0, std::string());
  }
  reply.m_strBody = OkHead() + ",\"fileName_list\":[";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) reply.m_strBody += ',';
    AppendJsonString(reply.m_strBody, names[i]);
  }
  reply.m_strBody += ']';
  if (bWithTimes) {
    reply.m_strBody += ",\"startTime_list\":[";
    for (size_t i = 0; i < starts.size(); ++i) {
      if (i) reply.m_strBody += ',';
      AppendJsonString(reply.m_strBody, starts[i]);
    }
    reply.m_strBody += ']';
  }
  reply.m_strBody += "}\n";
  return reply;
}

CReply CRequestHandlers::WaitRecordings(const Json::Value& request) {
  CReply reply;
  fs::path groupPath;
  // An unknown group is refused here at once, before any waiting. It also makes sure that
  // "groupName" is a text, so reading it again below cannot fail.
  if (!LocateGroup(m_folder, request, groupPath, reply)) return reply;
  return WaitRecordingsReply(m_pIndex, request["groupName"].asString(), request);
}

CReply CRequestHandlers::ChannelInfo(const Json::Value& request) {
  CReply reply;
  const auto recording = LoadRequested(request, reply);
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
  // Checked before the recording is loaded, so a malformed request costs no file access. An absent
  // "channeltype" keeps the 0 set above, which means analogue, and an absent "channelList" gives
  // an empty list.
  if (!ReadIntMember(request, "channeltype", nChannelType, strError) ||
      !ReadTextListMember(request, "channelList", names, strError)) {
    return FailureReply(kBadRequest, strError);
  }
  if (nChannelType != 0 && nChannelType != 1) {
    return FailureReply(kBadRequest, "\"channeltype\" must be 0 (analogue) or 1 (digital)");
  }
  const auto recording = LoadRequested(request, reply);
  if (!recording) return reply;
  // Only this answer needs the sample times: the channel list stays available without them.
  if (!recording->m_strTimingFault.empty()) {
    return FailureReply(kUnreadable, "the recording's sample times are unreadable: " + recording->m_strTimingFault);
  }
  const ChannelKind kind = nChannelType == 0 ? ChannelKind::Analog : ChannelKind::Digital;
  std::vector<size_t> indices;
  std::string strUnknown;
  if (!FindChannels(*recording, kind, names, m_settings.m_strRequestEncoding, indices, strUnknown)) {
    std::string strShown;
    // The unknown name is still in the encoding of the request, so it is converted to UTF-8 for
    // the JSON message.
    CTextCodec(m_settings.m_strRequestEncoding, "UTF-8").Convert(strUnknown, strShown);
    return FailureReply(kNotFound, "no " + std::string(kind == ChannelKind::Analog ? "analogue" : "digital") +
                                       " channel \"" + strShown + "\" in this recording");
  }
  reply.m_strBody = OkHead() + ",\"interval\":" + std::to_string(FirstIntervalMicroseconds(*recording)) +
                    ",\"channeltype\":" + std::to_string(nChannelType) + ",\"comDataList\":[";
  // The rows are written as they are sent: the reply is about as large as the recording, and
  // the recording (kept alive here however the cache changes) is all that needs holding.
  reply.m_writeRest = [recording, kind, indices](const ReplySink& sink) {
    return WriteDataRows(*recording, kind, indices, sink);
  };
  return reply;
}

// Fails exactly as the channel list does, so a viewer sees the same answer for the same recording.
CReply CRequestHandlers::RecordInfo(const Json::Value& request) {
  CReply reply;
  const auto recording = LoadRequested(request, reply);
  if (!recording) return reply;
  std::string strGroup, strError;
  ReadTextMember(request, "groupName", true, strGroup, strError);  // read and checked by LocateRecording
  // The line data depends on the group and the circuits, so it is looked up for each request and
  // added to the reply rather than kept with the cached recording.
  reply.m_strBody = RecordInfoBody(*recording, LinesMember(m_lines.EndsOf(strGroup, RecordingCircuits(*recording))));
  return reply;
}
