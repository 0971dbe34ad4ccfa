// Each member checked on its own; the times by their shape and the ranges of their fields, so
// that a request the server would refuse is answered here in the same words every time.
#include "viewer/live/details/search_request.h"

#include <json/json.h>

#include <algorithm>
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

constexpr size_t kLongestTime = 29;  // "YYYY-MM-DD HH:MM:SS." and nine digits
const char kTimeForm[] = "\"YYYY-MM-DD[ HH:MM[:SS[.fffffffff]]]\"";

// strText ("YYYY-MM-DD", then " " or "T" and "HH:MM", then ":SS", then "." and 1 to 9 digits, each
// part optional after the date) as "YYYY-MM-DD HH:MM:SS.ffffff", a missing part at its earliest
// (bLatest: its latest), so that two times compare as texts; false for another form or a field
// out of its range.
bool FullTime(const std::string& strText, bool bLatest, std::string& strFull) {
  const std::string& t = strText;
  const size_t n = t.size();
  if (n < 10 || !DigitsAt(t, 0, 4, 0, 9999) || t[4] != '-' || !DigitsAt(t, 5, 2, 1, 12) || t[7] != '-' ||
      !DigitsAt(t, 8, 2, 1, 31)) {
    return false;
  }
  // " HH:MM:SS.ffffff": the hour at 1, the minute at 4, the second at 7, the fraction at 10.
  std::string strRest = bLatest ? " 23:59:59.999999" : " 00:00:00.000000";
  if (n > 10) {
    if ((t[10] != ' ' && t[10] != 'T') || n < 16 || !DigitsAt(t, 11, 2, 0, 23) || t[13] != ':' ||
        !DigitsAt(t, 14, 2, 0, 59)) {
      return false;
    }
    strRest.replace(1, 5, t, 11, 5);
  }
  if (n > 16) {
    if (n < 19 || t[16] != ':' || !DigitsAt(t, 17, 2, 0, 60)) return false;
    strRest.replace(7, 2, t, 17, 2);
  }
  if (n > 19) {
    const size_t nDigits = n - 20;
    if (t[19] != '.' || nDigits < 1 || nDigits > 9 || !DigitsAt(t, 20, nDigits, 0, 999999999)) return false;
    std::string strFraction = t.substr(20, std::min<size_t>(nDigits, 6));
    strFraction.append(6 - strFraction.size(), bLatest ? '9' : '0');
    strRest.replace(10, 6, strFraction);
  }
  strFull = t.substr(0, 10) + strRest;
  return true;
}

bool ReadTime(const Json::Value& request, const char* pszKey, bool bLatest, std::string& strOut, std::string& strFull,
              std::string& strError) {
  if (!ReadOptionalText(request, pszKey, kLongestTime, strOut, strError) ||
      (!strOut.empty() && !FullTime(strOut, bLatest, strFull))) {
    strError = Quoted(pszKey) + " must be a time " + kTimeForm;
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
  std::string strFirst, strLast;  // the range's ends in full
  if (!OnlyKnownMembers(request, strError) || !ReadOptionalText(request, "text", kMaxText, search.strText, strError) ||
      !ReadTime(request, "from", false, search.strFrom, strFirst, strError) ||
      !ReadTime(request, "to", true, search.strTo, strLast, strError) ||
      !ReadOptionalText(request, "after", kMaxAfter, search.strAfter, strError) ||
      !ReadLimit(request, search.nLimit, strError) || !ReadGroups(request, search.groups, strError)) {
    return false;
  }
  if (!strFirst.empty() && !strLast.empty() && strFirst > strLast) {
    strError = "\"from\" must not come after \"to\"";
    return false;
  }
  return true;
}
