// Checks the XML well-formedness of chart files without an XML library (the 32-bit build has none).
#include "svg_check.h"

#include <cctype>
#include <vector>

namespace {

// Decides whether a chart's text is plain well-formed XML and answers the first problem met, or an
// empty string. SvgProblem first tests the bytes of the whole text, then walks it once with a
// Cursor that the helpers share by reference and move forward. Text runs go to CheckCharData, tags
// to CheckStartTag, and a stack of open names pairs each end tag with its start. A helper that
// reports a problem ends the walk, so the cursor position in the message marks where reading
// stopped.
struct Cursor {
  const std::string& s;
  size_t i = 0;
  bool AtEnd() const { return i >= s.size(); }
  char Peek() const { return AtEnd() ? '\0' : s[i]; }
  std::string Where() const { return " at byte " + std::to_string(i); }
};

bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so two bytes, while a stray 0x84 or
    // 0xFF matches no pattern and gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// Character data up to the next "<": only the five named entities, no control characters.
std::string CheckCharData(Cursor& c, char chStop) {
  // With '"' as the stop, a raw "<" is an error; with '\0' it ends the run and is left for the
  // caller.
  while (!c.AtEnd() && c.Peek() != chStop && !(chStop == '\0' && c.Peek() == '<')) {
    char ch = c.Peek();
    if (ch == '<') return "raw < in text" + c.Where();
    if (static_cast<unsigned char>(ch) < 0x20 && ch != '\n' && ch != '\t' && ch != '\r')
      return "control character" + c.Where();
    if (ch == '&') {
      size_t nSemi = c.s.find(';', c.i);
      std::string strEntity = nSemi == std::string::npos ? "" : c.s.substr(c.i, nSemi - c.i + 1);
      if (strEntity != "&amp;" && strEntity != "&lt;" && strEntity != "&gt;" && strEntity != "&quot;" &&
          strEntity != "&apos;") {
        return "unknown entity" + c.Where();
      }
      // Stops on the semicolon, so the shared increment below steps past the whole entity.
      c.i = nSemi;
    }
    ++c.i;
  }
  return "";
}

std::string ReadName(Cursor& c) {
  size_t nStart = c.i;
  while (!c.AtEnd() &&
         (std::isalnum(static_cast<unsigned char>(c.Peek())) || c.Peek() == '-' || c.Peek() == ':' || c.Peek() == '_'))
    ++c.i;
  return c.s.substr(nStart, c.i - nStart);
}

void SkipBlanks(Cursor& c) {
  while (!c.AtEnd() && std::isspace(static_cast<unsigned char>(c.Peek()))) ++c.i;
}

// One start or empty tag after its "<"; bEmpty tells which.
std::string CheckStartTag(Cursor& c, std::string& strName, bool& bEmpty) {
  strName = ReadName(c);
  if (strName.empty()) return "tag without a name" + c.Where();
  std::vector<std::string> seen;
  for (;;) {
    SkipBlanks(c);
    // At the end of the text Peek gives '\0', so the loop goes on to an empty name and returns
    // "bad attribute" instead of spinning.
    if (c.Peek() == '/' || c.Peek() == '>') break;
    std::string strAttr = ReadName(c);
    if (strAttr.empty()) return "bad attribute" + c.Where();
    for (const auto& s : seen) {
      if (s == strAttr) return "attribute " + strAttr + " twice" + c.Where();
    }
    seen.push_back(strAttr);
    if (c.Peek() != '=') return "attribute without =" + c.Where();
    ++c.i;
    if (c.Peek() != '"') return "unquoted attribute" + c.Where();
    ++c.i;
    std::string strProblem = CheckCharData(c, '"');
    if (!strProblem.empty()) return strProblem;
    if (c.Peek() != '"') return "unterminated attribute" + c.Where();
    ++c.i;
  }
  bEmpty = c.Peek() == '/';
  if (bEmpty) ++c.i;
  if (c.Peek() != '>') return "tag not closed" + c.Where();
  ++c.i;
  return "";
}

}  // namespace

std::string SvgProblem(const std::string& strSvg) {
  if (!ValidUtf8(strSvg)) return "not UTF-8";
  Cursor c{strSvg};
  if (strSvg.compare(0, 5, "<?xml") == 0) {
    c.i = strSvg.find("?>");
    // Tested before the addition, because npos + 2 would wrap round to 1.
    if (c.i == std::string::npos) return "unterminated declaration";
    c.i += 2;
  }
  std::vector<std::string> open;
  bool bRootSeen = false;
  while (!c.AtEnd()) {
    std::string strProblem = CheckCharData(c, '\0');
    if (!strProblem.empty()) return strProblem;
    if (c.AtEnd()) break;
    ++c.i;  // "<"
    if (c.Peek() == '/') {
      ++c.i;
      std::string strName = ReadName(c);
      // The empty test comes first: back() on an empty vector is undefined.
      if (open.empty() || open.back() != strName) return "end tag " + strName + " does not match" + c.Where();
      open.pop_back();
      if (c.Peek() != '>') return "end tag not closed" + c.Where();
      ++c.i;
      continue;
    }
    // For "<a/><b/>" the stack is empty again at "<b", and bRootSeen tells this apart from the
    // first element.
    if (open.empty() && bRootSeen) return "second root element" + c.Where();
    std::string strName;
    bool bEmpty = false;
    strProblem = CheckStartTag(c, strName, bEmpty);
    if (!strProblem.empty()) return strProblem;
    bRootSeen = true;
    if (!bEmpty) open.push_back(strName);
  }
  if (!open.empty()) return "element " + open.back() + " not closed";
  return bRootSeen ? "" : "no root element";
}
