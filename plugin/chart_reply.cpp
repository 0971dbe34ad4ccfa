// Reading the waveform reply piece by piece: the document around the array, then each element.
#include "plugin/chart_reply.h"

#include <cstring>
#include <memory>
#include <utility>

#include "plugin/reply_outline.h"

namespace {

const char kDataListKey[] = "comDataList";

// The array's elements stand two levels below the top of the reply (the object, the array), so
// each element's own parse may nest two levels less than the whole text's.
const int kElementDepth = 2;

// The reply reader for one element of the array: a value of any kind, nothing but blanks after
// it (the separators are the outline's), no byte-order mark to skip, and the whole text's
// nesting limit.
const Json::CharReaderBuilder& ElementReader() {
  static const Json::CharReaderBuilder builder = [] {
    Json::CharReaderBuilder b = StrictReplyReader();
    b["strictRoot"] = false;
    b["failIfExtra"] = true;
    b["skipBom"] = false;
    b["stackLimit"] = StrictReplyReader().settings_["stackLimit"].asInt() - kElementDepth;
    return b;
  }();
  return builder;
}

// Never throws: a too deeply nested element makes the reader throw instead of answering false.
bool ParseText(const Json::CharReaderBuilder& builder, const char* pBegin, const char* pEnd, Json::Value& value) {
  try {
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string strErrors;
    if (reader->parse(pBegin, pEnd, &value, &strErrors)) return true;
  } catch (...) {
  }
  value = Json::Value();
  return false;
}

void ReleaseText(std::string& strText) { std::string().swap(strText); }

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Whether the reply's own text of a real number is what AppendText writes for it, the shortest
// text that reads back to the same number: a fraction in fixed notation, without a trailing
// zero, of at most 15 significant digits (so no shorter digits read back to the same number),
// and not longer than the scientific notation of those digits (which would be preferred).
// Taking the text as it stands saves the conversion, the main cost of a long row.
bool IsShortestRealText(const char* p, const char* pEnd) {
  if (p < pEnd && *p == '-') ++p;
  const size_t nLength = static_cast<size_t>(pEnd - p);
  const char* pPoint = static_cast<const char*>(std::memchr(p, '.', nLength));
  if (pPoint == nullptr || pPoint == p || pPoint + 1 == pEnd || pEnd[-1] == '0') return false;
  if (*p == '0' && pPoint != p + 1) return false;
  size_t nDigits = 0;
  bool bLeading = true;
  for (const char* q = p; q < pEnd; ++q) {
    if (q == pPoint) continue;
    if (!IsDigit(*q)) return false;
    if (bLeading && *q == '0') continue;
    bLeading = false;
    ++nDigits;
  }
  const size_t kMaxExactDigits = 15;
  if (nDigits == 0 || nDigits > kMaxExactDigits) return false;
  // The shortest scientific notation: the digits, a point after the first when there are more,
  // and an exponent of at least "e+dd".
  const size_t nScientific = nDigits + (nDigits > 1 ? 1 : 0) + 4;
  return nLength <= nScientific;
}

// The value's text as AppendText writes it; from the reply's own text where that is the same.
void AppendSampleText(std::string& strRow, const Json::Value& sample, const char* pText, size_t nTextBytes) {
  if (pText != nullptr && sample.type() == Json::realValue) {
    const auto nStart = static_cast<size_t>(sample.getOffsetStart());
    const auto nLimit = static_cast<size_t>(sample.getOffsetLimit());
    if (nStart < nLimit && nLimit <= nTextBytes && IsShortestRealText(pText + nStart, pText + nLimit)) {
      strRow.append(pText + nStart, nLimit - nStart);
      return;
    }
  }
  AppendText(strRow, sample);
}

// A row's text grows by doubling; one far below its room keeps only what it holds, since the
// rows of a long recording are hundreds of megabytes in all and are copied once more.
void FitRow(std::string& strRow) {
  if (strRow.capacity() - strRow.size() > strRow.size() / 16 + 64) strRow.shrink_to_fit();
}

// Parses every element of the array in turn, each given up once its row is made; false when one
// of them, or a separator between them, is refused. Rows are made only when bKeepRows.
bool ReadElements(const std::string& strCallback, const TEXT_SPAN& array, bool bKeepRows,
                  std::list<std::string>& rows) {
  CArrayElements elements(strCallback, array);
  TEXT_SPAN element;
  const char* pText = strCallback.data();
  while (elements.Next(element)) {
    Json::Value channel;
    if (!ParseText(ElementReader(), pText + element.nBegin, pText + element.nEnd, channel)) {
      return false;
    }
    if (bKeepRows && channel.isArray()) {
      rows.push_back(DataRow(channel, pText + element.nBegin, element.nEnd - element.nBegin));
    }
  }
  return !elements.Broken();
}

}  // namespace

ReplyCase ReadChartReplyWhole(std::string strCallback, CHART_REPLY& reply) {
  ReplyCase replyCase = JudgeReply(strCallback, reply.root);
  ReleaseText(strCallback);
  if (replyCase != ReplyCase::kSuccess) return replyCase;
  for (const Json::Value& channel : ReadArray(Member(reply.root, kDataListKey))) {
    if (channel.isArray()) reply.rows.push_back(DataRow(channel, nullptr, 0));
  }
  return replyCase;
}

std::string DataRow(const Json::Value& channel, const char* pText, size_t nTextBytes) {
  std::string strComData;
  // The text is about as long as the row: numbers keep their length, texts lose their quotes.
  strComData.reserve(nTextBytes);
  bool bFirst = true;
  for (const Json::Value& sample : channel) {
    if (!bFirst) strComData += ',';
    AppendSampleText(strComData, sample, pText, nTextBytes);
    bFirst = false;
  }
  FitRow(strComData);
  return strComData;
}

// The text is the document around the array (the array left empty) and the array's elements;
// the whole text reads as JSON exactly when each of them does, and its document is theirs.
ReplyCase ReadChartReply(std::string strCallback, CHART_REPLY& reply) {
  TEXT_SPAN array;
  if (strCallback.empty() || HasComment(strCallback) || !FindLastArrayMember(strCallback, kDataListKey, array)) {
    return ReadChartReplyWhole(std::move(strCallback), reply);
  }
  {
    std::string strAround = strCallback.substr(0, array.nBegin);
    strAround += "[]";
    strAround.append(strCallback, array.nEnd, std::string::npos);
    const char* pBegin = strAround.data();
    if (!ParseText(StrictReplyReader(), pBegin, pBegin + strAround.size(), reply.root)) {
      return ReplyCase::kUnreadable;
    }
  }
  const bool bSuccess = ReadUInt(Member(reply.root, "result")) == 200;
  const bool bRead = ReadElements(strCallback, array, bSuccess, reply.rows);
  ReleaseText(strCallback);
  if (!bRead) {
    reply.root = Json::Value();
    reply.rows.clear();
    return ReplyCase::kUnreadable;
  }
  return bSuccess ? ReplyCase::kSuccess : ReplyCase::kFailure;
}
