// Conversion of texts between character encodings (iconv), for channel names in other code pages.
#pragma once
#include <string>
#include <string_view>

class CTextCodec {
 public:
  CTextCodec(std::string strFrom, std::string strTo);

  // True when both names denote the same encoding, so well-formed texts pass unchanged.
  bool IsIdentity() const { return m_bIdentity; }

  // The text in the target encoding. A byte sequence that is not valid in the source, or a
  // character the target lacks, becomes the target's replacement ("?", or U+FFFD in UTF-8).
  // Answers false only when the system knows one of the encodings not.
  bool Convert(std::string_view in, std::string& out) const;

  // As Convert, but each source byte that cannot be decoded becomes the text "\xNN" (its value in
  // hexadecimal): texts that differ only in such bytes stay different, in every code page.
  bool ConvertKeepingBytes(std::string_view in, std::string& out) const;

 private:
  bool Run(std::string_view in, std::string& out, bool bEscapeBytes) const;

  std::string m_strFrom, m_strTo;
  bool m_bIdentity = false;
  bool m_bCopy = false;
};

// True when the system can convert between this encoding and UTF-8.
bool IsKnownEncoding(const std::string& strEncoding);

// True when the text is well-formed UTF-8 as RFC 3629 has it: no overlong form, no surrogate,
// no code point above U+10FFFF.
bool IsValidUtf8(std::string_view text);
