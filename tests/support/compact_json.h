// A JSON document written as the plug-in writes its requests: compact, keys in byte order, one line feed.
#pragma once
#include <json/json.h>

#include <string>

// For targets that link jsoncpp.
inline std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value) + "\n";
}
