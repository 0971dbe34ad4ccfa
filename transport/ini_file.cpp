// CIniFile: section and key lookups in a settings file, read byte by byte into fixed buffers.
#include "transport/ini_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/path_sep.h"

namespace {

const size_t kLineSize = 1024;

bool IsBlank(char ch) { return ch == ' ' || ch == '\r'; }

bool IsComment(const char* szLine) { return szLine[0] == '#' || (szLine[0] == '/' && szLine[1] == '/'); }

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

// Copies pszText (null counts as empty) into szValue, cut to fit, the rest zero. pszText may be
// szValue itself.
void CopyText(char (&szValue)[1024], const char* pszText) {
  if (pszText == nullptr) pszText = "";
  const void* pEnd = memchr(pszText, '\0', sizeof(szValue) - 1);
  size_t nLen = pEnd ? static_cast<const char*>(pEnd) - pszText : sizeof(szValue) - 1;
  memmove(szValue, pszText, nLen);
  memset(szValue + nLen, 0, sizeof(szValue) - nLen);
}

// Gives the value of a key line (its "=" already cut off) to every key of its name not found yet,
// and answers how many those were. A key already found does not look at a later line, as a
// lookup of that key alone would have stopped before it.
size_t TakeKeyLine(char* szKeyPart, char* szValuePart, INI_KEY* pKeys, size_t nKeys) {
  const char* pszName = CIniFile::TrimBlanks(szKeyPart);
  if (pszName == nullptr || pszName[0] == '\0') return 0;
  const char* pszValue = nullptr;
  size_t nTaken = 0;
  for (size_t i = 0; i < nKeys; ++i) {
    if (pKeys[i].bFound || pKeys[i].pszKey == nullptr || strcmp(pszName, pKeys[i].pszKey) != 0) continue;
    if (pszValue == nullptr) pszValue = CIniFile::TrimBlanks(szValuePart);
    CopyText(pKeys[i].szValue, pszValue);
    pKeys[i].bFound = true;
    ++nTaken;
  }
  return nTaken;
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
    int nLen = snprintf(cPath, sizeof(cPath), "%s" FR_PATH_SEP "cfg" FR_PATH_SEP "%s", pszRoot, pszFileName);
    // A path cut to fit could name some other file: keep none, so lookups give the defaults.
    if (nLen < 0 || static_cast<size_t>(nLen) >= sizeof(cPath)) memset(cPath, 0, sizeof(cPath));
  }
  memcpy(szPath, cPath, sizeof(szPath));
  return 1;
}

const char* CIniFile::GetString(const char* pszSection, const char* pszKey, const char* pszDefault) {
  INI_KEY key;
  key.pszKey = pszKey;
  key.pszDefault = pszDefault;
  GetStrings(pszSection, &key, 1);
  return CopyValue(key.szValue);
}

void CIniFile::GetStrings(const char* pszSection, INI_KEY* pKeys, size_t nKeys) {
  for (size_t i = 0; i < nKeys; ++i) pKeys[i].bFound = false;
  bool bRead = ScanFile(pszSection, pKeys, nKeys);
  for (size_t i = 0; i < nKeys; ++i) {
    if (pKeys[i].bFound) continue;
    if (!bRead) printf("have   no   such   file \n");
    CopyText(pKeys[i].szValue, pKeys[i].pszDefault);
  }
}

// One pass over the file; each key takes the first key line of its name in the open section.
// Answers false when the file cannot be opened or a read fails (a folder opens but cannot be
// read): what was not found by then counts as missing.
bool CIniFile::ScanFile(const char* pszSection, INI_KEY* pKeys, size_t nKeys) {
  char szLine[kLineSize];
  char tmpstr[kLineSize];
  memset(szLine, 0, sizeof(szLine));
  memset(tmpstr, 0, sizeof(tmpstr));

  FILE* pFile = szPath[0] != '\0' ? fopen(szPath, "r") : nullptr;
  if (pFile == nullptr) return false;
  // The stream reads through a buffer of ours rather than one the C library allocates.
  char szStreamBuf[4096];
  setvbuf(pFile, szStreamBuf, _IOFBF, sizeof(szStreamBuf));

  // A header that does not fit tmpstr is never matched, rather than matched cut short.
  int nHeader = snprintf(tmpstr, sizeof(tmpstr), "[%s]", pszSection ? pszSection : "");
  size_t nHeaderLen = nHeader > 0 && static_cast<size_t>(nHeader) < sizeof(tmpstr) ? nHeader : 0;
  bool bSectionOpen = false;
  size_t nMissing = nKeys;
  bool bMoreLines = nMissing > 0;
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
    if (!bSectionOpen) continue;
    *pszEqual = '\0';
    nMissing -= TakeKeyLine(szLine, pszEqual + 1, pKeys, nKeys);
    if (nMissing == 0) break;
  }
  bool bRead = ferror(pFile) == 0;
  fclose(pFile);
  return bRead;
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

const char* CIniFile::CopyValue(const char* pszText) {
  CopyText(szValue, pszText);
  return szValue;
}
