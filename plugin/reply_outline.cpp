// The outline of a reply: members and array elements found by their brackets, quotes and commas.
#include "plugin/reply_outline.h"

#include <cstring>

namespace {

// The blanks the strict reader skips between tokens.
bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

const char* SkipBlanks(const char* p, const char* pEnd) {
  while (p < pEnd && IsBlank(*p)) ++p;
  return p;
}

// p stands on the opening quote; answers the position after the closing one, or null. A
// backslash takes the next byte with it, as the reader reads a text.
const char* SkipText(const char* p, const char* pEnd) {
  for (++p; p < pEnd; ++p) {
    if (*p == '\\') {
      ++p;
    } else if (*p == '"') {
      return p + 1;
    }
  }
  return nullptr;
}

// p stands on "[" or "{"; answers the position after the bracket that closes it, counting both
// kinds alike (the reader tells a wrong pairing), or null. A zero byte outside a text would end
// the reader's document there, so the outline declines it.
const char* SkipNested(const char* p, const char* pEnd) {
  size_t nDepth = 0;
  while (p < pEnd) {
    char ch = *p;
    if (ch == '"') {
      p = SkipText(p, pEnd);
      if (p == nullptr) return nullptr;
      continue;
    }
    if (ch == '\0') return nullptr;
    if (ch == '[' || ch == '{') {
      ++nDepth;
    } else if ((ch == ']' || ch == '}') && --nDepth == 0) {
      return p + 1;
    }
    ++p;
  }
  return nullptr;
}

// A number or a literal runs up to the next blank or structural byte.
bool EndsBareValue(char ch) {
  return IsBlank(ch) || ch == ',' || ch == ']' || ch == '}' || ch == '[' || ch == '{' || ch == '"' || ch == ':' ||
         ch == '\0';
}

// p stands on the first byte of a value; answers the position after it, or null.
const char* SkipValue(const char* p, const char* pEnd) {
  if (p >= pEnd) return nullptr;
  if (*p == '"') return SkipText(p, pEnd);
  if (*p == '[' || *p == '{') return SkipNested(p, pEnd);
  const char* pStart = p;
  while (p < pEnd && !EndsBareValue(*p)) ++p;
  if (p == pStart || (p < pEnd && *p == '\0')) return nullptr;
  return p;
}

}  // namespace

bool FindLastArrayMember(const std::string& strText, const char* pszKey, TEXT_SPAN& array) {
  const char* pBegin = strText.data();
  const char* pEnd = pBegin + strText.size();
  const char* p = pBegin;
  // The reader skips a byte-order mark at the very start.
  if (strText.compare(0, 3, "\xEF\xBB\xBF") == 0) p += 3;
  p = SkipBlanks(p, pEnd);
  if (p == pEnd || *p != '{') return false;
  p = SkipBlanks(p + 1, pEnd);
  const size_t nKeyLength = std::strlen(pszKey);
  bool bFound = false;
  while (p < pEnd && *p == '"') {
    const char* pKey = p + 1;
    p = SkipText(p, pEnd);
    if (p == nullptr) return false;
    const size_t nLength = static_cast<size_t>(p - 1 - pKey);
    // An escape could spell the name in other bytes.
    if (std::memchr(pKey, '\\', nLength) != nullptr) return false;
    const bool bKey = nLength == nKeyLength && std::memcmp(pKey, pszKey, nLength) == 0;
    p = SkipBlanks(p, pEnd);
    if (p == pEnd || *p != ':') return false;
    p = SkipBlanks(p + 1, pEnd);
    const char* pValue = p;
    p = SkipValue(p, pEnd);
    if (p == nullptr) return false;
    if (bKey) {
      // A later member of the same name counts, as with the reader.
      bFound = *pValue == '[';
      array.nBegin = static_cast<size_t>(pValue - pBegin);
      array.nEnd = static_cast<size_t>(p - pBegin);
    }
    p = SkipBlanks(p, pEnd);
    if (p == pEnd) return false;
    if (*p == '}') return bFound;
    if (*p != ',') return false;
    p = SkipBlanks(p + 1, pEnd);
  }
  return false;
}

CArrayElements::CArrayElements(const std::string& strText, const TEXT_SPAN& array)
    : m_pText(strText.data()), m_p(strText.data() + array.nBegin + 1), m_pLast(strText.data() + array.nEnd - 1) {}

bool CArrayElements::Next(TEXT_SPAN& element) {
  if (m_bBroken || m_p > m_pLast) return false;
  const char* p = SkipBlanks(m_p, m_pLast);
  if (m_bFirst && p == m_pLast && *p == ']') {
    m_p = m_pLast + 1;
    return false;
  }
  m_bFirst = false;
  const char* pElement = p;
  p = SkipValue(p, m_pLast);
  if (p == nullptr) {
    m_bBroken = true;
    return false;
  }
  element.nBegin = static_cast<size_t>(pElement - m_pText);
  element.nEnd = static_cast<size_t>(p - m_pText);
  p = SkipBlanks(p, m_pLast);
  if (p == m_pLast && *p == ']') {
    m_p = m_pLast + 1;
  } else if (p < m_pLast && *p == ',') {
    m_p = p + 1;
  } else {
    m_bBroken = true;
    return false;
  }
  return true;
}
