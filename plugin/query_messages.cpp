// The JSON documents of the three queries: writing requests, reading replies, judging them.
#include "plugin/query_messages.h"

#include <charconv>
#include <memory>

#include "transport/http_client.h"

namespace {

// JsonCpp's own reader lets some comments through (directly after "{", for one), and it takes a
// zero byte for the end of the text, so that whatever follows one goes unread. Neither "/" nor a
// zero byte has a place in JSON outside a string: either marks the text as unreadable.
bool HasCommentOrZeroOutsideStrings(const std::string& strText) {
  if (strText.find('/') == std::string::npos && strText.find('\0') == std::string::npos) {
    return false;
  }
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
    } else if (ch == '/' || ch == '\0') {
      return true;
    }
  }
  return false;
}

const Json::StreamWriterBuilder& CompactWriter() {
  static const Json::StreamWriterBuilder builder = [] {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = true;  // bytes above 127 as they are, valid UTF-8 or not
    return b;
  }();
  return builder;
}

const Json::CharReaderBuilder& StrictReader() {
  static const Json::CharReaderBuilder builder = [] {
    Json::CharReaderBuilder b;
    Json::CharReaderBuilder::strictMode(&b.settings_);
    // Duplicate keys: the last one counts, as with the classic strict reader.
    b["rejectDupKeys"] = false;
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

std::string WriteRequestBody(const Json::Value& rootSender) {
  std::string strBody = Json::writeString(CompactWriter(), rootSender);
  strBody += '\n';
  return strBody;
}

bool ParseReply(const std::string& strCallback, Json::Value& root) {
  if (HasCommentOrZeroOutsideStrings(strCallback)) return false;
  try {
    std::unique_ptr<Json::CharReader> reader(StrictReader().newCharReader());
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

uint32_t ReadUInt(const Json::Value& value) { return value.isUInt() ? value.asUInt() : 0; }

int32_t ReadInt(const Json::Value& value) { return value.isInt() ? value.asInt() : 0; }

float ReadFloat(const Json::Value& value) {
  return value.isNumeric() ? static_cast<float>(value.asDouble()) : 0.0f;
}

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

ReplyCase SendAndJudge(const char* pszSendType, const std::string& strSenderStr,
                       Json::Value& root) {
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

int32_t ReplyErrorCode(const Json::Value& root) { return ReadInt(Member(root, "result")); }
