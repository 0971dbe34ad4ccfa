// Splitting a COMTRADE 2013 single file into its sections.
#include "standins/comtrade/cff_splitter.h"

#include <cctype>

#include "standins/comtrade/text_fields.h"

namespace {

std::string UpperCase(std::string_view text) {
  std::string strUpper(text);
  for (char& ch : strUpper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return strUpper;
}

// The line with every run of blanks made one blank and no blank beside a colon, upper case:
// "--  File   Type :  dat  binary : 12 --" becomes "-- FILE TYPE:DAT BINARY:12 --".
std::string NormalisedMarker(std::string_view line) {
  std::string strOut;
  bool bBlank = false;
  for (char ch : TrimBlanks(line)) {
    if (ch == ' ' || ch == '\t') {
      bBlank = true;
      continue;
    }
    if (bBlank && ch != ':' && !strOut.empty() && strOut.back() != ':') strOut += ' ';
    bBlank = false;
    strOut += ch;
  }
  return UpperCase(strOut);
}

// For a section line such as "--- file type: DAT BINARY: 1234 ---", the text after "file type:"
// without the closing dashes, upper case ("DAT BINARY:1234"); empty for other lines. Recorders
// write the markers loosely: any number of dashes (at least one before), blanks and letter
// case, and blanks in place of the colon ("--- file type  CFG ---").
std::string SectionType(std::string_view line) {
  const std::string strLine = NormalisedMarker(line);
  size_t nStart = strLine.find_first_not_of('-');
  if (nStart == 0 || nStart == std::string::npos) return std::string();
  if (strLine[nStart] == ' ') ++nStart;
  static const char kLabel[] = "FILE TYPE";
  if (strLine.compare(nStart, sizeof kLabel - 1, kLabel) != 0) return std::string();
  nStart += sizeof kLabel - 1;
  if (nStart >= strLine.size() || (strLine[nStart] != ':' && strLine[nStart] != ' ')) return std::string();
  std::string_view type(strLine);
  type.remove_prefix(nStart + 1);
  while (!type.empty() && type.back() == '-') type.remove_suffix(1);
  return std::string(TrimBlanks(type));
}

// The start of the line after the one at nStart; nLineEnd gets where that line's text ends.
size_t NextLineStart(std::string_view file, size_t nStart, size_t& nLineEnd) {
  nLineEnd = file.find_first_of("\r\n", nStart);
  if (nLineEnd == std::string_view::npos) return nLineEnd = file.size();
  size_t nNext = nLineEnd + 1;
  if (file[nLineEnd] == '\r' && nNext < file.size() && file[nNext] == '\n') ++nNext;
  return nNext;
}

// The binary section: its announced number of bytes after the section line, at most the rest.
// The count follows the type after a colon or a blank ("DAT BINARY:1234", "DAT BINARY 1234").
std::string_view BinarySection(std::string_view file, size_t nStart, const std::string& strType) {
  const size_t nSeparator = strType.find_last_of(": ");
  int64_t nBytes = -1;
  if (nSeparator != std::string::npos && !ParseInt64(std::string_view(strType).substr(nSeparator + 1), nBytes)) {
    nBytes = -1;
  }
  std::string_view rest = file.substr(nStart);
  if (nBytes >= 0 && static_cast<uint64_t>(nBytes) < rest.size()) rest = rest.substr(0, nBytes);
  return rest;
}

std::string_view* TextSection(CCffSections& sections, const std::string& strType) {
  if (strType.compare(0, 3, "CFG") == 0) return &sections.m_cfg;
  if (strType.compare(0, 3, "INF") == 0) return &sections.m_inf;
  if (strType.compare(0, 3, "HDR") == 0) return &sections.m_hdr;
  if (strType.compare(0, 3, "DAT") == 0) return &sections.m_dat;
  return nullptr;
}

}  // namespace

bool SplitCff(std::string_view file, CCffSections& sections, std::string& strError) {
  sections = CCffSections();
  std::string_view* pCurrent = nullptr;
  size_t nSectionStart = 0, nPos = 0;
  // Editors that save the file as UTF-8 may put a byte-order mark before the first marker.
  if (file.substr(0, 3) == "\xEF\xBB\xBF") nPos = 3;
  int nLine = 0;
  while (nPos < file.size()) {
    ++nLine;
    const size_t nLineStart = nPos;
    size_t nLineEnd = 0;
    const size_t nNext = NextLineStart(file, nLineStart, nLineEnd);
    const std::string strType = SectionType(file.substr(nLineStart, nLineEnd - nLineStart));
    nPos = nNext;
    if (strType.empty()) continue;
    if (pCurrent) *pCurrent = file.substr(nSectionStart, nLineStart - nSectionStart);
    pCurrent = TextSection(sections, strType);
    nSectionStart = nNext;
    if (strType.compare(0, 3, "CFG") == 0) {
      sections.m_bHasCfg = true;
      sections.m_nCfgFirstLine = nLine + 1;
    }
    if (strType.compare(0, 3, "DAT") != 0) continue;
    sections.m_bHasDat = true;
    if (strType.find("ASCII") == std::string::npos) {
      sections.m_dat = BinarySection(file, nNext, strType);
      pCurrent = nullptr;
      break;
    }
  }
  if (pCurrent) *pCurrent = file.substr(nSectionStart);
  if (!sections.m_bHasCfg) strError = "the single file has no CFG section";
  else if (!sections.m_bHasDat) strError = "the single file has no DAT section";
  return sections.m_bHasCfg && sections.m_bHasDat;
}
