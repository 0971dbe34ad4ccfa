// The details answer checked member by member: a server that is not frserver, or an older one,
// gives no details rather than wrong ones.
#include "viewer/live/details/record_details.h"

#include <json/json.h>

#include <cmath>

#include "viewer/live/details/query_cause.h"

const char kNoDetailsMessage[] = "no recording details from the server: times from the reply's interval";

namespace {

// The channel record's name field holds 63 bytes: a longer name arrives cut there, or before the
// character that would not fit whole, so at least 60 bytes of it are left.
constexpr size_t kShortestCutName = 60;

// A finite number, or null.
Json::Value NumberOrNull(const Json::Value& value) {
  return value.isNumeric() && std::isfinite(value.asDouble()) ? Json::Value(value.asDouble()) : Json::Value();
}

Json::Value TextOrEmpty(const Json::Value& value) { return value.isString() ? value : Json::Value(""); }

Json::Value TextOrNull(const Json::Value& value) { return value.isString() ? value : Json::Value(); }

// A whole number of at least 0; tested by range, since the typed accessors throw outside theirs.
bool IsCount(const Json::Value& value) { return value.isUInt64(); }

// The rate segments, or false when one is not a rate and a sample number.
bool ReadRates(const Json::Value& rates, Json::Value& out) {
  if (!rates.isArray()) return false;
  out = Json::Value(Json::arrayValue);
  for (const Json::Value& segment : rates) {
    if (!segment.isObject() || NumberOrNull(segment["rate"]).isNull() || !IsCount(segment["lastSample"])) return false;
    Json::Value entry(Json::objectValue);
    entry["rate"] = segment["rate"].asDouble();
    entry["lastSample"] = segment["lastSample"];
    out.append(entry);
  }
  return true;
}

// The stamps' runs [[delta or null, count], ...], or false when they are of another shape.
bool ReadStamps(const Json::Value& stamps, Json::Value& out) {
  if (stamps.isNull()) {
    out = Json::Value();
    return true;
  }
  if (!stamps.isObject() || NumberOrNull(stamps["unit"]).isNull() || !stamps["runs"].isArray()) return false;
  if (!stamps["first"].isNull() && !stamps["first"].isInt64()) return false;
  for (const Json::Value& run : stamps["runs"]) {
    if (!run.isArray() || run.size() != 2 || !(run[0].isNull() || run[0].isInt64()) || !IsCount(run[1])) return false;
  }
  out = stamps;
  return true;
}

// The line data of the recording's circuits: each entry whose texts are texts and whose
// impedances are finite numbers; others, and a server that sends none, give fewer entries.
Json::Value ReadLines(const Json::Value& lines) {
  Json::Value out(Json::arrayValue);
  if (!lines.isArray()) return out;
  for (const Json::Value& line : lines) {
    if (!line.isObject() || !line["circuit"].isString() || !line["end"].isString()) continue;
    Json::Value entry(Json::objectValue);
    entry["circuit"] = line["circuit"];
    entry["end"] = line["end"];
    entry["name"] = TextOrEmpty(line["name"]);
    bool bNumbers = true;
    for (const char* pszKey : {"length_km", "r1", "x1", "r0", "x0"}) {
      entry[pszKey] = NumberOrNull(line[pszKey]);
      bNumbers = bNumbers && !entry[pszKey].isNull();
    }
    const Json::Value& remote = line["remote"];
    const bool bRemote = remote.isObject() && remote["group"].isString() && remote["circuit"].isString();
    entry["remote"] = Json::Value();
    if (bRemote) {
      entry["remote"]["group"] = remote["group"];
      entry["remote"]["circuit"] = remote["circuit"];
    }
    if (bNumbers) out.append(entry);
  }
  return out;
}

// The recording's own part of the details, or false when the answer lacks what times need.
bool ReadDetails(const Json::Value& root, Json::Value& details) {
  Json::Value rates, stamps;
  if (!ReadRates(root["rates"], rates) || !ReadStamps(root["stamps"], stamps) || !root["startTime"].isString() ||
      !root["aiList"].isArray() || !root["diList"].isArray()) {
    return false;
  }
  details = Json::Value(Json::objectValue);
  details["station"] = TextOrEmpty(root["station"]);
  details["device"] = TextOrEmpty(root["device"]);
  details["revision"] = root["revision"].isInt() ? root["revision"] : Json::Value();
  details["lineFrequency"] = NumberOrNull(root["lineFrequency"]);
  const Json::Value multiplier = NumberOrNull(root["timeMultiplier"]);
  details["timeMultiplier"] = multiplier.isNull() ? Json::Value(1) : multiplier;
  details["start"] = root["startTime"];
  details["trigger"] = TextOrNull(root["triggerTime"]);
  details["triggerOffset"] = NumberOrNull(root["triggerOffset"]);
  details["sampleCount"] = IsCount(root["samp_count"]) ? root["samp_count"] : Json::Value();
  details["rates"] = rates;
  details["stamps"] = stamps;
  details["lines"] = ReadLines(root["lines"]);
  return true;
}

Json::Value AnalogueDetails(const Json::Value& channel) {
  Json::Value entry(Json::objectValue);
  entry["unit"] = TextOrEmpty(channel["unit"]);
  entry["phase"] = TextOrEmpty(channel["phase"]);
  entry["circuit"] = TextOrEmpty(channel["circuit"]);
  for (const char* pszKey : {"a", "b", "primary", "secondary"}) entry[pszKey] = NumberOrNull(channel[pszKey]);
  entry["ps"] = channel["ps"].isString() && channel["ps"].asString() == "S" ? "S" : "P";
  return entry;
}

Json::Value DigitalDetails(const Json::Value& channel) {
  Json::Value entry(Json::objectValue);
  entry["phase"] = TextOrEmpty(channel["phase"]);
  entry["circuit"] = TextOrEmpty(channel["circuit"]);
  entry["normal"] = channel["normal"].isInt() && channel["normal"].asInt() == 1 ? 1 : 0;
  return entry;
}

std::vector<std::string> ServerNames(const Json::Value& list) {
  std::vector<std::string> names;
  for (const Json::Value& channel : list) {
    names.push_back(channel.isObject() && channel["name"].isString() ? channel["name"].asString() : std::string());
  }
  return names;
}

// The per-channel details parallel to the plug-in's names; null where no server channel agrees.
template <typename MakeEntry>
Json::Value ParallelDetails(const std::list<std::string>& pluginNames, const Json::Value& list, MakeEntry makeEntry) {
  std::vector<const Json::Value*> channels;
  for (const Json::Value& channel : list) channels.push_back(&channel);
  Json::Value out(Json::arrayValue);
  for (int nIndex : MatchChannelNames(pluginNames, ServerNames(list))) {
    out.append(nIndex < 0 ? Json::Value() : makeEntry(*channels[static_cast<size_t>(nIndex)]));
  }
  return out;
}

// Bytes of the UTF-8 character that starts with this byte (1 for a byte that starts none).
size_t CharacterBytes(unsigned char chLead) {
  if (chLead >= 0xF0 && chLead < 0xF8) return 4;
  if (chLead >= 0xE0) return chLead < 0xF0 ? 3 : 1;
  if (chLead >= 0xC0) return 2;
  return 1;
}

// Why the answer gave no details: a cause word and its text.
CQueryCause NoDetailsCause(const CServerAnswer& answer, const Json::Value& root, bool bParsed) {
  if (answer.exchange != ServerExchange::Replied) return CauseOfAnswer(answer, "", false);
  if (IsUnknownGroupAnswer(answer)) return {"group-unknown", "the server has no such recorder group"};
  const int nResult = bParsed && root["result"].isInt() ? root["result"].asInt() : 0;
  const std::string strMessage = bParsed && root["message"].isString() ? root["message"].asString() : "";
  // frserver's own failures for this recording: the same as its channel list would give.
  const bool bRecordingFailure = (nResult == 404 && strMessage.rfind("no recording", 0) == 0) || nResult == 500;
  // An older frserver routes no such path (404); another server may refuse the path or the method,
  // or answer 200 with something that is not the details.
  const bool bUnknownRequest = answer.nHttpStatus == 404 || answer.nHttpStatus == 405 || answer.nHttpStatus == 501 ||
                               nResult == 404 || nResult == 200;
  if (bUnknownRequest && !bRecordingFailure) {
    return {"no-such-request", "the server does not know the details request"};
  }
  if (!bParsed) return {"unreadable", "the server's answer to the details request is not a JSON document"};
  return {"other", "the server answered " + std::to_string(nResult) + (strMessage.empty() ? "" : ": " + strMessage)};
}

}  // namespace

