// findRecordings and waitRecordings: bodies read strictly, answers bounded.
#include "standins/frserver/index/index_requests.h"

#include <charconv>
#include <cmath>

#include "standins/frserver/index/recording_index.h"
#include "standins/frserver/json_text.h"
#include "standins/frserver/request_fields.h"

namespace {

constexpr int kBadRequest = 400, kUnavailable = 503;
constexpr int kMaxPage = 1000, kDefaultPage = 100;
// The refusals in ReadFindQuery spell out the text, group and page limits as digits, so a new
// value here needs its message changed too.
constexpr size_t kMaxText = 256, kMaxGroups = 1000, kMaxToken = 4096;

void AppendRecord(std::string& strOut, const CIndexRecord& record) {
  strOut += "{\"group\":";
  AppendJsonString(strOut, record.strGroup);
  strOut += ",\"fileName\":";
  AppendJsonString(strOut, record.strName);
  strOut += ",\"startTime\":";
  AppendJsonString(strOut, record.strStart);
  strOut += ",\"triggerTime\":";
  AppendJsonString(strOut, record.strTrigger);
  strOut += ",\"station\":";
  AppendJsonString(strOut, record.strStation);
  strOut += ",\"device\":";
  AppendJsonString(strOut, record.strDevice);
  strOut += ",\"revision\":" + std::to_string(record.nRevision) + ",\"samples\":" + std::to_string(record.nSamples) +
            ",\"span\":";
  // JSON has no infinity or NaN, so a span that is missing or not finite is shown as null.
  if (record.span && std::isfinite(*record.span)) {
    AppendJsonNumber(strOut, *record.span, false);
  } else {
    strOut += "null";
  }
  strOut += ",\"analogs\":" + std::to_string(record.nAnalogs) + ",\"digitals\":" + std::to_string(record.nDigitals) +
            ",\"size\":" + std::to_string(record.nSize) + ",\"mtime\":";
  AppendJsonString(strOut, FormatUtcNs(record.nMtimeNs));
  strOut += '}';
}

// Writes the member with no brace or comma around it: both replies place it among members of their
// own and must supply the separators.
void AppendRecords(std::string& strOut, const std::vector<CIndexRecord>& records) {
  strOut += "\"recordings\":[";
  for (size_t i = 0; i < records.size(); ++i) {
    if (i) strOut += ',';
    AppendRecord(strOut, records[i]);
  }
  strOut += ']';
}

// Hex keeps a '.' inside a name from being read as a separator of the token: "a.b" becomes
// "612e62". The unsigned char keeps bytes from 0x80 up from becoming negative indexes into kHex.
std::string Hex(const std::string& strText) {
  static const char kHex[] = "0123456789abcdef";
  std::string strOut;
  for (unsigned char ch : strText) {
    strOut += kHex[ch >> 4];
    strOut += kHex[ch & 15];
  }
  return strOut;
}

// Undoes Hex two digits at a time. An odd length is refused, and so is a pair that from_chars does
// not use up: "4g" stops after the 4, so the end pointer is one short. An empty text gives an
// empty name.
bool FromHex(const std::string& strHex, std::string& strText) {
  if (strHex.size() % 2) return false;
  strText.clear();
  for (size_t i = 0; i < strHex.size(); i += 2) {
    unsigned nByte = 0;
    const auto result = std::from_chars(strHex.data() + i, strHex.data() + i + 2, nByte, 16);
    if (result.ec != std::errc() || result.ptr != strHex.data() + i + 2) return false;
    strText += static_cast<char>(nByte);
  }
  return true;
}

// "<start key>.<group in hex>.<name in hex>" of the last row of a page.
std::string TokenOf(const CIndexRecord& record) {
  return std::to_string(record.nStartKey) + "." + Hex(record.strGroup) + "." + Hex(record.strName);
}

// Splits at the first two dots and takes the rest as the name, so a third dot fails in FromHex.
// The key may be negative, as kNoTimeKey is. On false the query may be partly filled;
// ReadFindQuery then refuses the request.
bool ReadToken(const std::string& strToken, CFindQuery& query) {
  const size_t nFirst = strToken.find('.'), nSecond = strToken.find('.', nFirst + 1);
  if (strToken.size() > kMaxToken || nFirst == std::string::npos || nSecond == std::string::npos) return false;
  int64_t nKey = 0;
  const auto result = std::from_chars(strToken.data(), strToken.data() + nFirst, nKey);
  if (result.ec != std::errc() || result.ptr != strToken.data() + nFirst) return false;
  query.afterKey = nKey;
  return FromHex(strToken.substr(nFirst + 1, nSecond - nFirst - 1), query.strAfterGroup) &&
         FromHex(strToken.substr(nSecond + 1), query.strAfterName);
}

// Leaves key unset when the text is empty, which Find takes as no bound on that side. bLatest
// settles what a short text means: "2024-05-01" as "from" is the start of that day and as "to" its
// last moment, so the same date in both covers the whole day.
bool ReadTime(const Json::Value& request, const char* szKey, bool bLatest, std::optional<int64_t>& key,
              std::string& strError) {
  std::string strText;
  if (!ReadTextMember(request, szKey, false, strText, strError)) return false;
  if (strText.empty()) return true;
  int64_t nKey = 0;
  if (!ParseTimeKey(strText, bLatest, nKey)) {
    strError = std::string("\"") + szKey + "\" is not a time \"YYYY-MM-DD[ HH:MM:SS[.ffffff]]\"";
    return false;
  }
  key = nKey;
  return true;
}

bool ReadFindQuery(const Json::Value& request, CFindQuery& query, std::string& strError) {
  std::string strToken;
  if (!ReadTime(request, "from", false, query.from, strError) || !ReadTime(request, "to", true, query.to, strError) ||
      !ReadTextMember(request, "text", false, query.strText, strError) ||
      !ReadTextListMember(request, "groups", query.groups, strError) ||
      !ReadTextMember(request, "after", false, strToken, strError)) {
    return false;
  }
  if (query.strText.size() > kMaxText || query.groups.size() > kMaxGroups) {
    strError = "\"text\" may have at most 256 bytes, \"groups\" at most 1000 names";
    return false;
  }
  // Find compares this with lower() of the columns, so the text must be lower case by then. Just A
  // to Z change, which leaves the bytes of a multi-byte UTF-8 character whole.
  for (char& ch : query.strText) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  query.nLimit = kDefaultPage;
  if (request.isMember("limit") && !ReadIntMember(request, "limit", query.nLimit, strError)) return false;
  // The range also keeps the nLimit + 1 in Find from overflowing.
  if (query.nLimit < 1 || query.nLimit > kMaxPage) {
    strError = "\"limit\" must be 1 to 1000";
    return false;
  }
  if (!strToken.empty() && !ReadToken(strToken, query)) {
    strError = "\"after\" is not a continuation this server gave";
    return false;
  }
  return true;
}

std::string OkHead() { return "{\"result\":200,"; }

}  // namespace

