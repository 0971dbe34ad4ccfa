// Reading the members of a request document with their types checked.
#include "standins/frserver/request_fields.h"

#include <memory>

#include <json/reader.h>

// Parses a request body into a JSON object and reads typed members from it, with the reason for a
// refusal in strError. ParseRequestBody has to come first, because the readers look members up by
// name, which JsonCpp allows on an object but not on an array or a number. An optional member that
// is absent or null leaves the caller's value as it was, except for a list, which is emptied.
bool ReadTextMember(const Json::Value& request, const char* szKey, bool bRequired, std::string& strValue,
                    std::string& strError) {
  const Json::Value& member = request[szKey];
  if (member.isString()) {
    strValue = member.asString();
    return true;
  }
  if (member.isNull() && !bRequired) return true;
  strError = std::string("\"") + szKey + (member.isNull() ? "\" is missing" : "\" must be a text");
  return false;
}

bool ReadIntMember(const Json::Value& request, const char* szKey, int& nValue, std::string& strError) {
  const Json::Value& member = request[szKey];
  if (member.isNull()) return true;
  // isInt also takes a real with a whole value in the range of int: 1.0 passes, 1.5 and 2147483648
  // do not.
  if (!member.isInt()) {
    strError = std::string("\"") + szKey + "\" must be a whole number";
    return false;
  }
  nValue = member.asInt();
  return true;
}

bool ReadTextListMember(const Json::Value& request, const char* szKey, std::vector<std::string>& values,
                        std::string& strError) {
  const Json::Value& member = request[szKey];
  values.clear();
  if (member.isNull()) return true;
  if (!member.isArray()) {
    strError = std::string("\"") + szKey + "\" must be an array of texts";
    return false;
  }
  for (const Json::Value& element : member) {
    // Elements before the wrong one stay in values, so a caller must not use the list after false.
    if (!element.isString()) {
      strError = std::string("\"") + szKey + "\" must hold texts only";
      return false;
    }
    values.push_back(element.asString());
  }
  return true;
}

bool ParseRequestBody(const std::string& strBody, Json::Value& request, std::string& strError) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  // Set after strictMode, which writes a stackLimit of its own and would replace this one.
  builder.settings_["stackLimit"] = 64;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  bool bParsed = false;
  try {
    bParsed = reader->parse(strBody.data(), strBody.data() + strBody.size(), &request, &strError);
  } catch (const std::exception&) {
    // JsonCpp throws past its nesting limit: that body is not valid JSON either.
  }
  if (!bParsed) {
    // Replaces the parser's own report, and supplies a text where an exception left none.
    strError = "the request is not valid JSON";
    return false;
  }
  if (!request.isObject()) {
    strError = "the request must be a JSON object";
    return false;
  }
  return true;
}
