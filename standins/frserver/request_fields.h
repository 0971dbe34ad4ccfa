// Reading the members of a request document with their types checked.
#pragma once
#include <string>
#include <vector>

#include <json/value.h>

// Each reader answers false, with strError set, when the member has another type than it
// should; an absent or null member is an error only where it is required.
bool ReadTextMember(const Json::Value& request, const char* szKey, bool bRequired, std::string& strValue,
                    std::string& strError);
bool ReadIntMember(const Json::Value& request, const char* szKey, int& nValue, std::string& strError);
bool ReadTextListMember(const Json::Value& request, const char* szKey, std::vector<std::string>& values,
                        std::string& strError);

// Parses a request body strictly: one JSON object, nothing after it, nesting bounded.
bool ParseRequestBody(const std::string& strBody, Json::Value& request, std::string& strError);