bool ChannelNamesAgree(const std::string& strPlugin, const std::string& strServer) {
  size_t i = 0, j = 0;
  while (i < strPlugin.size() && j < strServer.size()) {
    if (strPlugin[i] == strServer[j]) {
      ++i;
      ++j;
    } else if (strPlugin[i] == '?') {
      ++i;
      j += CharacterBytes(static_cast<unsigned char>(strServer[j]));
    } else {
      return false;
    }
  }
  if (i < strPlugin.size()) return false;
  return j >= strServer.size() || strPlugin.size() >= kShortestCutName;
}

std::vector<int> MatchChannelNames(const std::list<std::string>& pluginNames,
                                   const std::vector<std::string>& serverNames) {
  std::vector<int> matches;
  size_t nPosition = 0;
  for (const std::string& strName : pluginNames) {
    int nMatch = -1;
    if (nPosition < serverNames.size() && ChannelNamesAgree(strName, serverNames[nPosition])) {
      nMatch = static_cast<int>(nPosition);
    } else {
      for (size_t k = 0; k < serverNames.size(); ++k) {
        if (!ChannelNamesAgree(strName, serverNames[k])) continue;
        // Two candidates: the name does not say which, so neither is taken.
        nMatch = nMatch < 0 ? static_cast<int>(k) : -2;
        if (nMatch == -2) break;
      }
      if (nMatch == -2) nMatch = -1;
    }
    matches.push_back(nMatch);
    ++nPosition;
  }
  return matches;
}

