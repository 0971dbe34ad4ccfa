// Masks the values of a PostgreSQL connection's settings in the messages libpq and the server give.
#include "platform/posix/postgres_message.h"

#include <libpq-fe.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

extern char** environ;

namespace {

// The server cuts a name to 63 bytes, on a whole character, before it quotes it back.
const size_t kNameMax = 63;
const size_t kLongestCharacter = 4;
// Shorter values (flags such as "0" or "1") are not secrets and would eat every digit.
const size_t kShortest = 2;

bool IsWordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80) != 0; }

// The parts of a value are what lists, URIs and option texts separate: a host name, an address
// or "verify-full" stays one part.
bool IsPartByte(char c) { return IsWordByte(c) || c == '-' || c == '.'; }

// A text that begins or ends with a letter or digit matches only where no letter or digit goes on
// beside it, so that the value "require" leaves "required" whole.
bool MatchesAt(const std::string& strText, size_t nAt, const std::string& strPattern) {
  if (strText.compare(nAt, strPattern.size(), strPattern) != 0) return false;
  size_t nEnd = nAt + strPattern.size();
  if (IsWordByte(strPattern.front()) && nAt > 0 && IsWordByte(strText[nAt - 1])) return false;
  if (IsWordByte(strPattern.back()) && nEnd < strText.size() && IsWordByte(strText[nEnd])) return false;
  return true;
}

// libpq's messages on one line: they end in a line feed and may go on over indented lines.
std::string OneLine(const std::string& strMessage) {
  std::string strLine;
  for (char c : strMessage) {
    bool bBreak = c == '\n' || c == '\r' || c == '\t';
    if (!bBreak) {
      strLine += c;
    } else if (!strLine.empty() && strLine.back() != ' ') {
      strLine += ' ';
    }
  }
  while (!strLine.empty() && strLine.back() == ' ') strLine.pop_back();
  return strLine;
}

// Keywords whose values the plug-in sets itself ("on", "UTF8", ...); a user's options were added
// from the connection string.
bool IsOwnSetting(const char* pszKeyword) {
  for (const char* pszOwn : {"options", "client_encoding", "fallback_application_name"}) {
    if (std::strcmp(pszKeyword, pszOwn) == 0) return true;
  }
  return false;
}

struct COptionsFreer {
  void operator()(PQconninfoOption* pOptions) const { PQconninfoFree(pOptions); }
};

}  // namespace

void CValueMask::Add(const std::string& strKeyword, const std::string& strValue) {
  if (strcasecmp(strValue.c_str(), m_strDatabase.c_str()) == 0) return;
  AddPattern(strKeyword, strValue);
  for (size_t nLength = kNameMax + 1 - kLongestCharacter; nLength <= kNameMax && nLength < strValue.size(); ++nLength) {
    AddPattern(strKeyword, strValue.substr(0, nLength));
  }
  for (size_t nAt = 0; nAt < strValue.size();) {
    size_t nEnd = nAt;
    while (nEnd < strValue.size() && IsPartByte(strValue[nEnd])) ++nEnd;
    if (nEnd > nAt && strcasecmp(strValue.substr(nAt, nEnd - nAt).c_str(), m_strDatabase.c_str()) != 0) {
      AddPattern(strKeyword, strValue.substr(nAt, nEnd - nAt));
    }
    nAt = std::max(nEnd, nAt + 1);
  }
}

void CValueMask::AddEnvironment() {
  for (char** ppszVariable = environ; ppszVariable != nullptr && *ppszVariable != nullptr; ++ppszVariable) {
    const char* pszEqual = std::strchr(*ppszVariable, '=');
    if (std::strncmp(*ppszVariable, "PG", 2) != 0 || pszEqual == nullptr) continue;
    Add(std::string(*ppszVariable, static_cast<size_t>(pszEqual - *ppszVariable)), pszEqual + 1);
  }
}

void CValueMask::AddConnection(pg_conn* pConn) {
  std::unique_ptr<PQconninfoOption, COptionsFreer> pOptions(pConn != nullptr ? PQconninfo(pConn) : nullptr);
  for (PQconninfoOption* pOption = pOptions.get(); pOption != nullptr && pOption->keyword != nullptr; ++pOption) {
    if (pOption->val == nullptr || IsOwnSetting(pOption->keyword)) continue;
    if (pOption->compiled != nullptr && std::strcmp(pOption->val, pOption->compiled) == 0) continue;
    Add(pOption->keyword, pOption->val);
  }
}

std::string CValueMask::Masked(const char* pszMessage) const {
  const std::string strMessage = pszMessage != nullptr ? pszMessage : "";
  std::string strMasked;
  // One pass, so that no keyword put in is taken for a value.
  for (size_t nAt = 0; nAt < strMessage.size();) {
    auto pMatch = std::find_if(m_patterns.begin(), m_patterns.end(),
                               [&](const auto& pattern) { return MatchesAt(strMessage, nAt, pattern.first); });
    if (pMatch == m_patterns.end()) {
      strMasked += strMessage[nAt++];
      continue;
    }
    strMasked += "<" + pMatch->second + ">";
    nAt += pMatch->first.size();
  }
  return OneLine(strMasked);
}

void CValueMask::AddPattern(const std::string& strKeyword, const std::string& strText) {
  if (strText.size() < kShortest) return;
  for (const auto& pattern : m_patterns) {
    if (pattern.first == strText) return;
  }
  auto pAt = std::find_if(m_patterns.begin(), m_patterns.end(),
                          [&](const auto& pattern) { return pattern.first.size() < strText.size(); });
  m_patterns.insert(pAt, {strText, strKeyword});
}
