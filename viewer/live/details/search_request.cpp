// Each member checked on its own; the times by their shape and the ranges of their fields, so
// that a request the server would refuse is answered here in the same words every time.
#include "viewer/live/details/search_request.h"

#include <json/json.h>

#include <set>

namespace {

constexpr size_t kMaxText = 256, kMaxAfter = 4096;

std::string Quoted(const char* pszKey) { return std::string("\"") + pszKey + "\""; }

// An optional text member: absent or a text without zero bytes of at most nMax bytes.
bool ReadOptionalText(const Json::Value& request, const char* pszKey, size_t nMax, std::string& strOut,
                      std::string& strError) {
  const Json::Value& value = request[pszKey];
  if (value.isNull()) return true;
  if (!value.isString()) {
    strError = Quoted(pszKey) + " must be a text";
    return false;
  }
  strOut = value.asString();
  if (strOut.size() > nMax || strOut.find('\0') != std::string::npos) {
    strError = Quoted(pszKey) + " must be a text of at most " + std::to_string(nMax) + " bytes without zero bytes";
    return false;
  }
  return true;
}

bool DigitsAt(const std::string& strText, size_t nFirst, size_t nCount, int nLow, int nHigh) {
  int nValue = 0;
  for (size_t i = nFirst; i < nFirst + nCount; ++i) {
    if (strText[i] < '0' || strText[i] > '9') return false;
    nValue = nValue * 10 + (strText[i] - '0');
  }
  return nValue >= nLow && nValue <= nHigh;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or that with 1 to 6 digits of a fraction.
bool IsTimeText(const std::string& strText) {
  const size_t n = strText.size();
  if (n != 10 && n != 19 && (n < 21 || n > 26)) return false;
  if (!DigitsAt(strText, 0, 4, 0, 9999) || strText[4] != '-' || !DigitsAt(strText, 5, 2, 1, 12) || strText[7] != '-' ||
      !DigitsAt(strText, 8, 2, 1, 31)) {
    return false;
  }
  if (n == 10) return true;
  if (strText[10] != ' ' || !DigitsAt(strText, 11, 2, 0, 23) || strText[13] != ':' ||
      !DigitsAt(strText, 14, 2, 0, 59) || strText[16] != ':' || !DigitsAt(strText, 17, 2, 0, 60)) {
    return false;
  }
  return n == 19 || (strText[19] == '.' && DigitsAt(strText, 20, n - 20, 0, 999999));
}

// The time in full, a missing part as its earliest (bLatest: latest) value, so that two compare
// as texts.
std::string FullTime(const std::string& strText, bool bLatest) {
  const char* pszRest = bLatest ? " 23:59:59.999999" : " 00:00:00.000000";
  if (strText.size() == 10) return strText + pszRest;
  if (strText.size() == 19) return strText + (pszRest + 9);
  return strText + std::string(26 - strText.size(), bLatest ? '9' : '0');
}

bool ReadTime(const Json::Value& request, const char* pszKey, std::string& strOut, std::string& strError) {
  if (!ReadOptionalText(request, pszKey, 26, strOut, strError)) {
    strError = Quoted(pszKey) + " must be a time \"YYYY-MM-DD[ HH:MM:SS[.ffffff]]\"";
    return false;
  }
  if (!strOut.empty() && !IsTimeText(strOut)) {
    strError = Quoted(pszKey) + " must be a time \"YYYY-MM-DD[ HH:MM:SS[.ffffff]]\"";
    return false;
  }
  return true;
}

bool ReadLimit(const Json::Value& request, int& nLimit, std::string& strError) {
  const Json::Value& value = request["limit"];
  if (value.isNull()) return true;
  if (!value.isInt() || value.asInt() < 1 || value.asInt() > kLongestSearchPage) {
    strError = "\"limit\" must be a whole number from 1 to " + std::to_string(kLongestSearchPage);
    return false;
  }
  nLimit = value.asInt();
  return true;
}

bool ReadGroups(const Json::Value& request, std::vector<std::string>& groups, std::string& strError) {
  const Json::Value& value = request["groups"];
  if (value.isNull()) return true;
  strError = "\"groups\" must be a list of at most " + std::to_string(kMaxSearchGroups) +
             " group codes, each a non-empty text without zero bytes";
  if (!value.isArray() || value.size() > kMaxSearchGroups) return false;
  std::set<std::string> seen;
  for (const Json::Value& group : value) {
    if (!group.isString() || group.asString().empty() || group.asString().find('\0') != std::string::npos) return false;
    if (seen.insert(group.asString()).second) groups.push_back(group.asString());
  }
  strError.clear();
  return true;
}

bool OnlyKnownMembers(const Json::Value& request, std::string& strError) {
  static const char* const kKnown[] = {"text", "from", "to", "groups", "limit", "after"};
  for (const std::string& strName : request.getMemberNames()) {
    bool bKnown = false;
    for (const char* pszKnown : kKnown) bKnown = bKnown || strName == pszKnown;
    if (!bKnown) {
      strError = "a search has no member \"" + strName + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadSearchRequest(const Json::Value& request, CSearchRequest& search, std::string& strError) {
  if (!request.isObject()) {
    strError = "the request is not a JSON object";
    return false;
  }
  if (!OnlyKnownMembers(request, strError) || !ReadOptionalText(request, "text", kMaxText, search.strText, strError) ||
      !ReadTime(request, "from", search.strFrom, strError) || !ReadTime(request, "to", search.strTo, strError) ||
      !ReadOptionalText(request, "after", kMaxAfter, search.strAfter, strError) ||
      !ReadLimit(request, search.nLimit, strError) || !ReadGroups(request, search.groups, strError)) {
    return false;
  }
  if (!search.strFrom.empty() && !search.strTo.empty() &&
      FullTime(search.strFrom, false) > FullTime(search.strTo, true)) {
    strError = "\"from\" must not come after \"to\"";
    return false;
  }
  return true;
}