void AddRecordDetails(const CServerAnswer& answer, const std::list<std::string>& aiNames,
                      const std::list<std::string>& diNames, Json::Value& root) {
  Json::Value reply, details;
  const bool bParsed = answer.exchange == ServerExchange::Replied && ParseAnswerObject(answer.strBody, reply);
  CQueryCause cause;
  try {
    if (bParsed && reply["result"].isInt() && reply["result"].asInt() == 200 && ReadDetails(reply, details)) {
      root["details"] = details;
      root["aiDetails"] = ParallelDetails(aiNames, reply["aiList"], AnalogueDetails);
      root["diDetails"] = ParallelDetails(diNames, reply["diList"], DigitalDetails);
      return;
    }
    cause = NoDetailsCause(answer, reply, bParsed);
  } catch (const std::exception&) {
    // Out of memory, or a member of a shape no check above foresaw: no details rather than a failure.
    cause = {"unreadable", "the server's details could not be read"};
  }
  root["details"] = Json::Value();
  root["aiDetails"] = Json::Value(Json::arrayValue);
  root["diDetails"] = Json::Value(Json::arrayValue);
  for (size_t i = 0; i < aiNames.size(); ++i) root["aiDetails"].append(Json::Value());
  for (size_t i = 0; i < diNames.size(); ++i) root["diDetails"].append(Json::Value());
  root["detailsMessage"] = kNoDetailsMessage;
  root["detailsCause"] = cause.strCause;
  root["detailsReason"] = cause.strText;
}
