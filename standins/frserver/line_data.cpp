// Reading lines.ini: sections GROUP/CIRCUIT with length_km, r1, x1, r0, x0, optional remote and name.
#include "standins/frserver/line_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "standins/frserver/json_text.h"

namespace fs = std::filesystem;

namespace {

// Parses line parameters out of INI text, caches the resulting line ends and writes them as JSON.
// A lookup through EndsOf takes the mutex and lets Refresh reread the file if its size or time has
// moved; Refresh hands the text to ParseLineData, which feeds a CParser line by line and then
// calls Finish once. Faults are collected as texts along the way and never stop the parse, so a
// faulty section costs only itself and a namesake. Remote names are settled last, because they may
// point only at sections that were kept.
const char* const kNumberKeys[] = {"length_km", "r1", "x1", "r0", "x0"};

// Strips blanks and tabs only, so a carriage return has to be gone before this is called. Text
// made of nothing but blanks gives an empty string.
std::string Trimmed(const std::string& strText) {
  const size_t nFirst = strText.find_first_not_of(" \t");
  if (nFirst == std::string::npos) return std::string();
  return strText.substr(nFirst, strText.find_last_not_of(" \t") - nFirst + 1);
}

// Changes ASCII letters only, whatever the locale; bytes of multi-byte UTF-8 characters pass
// through unchanged.
std::string Lower(std::string strText) {
  for (char& ch : strText) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return strText;
}

// The line without its comment: from a ';' or '#' at its start or after a blank.
std::string WithoutComment(const std::string& strLine) {
  for (size_t i = 0; i < strLine.size(); ++i) {
    const bool bMark = strLine[i] == ';' || strLine[i] == '#';
    // A mark inside a word is kept: "A#1" stays whole, while "0.5 ;old" becomes "0.5 ". This holds
    // for section names and values alike.
    if (bMark && (i == 0 || strLine[i - 1] == ' ' || strLine[i - 1] == '\t')) return strLine.substr(0, i);
  }
  return strLine;
}

// GROUP/CIRCUIT split at the first '/', both parts trimmed and not empty.
bool SplitEndName(const std::string& strName, std::string& strGroup, std::string& strCircuit) {
  // Later slashes stay in the circuit: "G/A/B" gives "G" and "A/B". The outputs may be filled even
  // when the result is false, as "G/" sets the group to "G", so callers must check the result
  // first.
  const size_t nSlash = strName.find('/');
  if (nSlash == std::string::npos) return false;
  strGroup = Trimmed(strName.substr(0, nSlash));
  strCircuit = Trimmed(strName.substr(nSlash + 1));
  return !strGroup.empty() && !strCircuit.empty();
}

// A whole decimal number that is finite; "x" keys and the length must be above 0, "r" keys not below.
bool ReadNumber(const std::string& strKey, const std::string& strValue, double& dValue, std::string& strWhy) {
  const char* pEnd = strValue.data() + strValue.size();
  const auto parsed = std::from_chars(strValue.data(), pEnd, dValue);
  // Parsing has to end exactly at the last character, so "1.5km" is refused, and so is "+1.5",
  // since from_chars takes no plus sign. It does accept "inf" and "nan", hence the separate finite
  // test.
  if (strValue.empty() || parsed.ec != std::errc() || parsed.ptr != pEnd || !std::isfinite(dValue)) {
    strWhy = "\"" + strValue + "\" is not a number";
    return false;
  }
  // The first letter alone picks the rule, so a new number key starting with "r" would be allowed
  // to be 0.
  const bool bResistance = strKey[0] == 'r';
  if (bResistance ? dValue < 0 : dValue <= 0) {
    strWhy = "\"" + strValue + "\" must be " + (bResistance ? "0 or more" : "more than 0");
    return false;
  }
  return true;
}

// One section as read so far. A bad section stays in the list, so that the keys below it still
// have an owner and a namesake can still be found.
struct CSection {
  CLineEnd end;
  int nLine = 0;
  bool bBad = false;
  std::map<std::string, std::string> values;  // by lower-case key
};

// Takes the lines in file order through Line, then Finish once. It keeps a reference to the
// problems list, which must outlive it.
class CParser {
 public:
  CParser(const std::string& strFileName, std::vector<std::string>& problems)
      : m_strFile(strFileName), m_problems(problems) {}

