// CIniFile: section and key lookups in a settings file, read byte by byte into fixed buffers.
#include "transport/ini_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/path_sep.h"

namespace {

const size_t kLineSize = 1024;

bool IsBlank(char ch) { return ch == ' ' || ch == '\r'; }

bool IsComment(const char* szLine) {
  return szLine[0] == '#' || (szLine[0] == '/' && szLine[1] == '/');
}

// Collects the bytes up to the next line feed into szLine, zero-terminated; 255 is a byte like any
// other. A line of nSize or more characters is read to its end and flagged in *pbTooLong, so that
// no part of it is taken for a line of its own. Answers false when the end of the file ended it.
bool ReadLine(FILE* pFile, char* szLine, size_t nSize, bool* pbTooLong) {
  size_t nLen = 0;
  *pbTooLong = false;
  for (;;) {
    int nByte = getc(pFile);
    if (nByte == EOF || nByte == '\n') {
      szLine[nLen] = '\0';
      return nByte != EOF;
    }
    if (nLen + 1 < nSize) {
      szLine[nLen++] = static_cast<char>(nByte);
    } else {
      *pbTooLong = true;
    }
  }
}

// True when the key part of a key line (its "=" already cut off) names pszKey.
bool KeyMatches(char* szKeyPart, const char* pszKey) {
  const char* pszName = CIniFile::TrimBlanks(szKeyPart);
  return pszName != nullptr && pszName[0] != '\0' && strcmp(pszName, pszKey) == 0;
}

}  // namespace

CIniFile::CIniFile(const char* pszFileName) {
  memset(szPath, 0, sizeof(szPath));
  memset(szValue, 0, sizeof(szValue));
  GetCfgPath(pszFileName);
}

int CIniFile::GetCfgPath(const char* pszFileName) {
  char cPath[256];
  memset(cPath, 0, sizeof(cPath));
  // An empty root counts as unset: it would name a file below the file system's root.
  const char* pszRoot = getenv("KXROOT");
  if (pszRoot != nullptr && pszRoot[0] != '\0' && pszFileName != nullptr) {
    int nLen = snprintf(cPath, sizeof(cPath), "%s" FR_PATH_SEP "cfg" FR_PATH_SEP "%s", pszRoot,
                        pszFileName);
    // A path cut to fit could name some other file: keep none, so lookups give the defaults.
    if (nLen < 0 || static_cast<size_t>(nLen) >= sizeof(cPath)) memset(cPath, 0, sizeof(cPath));
  }
  memcpy(szPath, cPath, sizeof(szPath));
  return 1;
}

const char* CIniFile::GetString(const char* pszSection, const char* pszKey,
                                const char* pszDefault) {
  char szLine[kLineSize];
  char tmpstr[kLineSize];
  memset(szLine, 0, sizeof(szLine));
  memset(tmpstr, 0, sizeof(tmpstr));

  FILE* pFile = szPath[0] != '\0' ? fopen(szPath, "r") : nullptr;
  if (pFile == nullptr) {
    printf("have   no   such   file \n");
    return CopyValue(pszDefault);
  }
  // The stream reads through a buffer of ours rather than one the C library allocates.
  char szStreamBuf[4096];
  setvbuf(pFile, szStreamBuf, _IOFBF, sizeof(szStreamBuf));

  // A header that does not fit tmpstr is never matched, rather than matched cut short.
  int nHeader = snprintf(tmpstr, sizeof(tmpstr), "[%s]", pszSection ? pszSection : "");
  size_t nHeaderLen = nHeader > 0 && static_cast<size_t>(nHeader) < sizeof(tmpstr) ? nHeader : 0;
  bool bSectionOpen = false;
  bool bMoreLines = true;
  while (bMoreLines) {
    bool bTooLong = false;
    bMoreLines = ReadLine(pFile, szLine, sizeof(szLine), &bTooLong);
    if (bTooLong || IsComment(szLine)) continue;
    char* pszEqual = strchr(szLine, '=');
    if (pszEqual == nullptr) {
      // Any other header ends the wanted section: its keys belong to that other section.
      if (szLine[0] == '[') {
        bSectionOpen = nHeaderLen > 0 && strncmp(szLine, tmpstr, nHeaderLen) == 0;
      }
      continue;
    }
    if (!bSectionOpen || pszKey == nullptr) continue;
    *pszEqual = '\0';
    if (!KeyMatches(szLine, pszKey)) continue;
    fclose(pFile);
    return CopyValue(TrimBlanks(pszEqual + 1));
  }
  fclose(pFile);
  return CopyValue(pszDefault);
}

uint64_t CIniFile::GetUInt64(const char* pszSection, const char* pszKey, const char* pszDefault) {
  return strtoull(GetString(pszSection, pszKey, pszDefault), nullptr, 0);
}

char* CIniFile::TrimBlanks(char* pszText) {
  if (pszText == nullptr) return nullptr;
  size_t nLen = strlen(pszText);
  if (nLen == 0) return nullptr;
  while (nLen > 0 && IsBlank(pszText[nLen - 1])) pszText[--nLen] = '\0';
  size_t nStart = 0;
  while (nStart < nLen && IsBlank(pszText[nStart])) ++nStart;
  return pszText + nStart;
}

// Copies pszText (null counts as empty) into szValue, cut to fit, and returns szValue. pszText may
// be the previous value itself, handed back as a default.
const char* CIniFile::CopyValue(const char* pszText) {
  if (pszText == nullptr) pszText = "";
  const void* pEnd = memchr(pszText, '\0', sizeof(szValue) - 1);
  size_t nLen = pEnd ? static_cast<const char*>(pEnd) - pszText : sizeof(szValue) - 1;
  memmove(szValue, pszText, nLen);
  memset(szValue + nLen, 0, sizeof(szValue) - nLen);
  return szValue;
}
