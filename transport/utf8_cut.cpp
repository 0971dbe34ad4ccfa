// Utf8PrefixLength: where a UTF-8 text may be cut within a byte bound.
#include "transport/utf8_cut.h"

#include <cstring>

namespace {

bool IsContinuation(unsigned char ch) { return (ch & 0xC0) == 0x80; }

// The length a lead byte announces, 0 for a byte that leads no character.
size_t SequenceLength(unsigned char ch) {
  if (ch < 0x80) return 1;
  if (ch >= 0xC2 && ch <= 0xDF) return 2;
  if (ch >= 0xE0 && ch <= 0xEF) return 3;
  if (ch >= 0xF0 && ch <= 0xF4) return 4;
  return 0;
}

}  // namespace

size_t Utf8PrefixLength(const char* pszText, size_t nMax) {
  size_t nLength = strnlen(pszText, nMax + 1);
  if (nLength <= nMax) return nLength;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pszText);
  if (!IsContinuation(p[nMax])) return nMax;
  // Back over at most three continuation bytes to the lead byte of the character cut through.
  for (size_t nBack = 1; nBack <= 3 && nBack <= nMax; ++nBack) {
    size_t nLead = nMax - nBack;
    if (IsContinuation(p[nLead])) continue;
    size_t nSequence = SequenceLength(p[nLead]);
    if (nSequence <= nBack) return nMax;  // the character before the bound is complete
    for (size_t i = nLead + 1; i < nLead + nSequence; ++i) {
      if (!IsContinuation(p[i])) return nMax;  // no character: nothing to keep whole
    }
    return nLead;
  }
  return nMax;
}