  void Line(int nLine, const std::string& strRaw) {
    std::string strLine = strRaw;
    // getline splits at the line feed only, so a file with CRLF ends leaves a carriage return
    // here. Left in place, it would hide the closing ']' of a header and make "0.1" fail as a
    // number.
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    strLine = Trimmed(WithoutComment(strLine));
    if (strLine.empty()) return;
    // Headers are recognised before any '=' is considered, so a section name may contain one.
    if (strLine.front() == '[') return Header(nLine, strLine);
    const size_t nEquals = strLine.find('=');
    if (m_sections.empty()) return Problem(nLine, "a key outside any section");
    CSection& section = m_sections.back();
    if (nEquals == std::string::npos) return Bad(section, nLine, "\"" + strLine + "\" is no key = value");
    const std::string strKey = Lower(Trimmed(strLine.substr(0, nEquals)));
    // Keys are compared in lower case, so "R1" after "r1" is a repeat. Unknown keys are recorded
    // too: given once they are ignored, given twice they cost the section.
    if (section.values.count(strKey)) return Bad(section, nLine, "key \"" + strKey + "\" given twice");
    // Stored before the call because Value reads the text back from the map, and Complete later
    // looks there for missing keys.
    section.values[strKey] = Trimmed(strLine.substr(nEquals + 1));
    Value(section, nLine, strKey);
  }

  // The order matters: Complete and LeaveOutTwins can still mark sections bad, so the kept ends
  // are copied only after both, and a remote naming a dropped section then counts as unknown.
  std::vector<CLineEnd> Finish() {
    for (CSection& section : m_sections) Complete(section);
    LeaveOutTwins();
    std::vector<CLineEnd> ends;
    for (const CSection& section : m_sections) {
      if (!section.bBad) ends.push_back(section.end);
    }
    // CheckRemote changes only the remote text and compares only groups and circuits, so the order
    // in which ends are checked makes no difference.
    for (CLineEnd& end : ends) CheckRemote(end, ends);
    return ends;
  }

 private:
  void Problem(int nLine, const std::string& strText) {
    m_problems.push_back(m_strFile + ":" + std::to_string(nLine) + ": " + strText);
  }

  void Bad(CSection& section, int nLine, const std::string& strText) {
    Problem(nLine, strText + "; section [" + section.end.m_strGroup + "/" + section.end.m_strCircuit + "] left out");
    section.bBad = true;
  }

  void Header(int nLine, const std::string& strLine) {
    // Added even when the name turns out malformed; otherwise the keys that follow would land in
    // the section before it.
    m_sections.emplace_back();
    CSection& section = m_sections.back();
    section.nLine = nLine;
    // Without a closing ']' the name is left empty, which SplitEndName refuses. A lone "[" takes
    // this path too, so the size minus 2 is never computed for it.
    const std::string strName = strLine.back() == ']' ? strLine.substr(1, strLine.size() - 2) : std::string();
    if (!SplitEndName(strName, section.end.m_strGroup, section.end.m_strCircuit)) {
      section.bBad = true;
      Problem(nLine, "section \"" + strLine + "\" is not [GROUP/CIRCUIT]; left out");
    }
  }

