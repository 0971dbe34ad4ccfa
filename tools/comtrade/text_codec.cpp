// Conversion of texts between character encodings with iconv.
#include "tools/comtrade/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <cctype>
#include <utility>

// "utf-8", "UTF8" and "Utf_8" all become "UTF8", so equal encodings are recognised.
static std::string CanonicalName(const std::string& strName) {
  std::string strCanon;
  for (char ch : strName) {
    if (ch == '-' || ch == '_') continue;
    strCanon += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  return strCanon;
}

static bool IsUtf8Name(const std::string& strName) { return CanonicalName(strName) == "UTF8"; }

CTextCodec::CTextCodec(std::string strFrom, std::string strTo)
    : m_strFrom(std::move(strFrom)), m_strTo(std::move(strTo)) {
  m_bIdentity = CanonicalName(m_strFrom) == CanonicalName(m_strTo);
  // UTF-8 to UTF-8 still runs through iconv, which replaces bytes that are not well formed.
  m_bCopy = m_bIdentity && !IsUtf8Name(m_strTo);
}

// Length of the well-formed UTF-8 sequence at the start of the text; 1 when there is none, so
// that a broken sequence costs one replacement per byte and never swallows what follows.
static size_t Utf8SequenceLength(const char* pText, size_t nLeft) {
  const unsigned char chLead = static_cast<unsigned char>(pText[0]);
  size_t nLength = 1;
  if (chLead >= 0xF0 && chLead <= 0xF4) nLength = 4;
  else if (chLead >= 0xE0 && chLead <= 0xEF) nLength = 3;
  else if (chLead >= 0xC2 && chLead <= 0xDF) nLength = 2;
  if (nLength > nLeft) return 1;
  for (size_t i = 1; i < nLength; ++i) {
    if ((static_cast<unsigned char>(pText[i]) & 0xC0) != 0x80) return 1;
  }
  return nLength;
}

bool CTextCodec::Convert(std::string_view in, std::string& out) const { return Run(in, out, false); }

bool CTextCodec::ConvertKeepingBytes(std::string_view in, std::string& out) const { return Run(in, out, true); }

// "\xC1" for the byte 0xC1.
static void AppendByteEscape(std::string& out, unsigned char chByte) {
  static const char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[chByte >> 4];
  out += kHex[chByte & 0xF];
}

bool CTextCodec::Run(std::string_view in, std::string& out, bool bEscapeBytes) const {
  out.clear();
  if (m_bCopy) {
    out.assign(in);
    return true;
  }
  iconv_t cd = iconv_open(m_strTo.c_str(), m_strFrom.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  const bool bFromUtf8 = IsUtf8Name(m_strFrom);
  const char* szReplacement = IsUtf8Name(m_strTo) ? "\xEF\xBF\xBD" : "?";
  char* pIn = const_cast<char*>(in.data());
  size_t nInLeft = in.size();
  char buffer[1024];
  while (nInLeft > 0) {
    char* pOut = buffer;
    size_t nOutLeft = sizeof buffer;
    const size_t nDone = iconv(cd, &pIn, &nInLeft, &pOut, &nOutLeft);
    out.append(buffer, pOut - buffer);
    if (nDone != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip the offending character and put the replacement in its place.
    const size_t nSkip = bFromUtf8 ? Utf8SequenceLength(pIn, nInLeft) : 1;
    if (bEscapeBytes) {
      for (size_t i = 0; i < nSkip; ++i) AppendByteEscape(out, static_cast<unsigned char>(pIn[i]));
    } else {
      out += szReplacement;
    }
    pIn += nSkip;
    nInLeft -= nSkip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* pOut = buffer;
  size_t nOutLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &pOut, &nOutLeft);  // the shift back to the initial state, if any
  out.append(buffer, pOut - buffer);
  iconv_close(cd);
  return true;
}

bool IsKnownEncoding(const std::string& strEncoding) {
  iconv_t cd = iconv_open("UTF-8", strEncoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

bool IsValidUtf8(std::string_view text) {
  std::string strChecked;
  CTextCodec("UTF-8", "UTF-8").Convert(text, strChecked);
  return strChecked == text;
}
