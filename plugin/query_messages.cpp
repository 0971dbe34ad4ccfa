// The JSON documents of the three queries: writing requests, reading replies, judging them.
#include "plugin/query_messages.h"

#include <charconv>
#include <cstdint>
#include <memory>

#include "transport/http_client.h"

namespace {

const Json::StreamWriterBuilder& CompactWriter() {
  static const Json::StreamWriterBuilder builder = [] {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = true;  // bytes above 127 as they are, valid UTF-8 or not
    return b;
  }();
  return builder;
}

void AppendReal(std::string& strOut, double dValue) {
  char szNumber[32];
  // The shortest text that reads back to the same number.
  std::to_chars_result result = std::to_chars(szNumber, szNumber + sizeof szNumber, dValue);
  strOut.append(szNumber, result.ptr);
}

}  // namespace

// JsonCpp's own reader lets some comments through (directly after "{", for one, and after the
// document), and it leaves what follows the document unread. A comment is refused wherever it
// stands: "//" or "/*" outside a string, after the document too. A lone "/" inside the document
// is no JSON and fails the parse; after it, it is text like any other.
bool HasComment(const std::string& strText) {
  if (strText.find('/') == std::string::npos) return false;
  bool bInString = false;
  for (size_t i = 0; i < strText.size(); ++i) {
    char ch = strText[i];
    if (bInString) {
      if (ch == '\\') {
        ++i;
      } else if (ch == '"') {
        bInString = false;
      }
    } else if (ch == '"') {
      bInString = true;
    } else if (ch == '/' && i + 1 < strText.size() && (strText[i + 1] == '/' || strText[i + 1] == '*')) {
      return true;
    }
  }
  return false;
}

const Json::CharReaderBuilder& StrictReplyReader() {
  static const Json::CharReaderBuilder builder = [] {
    Json::CharReaderBuilder b;
    Json::CharReaderBuilder::strictMode(&b.settings_);
    // Text after a complete document (a line feed, a zero byte the peer counted, anything) is
    // left unread.
    b["failIfExtra"] = false;
    // Duplicate keys: the last one counts, as with the classic strict reader.
    b["rejectDupKeys"] = false;
    return b;
  }();
  return builder;
}

std::string WriteRequestBody(const Json::Value& rootSender) {
  std::string strBody = Json::writeString(CompactWriter(), rootSender);
  strBody += '\n';
  return strBody;
}

bool ParseReply(const std::string& strCallback, Json::Value& root) {
  if (HasComment(strCallback)) return false;
  try {
    std::unique_ptr<Json::CharReader> reader(StrictReplyReader().newCharReader());
    std::string strErrors;
    const char* pBegin = strCallback.data();
    if (reader->parse(pBegin, pBegin + strCallback.size(), &root, &strErrors)) return true;
  } catch (...) {
    // A deeply nested text makes the reader throw instead of answering false.
  }
  root = Json::Value();
  return false;
}

const Json::Value& Member(const Json::Value& object, const char* pszKey) {
  static const Json::Value nullValue;
  if (!object.isObject()) return nullValue;
  const Json::Value* pMember = object.find(pszKey, pszKey + std::strlen(pszKey));
  return pMember != nullptr ? *pMember : nullValue;
}

void AppendText(std::string& strOut, const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue: {
      const char* pBegin = nullptr;
      const char* pEnd = nullptr;
      if (value.getString(&pBegin, &pEnd)) strOut.append(pBegin, pEnd);
      break;
    }
    case Json::intValue:
      strOut += std::to_string(value.asLargestInt());
      break;
    case Json::uintValue:
      strOut += std::to_string(value.asLargestUInt());
      break;
    case Json::realValue:
      AppendReal(strOut, value.asDouble());
      break;
    case Json::booleanValue:
      strOut += value.asBool() ? "true" : "false";
      break;
    default:
      break;
  }
}

std::string ReadText(const Json::Value& value) {
  std::string strText;
  AppendText(strText, value);
  return strText;
}

// A real number is read as JsonCpp's accessors read it, toward zero, when it lies in the range;
// an integer outside the range reads as absent.
uint32_t ReadUInt(const Json::Value& value) {
  if (value.isUInt()) return value.asUInt();
  if (value.type() != Json::realValue) return 0;
  double dValue = value.asDouble();
  return dValue >= 0.0 && dValue <= 4294967295.0 ? static_cast<uint32_t>(dValue) : 0;
}

int32_t ReadInt(const Json::Value& value) {
  if (value.isInt()) return value.asInt();
  if (value.type() != Json::realValue) return 0;
  double dValue = value.asDouble();
  return dValue >= -2147483648.0 && dValue <= 2147483647.0 ? static_cast<int32_t>(dValue) : 0;
}

int32_t ReadIntClamped(const Json::Value& value) {
  const double kMin = -2147483648.0;
  const double kMax = 2147483647.0;
  switch (value.type()) {
    case Json::intValue: {
      Json::LargestInt nValue = value.asLargestInt();
      if (nValue < INT32_MIN) return INT32_MIN;
      return nValue > INT32_MAX ? INT32_MAX : static_cast<int32_t>(nValue);
    }
    case Json::uintValue: {
      Json::LargestUInt nValue = value.asLargestUInt();
      return nValue > static_cast<Json::LargestUInt>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(nValue);
    }
    case Json::realValue: {
      double dValue = value.asDouble();
      if (dValue < kMin) return INT32_MIN;
      if (dValue > kMax) return INT32_MAX;
      return dValue == dValue ? static_cast<int32_t>(dValue) : 0;
    }
    default:
      return 0;
  }
}

float ReadFloat(const Json::Value& value) { return value.isNumeric() ? static_cast<float>(value.asDouble()) : 0.0f; }

const Json::Value& ReadArray(const Json::Value& value) {
  static const Json::Value emptyArray(Json::arrayValue);
  return value.isArray() ? value : emptyArray;
}

void AppendTexts(const Json::Value& array, std::list<std::string>& lstOut) {
  for (const Json::Value& element : ReadArray(array)) lstOut.push_back(ReadText(element));
}

ReplyCase JudgeReply(const std::string& strCallback, Json::Value& root) {
  if (strCallback.empty()) return ReplyCase::kEmpty;
  if (!ParseReply(strCallback, root)) return ReplyCase::kUnreadable;
  return ReadUInt(Member(root, "result")) == 200 ? ReplyCase::kSuccess : ReplyCase::kFailure;
}

ReplyCase SendAndJudge(const char* pszSendType, const std::string& strSenderStr, Json::Value& root) {
  std::string strCallback;
  SendHttpRequest(pszSendType, strSenderStr, strCallback);
  return JudgeReply(strCallback, root);
}

Json::Value FileRequest(const std::string& strFileName, const std::string& strGroupCode) {
  Json::Value rootSender(Json::objectValue);
  rootSender["fileName"] = strFileName;
  rootSender["groupName"] = strGroupCode;
  rootSender["type"] = "ALL";
  return rootSender;
}

int32_t ReplyErrorCode(const Json::Value& root) { return ReadIntClamped(Member(root, "result")); }