  void Value(CSection& section, int nLine, const std::string& strKey) {
    const std::string& strValue = section.values[strKey];
    CLineEnd& end = section.end;
    // Must stay in the order of kNumberKeys, since index k picks both the key and the field it
    // fills.
    double* const numbers[] = {&end.m_dLengthKm, &end.m_dR1, &end.m_dX1, &end.m_dR0, &end.m_dX0};
    for (size_t k = 0; k < 5; ++k) {
      if (strKey != kNumberKeys[k]) continue;
      std::string strWhy;
      if (!ReadNumber(strKey, strValue, *numbers[k], strWhy)) Bad(section, nLine, "key \"" + strKey + "\": " + strWhy);
      return;
    }
    if (strKey == "name") end.m_strName = strValue;
    else if (strKey == "remote") end.m_strRemote = strValue;
    else Problem(nLine, "unknown key \"" + strKey + "\" ignored");
  }

  void Complete(CSection& section) {
    // A section already dropped gets no further texts about missing keys. Otherwise each missing
    // key is reported by itself, at the header's line: a section with only length_km yields four
    // texts.
    if (section.bBad) return;
    for (const char* szKey : kNumberKeys) {
      if (!section.values.count(szKey)) Bad(section, section.nLine, "key \"" + std::string(szKey) + "\" is missing");
    }
  }

  // Two sections for one line end leave both out: neither can be trusted over the other.
  void LeaveOutTwins() {
    for (size_t i = 0; i < m_sections.size(); ++i) {
      for (size_t j = i + 1; j < m_sections.size(); ++j) {
        CSection &first = m_sections[i], &second = m_sections[j];
        if (first.end.m_strGroup != second.end.m_strGroup || first.end.m_strCircuit != second.end.m_strCircuit) {
          continue;
        }
        const std::string strWhy = "section given twice (lines " + std::to_string(first.nLine) + " and " +
                                   std::to_string(second.nLine) + ")";
        if (!first.bBad) Bad(first, first.nLine, strWhy);
        if (!second.bBad) Bad(second, second.nLine, strWhy);
      }
    }
  }

  // A remote that names no kept section, or this one, is dropped; the end keeps its own data.
  void CheckRemote(CLineEnd& end, const std::vector<CLineEnd>& ends) {
    if (end.m_strRemote.empty()) return;
    std::string strGroup, strCircuit;
    const bool bForm = SplitEndName(end.m_strRemote, strGroup, strCircuit);
    const bool bSelf = strGroup == end.m_strGroup && strCircuit == end.m_strCircuit;
    const bool bKnown = std::any_of(ends.begin(), ends.end(), [&](const CLineEnd& other) {
      return other.m_strGroup == strGroup && other.m_strCircuit == strCircuit;
    });
    if (bForm && bKnown && !bSelf) {
      // Rewritten from the trimmed parts, so "G / B" becomes "G/B" and LinesMember can split it
      // without trimming.
      end.m_strRemote = strGroup + "/" + strCircuit;
      return;
    }
    int nLine = 0;
    // CLineEnd carries no line number, so it is looked up by name; a kept end has just one such
    // section, its namesakes having ruled it out otherwise.
    for (const CSection& section : m_sections) {
      if (section.end.m_strGroup == end.m_strGroup && section.end.m_strCircuit == end.m_strCircuit) {
        nLine = section.nLine;
      }
    }
    Problem(nLine, "key \"remote\": \"" + end.m_strRemote + "\" names " + (bSelf ? "this section" : "no section") +
                       "; [" + end.m_strGroup + "/" + end.m_strCircuit + "] kept without a remote end");
    end.m_strRemote.clear();
  }

  std::string m_strFile;
  std::vector<std::string>& m_problems;
  std::vector<CSection> m_sections;
};

void AppendNumber(std::string& strBody, const char* szKey, double dValue) {
  strBody += ",\"";
  strBody += szKey;
  strBody += "\":";
  AppendJsonNumber(strBody, dValue, false);
}

}  // namespace

std::vector<CLineEnd> ParseLineData(const std::string& strText, const std::string& strFileName,
                                    std::vector<std::string>& problems) {
  CParser parser(strFileName, problems);
  std::istringstream lines(strText);
  int nLine = 0;
  for (std::string strLine; std::getline(lines, strLine);) parser.Line(++nLine, strLine);
  return parser.Finish();
}