CReply FindRecordingsReply(CRecordingIndex* pIndex, const Json::Value& request) {
  CFindQuery query;
  std::string strError;
  // The body is checked before the index, so a malformed request gets 400 even on a server that
  // keeps no index.
  if (!ReadFindQuery(request, query, strError)) return FailureReply(kBadRequest, strError);
  if (pIndex == nullptr) return FailureReply(kUnavailable, "this server keeps no index (--no-index)");
  std::vector<CIndexRecord> records;
  bool bMore = false;
  if (!pIndex->Find(query, records, bMore, strError)) {
    return FailureReply(kUnavailable, "the index cannot answer now: " + strError);
  }
  CReply reply;
  reply.m_strBody = OkHead();
  AppendRecords(reply.m_strBody, records);
  reply.m_strBody += ",\"next\":";
  // The token names the last row shown, and the next page starts strictly after it; null tells the
  // viewer that the list has ended.
  if (bMore && !records.empty()) {
    AppendJsonString(reply.m_strBody, TokenOf(records.back()));
  } else {
    reply.m_strBody += "null";
  }
  reply.m_strBody += "}\n";
  return reply;
}

CReply WaitRecordingsReply(CRecordingIndex* pIndex, const std::string& strGroup, const Json::Value& request) {
  std::optional<int64_t> since;
  // A null counts as absent. Without a sequence there is nothing to compare with, so the reply
  // gives the current one at once, with empty lists, and the viewer can go on from it.
  if (request.isMember("since") && !request["since"].isNull()) {
    if (!request["since"].isInt64() || request["since"].asInt64() < 0) {
      return FailureReply(kBadRequest, "\"since\" must be the \"since\" of an earlier answer");
    }
    since = request["since"].asInt64();
  }
  int nTimeout = 25;
  std::string strError;
  if (request.isMember("timeout") && !ReadIntMember(request, "timeout", nTimeout, strError)) {
    return FailureReply(kBadRequest, strError);
  }
  if (nTimeout < 0 || nTimeout > kMaxWaitSeconds) return FailureReply(kBadRequest, "\"timeout\" must be 0 to 30");
  if (pIndex == nullptr) return FailureReply(kUnavailable, "this server keeps no index (--no-index)");
  // A steady clock, so that setting the system's time neither stretches nor cuts the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(nTimeout);
  // EnterWait is asked only when the request could really wait, so bWaits also tells whether
  // LeaveWait is owed below. A refused wait still gets one look at the index, and its reply adds
  // retryAfter.
  const bool bWaits = since && nTimeout > 0 && pIndex->EnterWait();
  const bool bRefused = since && nTimeout > 0 && !bWaits;
  CChanges changes;
  bool bAnswered = false;
  for (;;) {
    // Read before the query: a write that lands between the query and the wait then makes the
    // count differ from the nWritesSeen handed to WaitForChange. Read after the query, it would
    // already include that write.
    const uint64_t nWritesSeen = pIndex->WritesSoFar();
    // Changes appends to the lists it is given, so each round needs empty ones.
    changes = CChanges();
    bAnswered = pIndex->Changes(strGroup, since, kMaxPage, changes, strError);
    const bool bSomething = !changes.records.empty() || !changes.removed.empty() || changes.bReset;
    if (!bAnswered || bSomething || !bWaits || pIndex->IsStopping() || std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    pIndex->WaitForChange(deadline, nWritesSeen);
  }
  // The loop is left by break, not by return, so that this also runs before the failure reply.
  if (bWaits) pIndex->LeaveWait();
  if (!bAnswered) return FailureReply(kUnavailable, "the index cannot answer now: " + strError);
  CReply reply;
  // When "more" is true, this is the sequence of the last change in the page, not the newest one
  // of the index.
  reply.m_strBody = OkHead() + "\"since\":" + std::to_string(changes.nSeq) + ",";
  AppendRecords(reply.m_strBody, changes.records);
  reply.m_strBody += ",\"removed\":[";
  for (size_t i = 0; i < changes.removed.size(); ++i) {
    if (i) reply.m_strBody += ',';
    AppendJsonString(reply.m_strBody, changes.removed[i]);
  }
  reply.m_strBody += std::string("],\"more\":") + (changes.bMore ? "true" : "false");
  if (changes.bReset) reply.m_strBody += ",\"reset\":true";
  if (bRefused) reply.m_strBody += ",\"retryAfter\":" + std::to_string(kRetryAfterSeconds);
  reply.m_strBody += "}\n";
  return reply;
}
