// Copies into fixed-size character arrays that never write past their bounds.
#pragma once
#include <cstring>

// Copies pszSource (null counts as empty) into a zero-filled buffer, cut to nSize - 1 characters.
inline void CopyCut(char* pszBuffer, size_t nSize, const char* pszSource) {
  std::memset(pszBuffer, 0, nSize);
  if (pszSource == nullptr || nSize == 0) return;
  size_t nLength = std::strlen(pszSource);
  std::memcpy(pszBuffer, pszSource, nLength < nSize ? nLength : nSize - 1);
}

// Appends pszTail whole; false, with the buffer unchanged, when it does not fit.
inline bool AppendWhole(char* pszBuffer, size_t nSize, const char* pszTail) {
  size_t nHave = std::strlen(pszBuffer);
  size_t nTail = std::strlen(pszTail);
  if (nHave + nTail >= nSize) return false;
  std::memcpy(pszBuffer + nHave, pszTail, nTail + 1);
  return true;
}

// Appends as much of pszTail as fits, cutting it at nSize - 1 characters in all.
inline void AppendCut(char* pszBuffer, size_t nSize, const char* pszTail) {
  size_t nHave = std::strlen(pszBuffer);
  if (nHave + 1 >= nSize) return;
  CopyCut(pszBuffer + nHave, nSize - nHave, pszTail);
}