std::string LinesMember(const std::vector<CLineEnd>& ends) {
  // Starts with a comma, so it can only follow another member of an object. No ends give an empty
  // array.
  std::string strBody = ",\"lines\":[";
  for (size_t i = 0; i < ends.size(); ++i) {
    const CLineEnd& end = ends[i];
    strBody += i ? ",{\"circuit\":" : "{\"circuit\":";
    AppendJsonString(strBody, end.m_strCircuit);
    strBody += ",\"end\":";
    AppendJsonString(strBody, end.m_strGroup + "/" + end.m_strCircuit);
    strBody += ",\"name\":";
    AppendJsonString(strBody, end.m_strName);
    AppendNumber(strBody, "length_km", end.m_dLengthKm);
    AppendNumber(strBody, "r1", end.m_dR1);
    AppendNumber(strBody, "x1", end.m_dX1);
    AppendNumber(strBody, "r0", end.m_dR0);
    AppendNumber(strBody, "x0", end.m_dX0);
    strBody += ",\"remote\":";
    if (end.m_strRemote.empty()) {
      strBody += "null";
    } else {
      const size_t nSlash = end.m_strRemote.find('/');
      strBody += "{\"group\":";
      AppendJsonString(strBody, end.m_strRemote.substr(0, nSlash));
      strBody += ",\"circuit\":";
      AppendJsonString(strBody, end.m_strRemote.substr(nSlash + 1));
      strBody += '}';
    }
    strBody += '}';
  }
  strBody += ']';
  return strBody;
}

// Reads nothing yet: the initial version "unread" matches no text Refresh builds, so the first
// lookup loads the file.
CLineDataFile::CLineDataFile(fs::path path, std::function<void(const std::string&)> log)
    : m_path(std::move(path)), m_log(std::move(log)) {}

std::vector<CLineEnd> CLineDataFile::EndsOf(const std::string& strGroup, const std::vector<std::string>& circuits) {
  // Held through the reread and the copying, as Refresh replaces m_ends. The log function is
  // called under this lock too, so it must not call EndsOf on the same object.
  std::lock_guard<std::mutex> lock(m_mutex);
  Refresh();
  std::vector<CLineEnd> found;
  for (const std::string& strCircuit : circuits) {
    for (const CLineEnd& end : m_ends) {
      // Names match exactly, case included. A circuit listed twice by the caller yields its end
      // twice.
      if (end.m_strGroup == strGroup && end.m_strCircuit == strCircuit) found.push_back(end);
    }
  }
  return found;
}

void CLineDataFile::Refresh() {
  std::error_code ec;
  const uintmax_t nSize = fs::file_size(m_path, ec);
  // Taken now because the next call overwrites ec.
  const bool bPresent = !ec;
  const auto time = fs::last_write_time(m_path, ec);
  const std::string strVersion = bPresent && !ec
                                     ? std::to_string(nSize) + "@" + std::to_string(time.time_since_epoch().count())
                                     : "absent";
  if (strVersion == m_strVersion) return;
  // Noted before reading, so an unreadable file is logged once and not tried again until its size
  // or time changes.
  m_strVersion = strVersion;
  // Cleared before the check for a missing file, so deleting lines.ini also removes its ends from
  // replies.
  m_ends.clear();
  if (!bPresent) return;
  std::string strText;
  {
    std::ifstream file(m_path, std::ios::binary);
    std::ostringstream content;
    if (file.is_open()) content << file.rdbuf();
    if (!file.is_open() || file.bad()) {
      m_log(m_path.filename().string() + ": unreadable; no line data");
      return;
    }
    strText = content.str();
  }
  std::vector<std::string> problems;
  m_ends = ParseLineData(strText, m_path.filename().string(), problems);
  for (const std::string& strProblem : problems) m_log(strProblem);
  m_log(m_path.filename().string() + ": " + std::to_string(m_ends.size()) + " line ends read");
}
