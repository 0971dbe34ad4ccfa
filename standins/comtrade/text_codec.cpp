// Conversion of texts between character encodings with iconv.
#include "standins/comtrade/text_codec.h"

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
  // UTF-8 to UTF-8 is still checked, and bytes that are not well formed replaced.
  m_bCopy = m_bIdentity && !IsUtf8Name(m_strTo);
}

// Length of the well-formed UTF-8 sequence at the start of the text (RFC 3629: no overlong
// form, no surrogate, nothing above U+10FFFF); 0 when none starts there. The C library's own
// UTF-8 decoder is not used for this: it lets F4 90.. and the lead bytes F5 to F7 through.
static size_t Utf8SequenceLength(const char* pText, size_t nLeft) {
  const unsigned char chLead = static_cast<unsigned char>(pText[0]);
  if (chLead < 0x80) return 1;
  size_t nLength = 0;
  unsigned char chSecondLow = 0x80, chSecondHigh = 0xBF;  // the second byte's range depends on the lead
  if (chLead >= 0xC2 && chLead <= 0xDF) {
    nLength = 2;
  } else if (chLead >= 0xE0 && chLead <= 0xEF) {
    nLength = 3;
    if (chLead == 0xE0) chSecondLow = 0xA0;   // below: overlong
    if (chLead == 0xED) chSecondHigh = 0x9F;  // above: surrogates
  } else if (chLead >= 0xF0 && chLead <= 0xF4) {
    nLength = 4;
    if (chLead == 0xF0) chSecondLow = 0x90;   // below: overlong
    if (chLead == 0xF4) chSecondHigh = 0x8F;  // above: past U+10FFFF
  }
  if (nLength == 0 || nLength > nLeft) return 0;
  const unsigned char chSecond = static_cast<unsigned char>(pText[1]);
  if (chSecond < chSecondLow || chSecond > chSecondHigh) return 0;
  for (size_t i = 2; i < nLength; ++i) {
    if ((static_cast<unsigned char>(pText[i]) & 0xC0) != 0x80) return 0;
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

// A UTF-8 text made well formed: each byte that begins no well-formed sequence becomes its
// escape, or the replacement. A broken sequence thus costs one per byte and never swallows
// what follows.
static std::string WellFormedUtf8(std::string_view in, bool bEscapeBytes, const char* szReplacement) {
  std::string out;
  out.reserve(in.size());
  for (size_t nPos = 0; nPos < in.size();) {
    const size_t nLength = Utf8SequenceLength(in.data() + nPos, in.size() - nPos);
    if (nLength > 0) {
      out.append(in.data() + nPos, nLength);
      nPos += nLength;
      continue;
    }
    if (bEscapeBytes) AppendByteEscape(out, static_cast<unsigned char>(in[nPos]));
    else out += szReplacement;
    ++nPos;
  }
  return out;
}

bool CTextCodec::Run(std::string_view in, std::string& out, bool bEscapeBytes) const {
  out.clear();
  if (m_bCopy) {
    out.assign(in);
    return true;
  }
  const bool bFromUtf8 = IsUtf8Name(m_strFrom), bToUtf8 = IsUtf8Name(m_strTo);
  // A UTF-8 source is checked here rather than by iconv; "?" stays "?" in every target.
  std::string strWellFormed;
  if (bFromUtf8) strWellFormed = WellFormedUtf8(in, bEscapeBytes, bToUtf8 ? "\xEF\xBF\xBD" : "?");
  if (bFromUtf8 && bToUtf8) {
    out = std::move(strWellFormed);
    return true;
  }
  iconv_t cd = iconv_open(m_strTo.c_str(), m_strFrom.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  const char* szReplacement = bToUtf8 ? "\xEF\xBF\xBD" : "?";
  if (bFromUtf8) in = strWellFormed;
  char* pIn = const_cast<char*>(in.data());
  size_t nInLeft = in.size();
  char buffer[1024];
  while (nInLeft > 0) {
    char* pOut = buffer;
    size_t nOutLeft = sizeof buffer;
    const size_t nDone = iconv(cd, &pIn, &nInLeft, &pOut, &nOutLeft);
    out.append(buffer, pOut - buffer);
    if (nDone != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip the offending character and put the replacement in its place. From
    // UTF-8 that is a whole character the target lacks.
    size_t nSkip = bFromUtf8 ? Utf8SequenceLength(pIn, nInLeft) : 1;
    if (nSkip == 0) nSkip = 1;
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
  for (size_t nPos = 0; nPos < text.size();) {
    const size_t nLength = Utf8SequenceLength(text.data() + nPos, text.size() - nPos);
    if (nLength == 0) return false;
    nPos += nLength;
  }
  return true;
}
