// Writing JSON replies directly as text.
#include "standins/frserver/json_text.h"

#include <charconv>
#include <cmath>

#include "standins/comtrade/text_codec.h"

void AppendJsonString(std::string& strOut, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  // File names on the disk and texts in messages need not be UTF-8; a reply must be.
  std::string strWellFormed;
  if (!IsValidUtf8(text)) {
    CTextCodec("UTF-8", "UTF-8").ConvertKeepingBytes(text, strWellFormed);
    text = strWellFormed;
  }
  strOut += '"';
  for (char ch : text) {
    const unsigned char uch = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      strOut += '\\';
      strOut += ch;
    } else if (uch < 0x20) {
      strOut += "\\u00";
      strOut += kHex[uch >> 4];
      strOut += kHex[uch & 0xF];
    } else {
      strOut += ch;
    }
  }
  strOut += '"';
}

// Writes the shortest form into szBuffer (at least 32 bytes) and returns its end.
static char* WriteShortest(char* szBuffer, double dValue, bool bFloat) {
  if (bFloat) return std::to_chars(szBuffer, szBuffer + 32, static_cast<float>(dValue)).ptr;
  return std::to_chars(szBuffer, szBuffer + 32, dValue).ptr;
}

void AppendJsonNumber(std::string& strOut, double dValue, bool bFloat) {
  char szBuffer[32];
  if (!std::isfinite(dValue)) dValue = 0.0;
  strOut.append(szBuffer, WriteShortest(szBuffer, dValue, bFloat));
}

void AppendJsonValueText(std::string& strOut, double dValue, bool bFloat) {
  char szBuffer[34];
  szBuffer[0] = '"';
  char* pEnd = szBuffer + 1;
  if (!std::isnan(dValue)) pEnd = WriteShortest(szBuffer + 1, dValue, bFloat);
  *pEnd++ = '"';
  strOut.append(szBuffer, pEnd);
}
