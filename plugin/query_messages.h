// The JSON documents of the queries: request bodies, strict reply reading, member reads, judging.
#pragma once
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>

#include "transport/utf8_cut.h"

// Compact text, keys in ascending byte order, string bytes above 127 unchanged, one line feed at
// the end.
std::string WriteRequestBody(const Json::Value& rootSender);

// Parses a reply: an object or an array at the top, no comment anywhere; text after the document
// is left unread. Never throws; false for an unreadable text.
bool ParseReply(const std::string& strCallback, Json::Value& root);
// The parts of ParseReply: whether the text holds a comment outside a text, and the reader.
bool HasComment(const std::string& strText);
const Json::CharReaderBuilder& StrictReplyReader();

// Member reads. A member of another type than expected reads as absent.
// The member pszKey of an object; a null value when it is absent or the value is no object.
const Json::Value& Member(const Json::Value& object, const char* pszKey);
// A text as it stands; a number or boolean as its JSON text; anything else as the empty text.
std::string ReadText(const Json::Value& value);
void AppendText(std::string& strOut, const Json::Value& value);
// A number of the 32-bit range; a real one toward zero; 0 outside the range.
uint32_t ReadUInt(const Json::Value& value);
int32_t ReadInt(const Json::Value& value);
// A signed number cut to the nearest 32-bit number; a real one toward zero.
int32_t ReadIntClamped(const Json::Value& value);
float ReadFloat(const Json::Value& value);
// The value itself when it is an array, else an empty array.
const Json::Value& ReadArray(const Json::Value& value);
// Appends the text of every element of an array, in index order.
void AppendTexts(const Json::Value& array, std::list<std::string>& lstOut);

enum class ReplyCase { kEmpty, kUnreadable, kFailure, kSuccess };

// The judging rule of every query: empty text, unreadable text, "result" other than 200, or
// success. root holds the parsed reply for the last two.
ReplyCase JudgeReply(const std::string& strCallback, Json::Value& root);

// Posts the request body under strSendType and judges the reply into root. The reply text is
// gone when this returns; only its document stays.
ReplyCase SendAndJudge(const char* pszSendType, const std::string& strSenderStr, Json::Value& root);

// A request about one file: "fileName", "groupName" and "type" "ALL".
Json::Value FileRequest(const std::string& strFileName, const std::string& strGroupCode);

// The error code of a failure line: "result" read as a signed number, cut to the nearest 32-bit
// number when it lies outside.
int32_t ReplyErrorCode(const Json::Value& root);

// Copies the UTF-8 text up to its first zero byte into a fixed field, cut at the field's bound
// before a character that does not fit whole, the bytes after the terminator zero.
template <size_t N>
void CopyToField(char (&field)[N], const std::string& strText) {
  std::memset(field, 0, N);
  std::memcpy(field, strText.c_str(), Utf8PrefixLength(strText.c_str(), N - 1));
}

// A text argument of an export; a null pointer reads as the empty text.
inline const char* TextOrEmpty(const char* psz) { return psz != nullptr ? psz : ""; }
