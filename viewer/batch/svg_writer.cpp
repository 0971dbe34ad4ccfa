// Writes SVG elements into a text, numbers with two decimals, text escaped.
#include "viewer/batch/svg_writer.h"

#include <cstdio>

namespace {

// A coordinate with at most two decimals: enough for a screen, short in the file.
std::string Num(double d) {
  char szBuf[32];
  std::snprintf(szBuf, sizeof(szBuf), "%.2f", d);
  std::string str = szBuf;
  while (!str.empty() && str.back() == '0') str.pop_back();
  // The two fixed decimals guarantee a point at which the stripping of zeros stops, so "100.00"
  // becomes "100" and not "1". A tiny negative such as -0.001 has become "-0" by now and loses its
  // sign.
  if (!str.empty() && str.back() == '.') str.pop_back();
  return str == "-0" ? "0" : str;
}

// Length of the UTF-8 sequence starting at p (at most nLeft bytes), or 0 when it is not valid.
size_t Utf8SequenceLength(const unsigned char* p, size_t nLeft) {
  // The high bits of the first byte give the length. A continuation byte (10xxxxxx) in first place
  // matches none of them and yields 0.
  size_t nLen = p[0] < 0x80 ? 1 : (p[0] >> 5) == 0x6 ? 2 : (p[0] >> 4) == 0xE ? 3 : (p[0] >> 3) == 0x1E ? 4 : 0;
  // A sequence cut off by the end of the text is rejected before its missing bytes are read.
  if (nLen == 0 || nLen > nLeft) return 0;
  for (size_t i = 1; i < nLen; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not characters.
  if (nLen == 2 && p[0] < 0xC2) return 0;
  // After E0, a second byte below A0 would spell a code point that fits in two bytes; after ED,
  // one from A0 up would spell a surrogate (U+D800 to U+DFFF).
  if (nLen == 3 && ((p[0] == 0xE0 && p[1] < 0xA0) || (p[0] == 0xED && p[1] >= 0xA0))) return 0;
  // F4 90 would begin U+110000, the first value past the Unicode range.
  if (nLen == 4 && ((p[0] == 0xF0 && p[1] < 0x90) || p[0] > 0xF4 || (p[0] == 0xF4 && p[1] >= 0x90))) return 0;
  return nLen;
}

// Appends one byte that stands for itself in XML, or its escape.
void AppendEscaped(std::string& strOut, char ch) {
  // Quotes are escaped as well, so the result also fits inside an attribute value.
  switch (ch) {
    case '&':
      strOut += "&amp;";
      break;
    case '<':
      strOut += "&lt;";
      break;
    case '>':
      strOut += "&gt;";
      break;
    case '"':
      strOut += "&quot;";
      break;
    case '\'':
      strOut += "&apos;";
      break;
    default:
      strOut += ch;
  }
}

std::string ClassAttr(const std::string& strClass) {
  // The leading space lets callers append the result straight to the element name. The class goes
  // in unescaped, so it must be a plain name.
  return strClass.empty() ? std::string() : " class=\"" + strClass + "\"";
}

}  // namespace

// Walks the text one UTF-8 sequence at a time, so that any channel name gives a document an XML
// parser accepts.
std::string XmlText(const std::string& strRaw) {
  std::string strOut;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(strRaw.data());
  size_t nLeft = strRaw.size();
  while (nLeft > 0) {
    size_t nLen = Utf8SequenceLength(p, nLeft);
    if (nLen == 0) {
      strOut += '?';
      // Only the one bad byte is skipped, so reading resumes at the next: "A", FF, "B" becomes
      // "A?B".
      nLen = 1;
    } else if (nLen == 1) {
      // Control characters other than tab are dropped, line breaks included, since XML 1.0 forbids
      // most of them even when escaped.
      if (p[0] >= 0x20 || p[0] == '\t') AppendEscaped(strOut, static_cast<char>(p[0]));
    } else {
      // Copied whole, as the characters that need escaping are all single bytes.
      strOut.append(reinterpret_cast<const char*>(p), nLen);
    }
    p += nLen;
    nLeft -= nLen;
  }
  return strOut;
}

// Opens the svg element that Finish closes. The viewBox equals the size, so one unit is one pixel
// at the natural size.
CSvgWriter::CSvgWriter(int nWidth, int nHeight) {
  m_strBody = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
              std::to_string(nWidth) + "\" height=\"" + std::to_string(nHeight) + "\" viewBox=\"0 0 " +
              std::to_string(nWidth) + " " + std::to_string(nHeight) +
              "\" font-family=\"DejaVu Sans, Arial, Noto Sans CJK SC, Microsoft YaHei, sans-serif\">\n";
}

// Fill and stroke are inserted as they are, so callers must pass valid SVG paint such as "none" or
// the text from SvgColour.
void CSvgWriter::Rect(double x, double y, double w, double h, const std::string& strFill,
                      const std::string& strStroke) {
  m_strBody += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" + Num(h) +
               "\" fill=\"" + strFill + "\" stroke=\"" + strStroke + "\"/>\n";
}

void CSvgWriter::Line(double x1, double y1, double x2, double y2, const std::string& strStroke, double dWidth,
                      const std::string& strClass) {
  m_strBody += "<line" + ClassAttr(strClass) + " x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) +
               "\" y2=\"" + Num(y2) + "\" stroke=\"" + strStroke + "\" stroke-width=\"" + Num(dWidth) + "\"/>\n";
}

void CSvgWriter::Polyline(const std::vector<std::pair<double, double>>& points, const std::string& strStroke,
                          double dWidth, const std::string& strClass) {
  // Fewer than two points make no line; DrawSamples relies on this for empty runs.
  if (points.size() < 2) return;
  std::string strPoints;
  // A point such as "123.45,123.45" with its separating blank takes 14 bytes. This only saves
  // reallocations; longer points still fit.
  strPoints.reserve(points.size() * 14);
  for (const auto& pt : points) {
    if (!strPoints.empty()) strPoints += ' ';
    strPoints += Num(pt.first) + "," + Num(pt.second);
  }
  m_strBody += "<polyline" + ClassAttr(strClass) + " fill=\"none\" stroke=\"" + strStroke + "\" stroke-width=\"" +
               Num(dWidth) + "\" stroke-linejoin=\"round\" points=\"" + strPoints + "\"/>\n";
}

void CSvgWriter::Circle(double cx, double cy, double r, const std::string& strFill, const std::string& strClass) {
  m_strBody += "<circle" + ClassAttr(strClass) + " cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" r=\"" + Num(r) +
               "\" fill=\"" + strFill + "\"/>\n";
}

void CSvgWriter::Text(double x, double y, const std::string& strText, const std::string& strFill, int nSize,
                      const std::string& strAnchor, double dRotate) {
  std::string strTransform;
  // Turns the text about its own anchor point, so x and y mean the same with and without rotation.
  if (dRotate != 0.0) strTransform = " transform=\"rotate(" + Num(dRotate) + " " + Num(x) + " " + Num(y) + ")\"";
  // Only strText goes through XmlText; colour and anchor must already be valid attribute text.
  m_strBody += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" fill=\"" + strFill + "\" font-size=\"" +
               std::to_string(nSize) + "\" text-anchor=\"" + strAnchor + "\"" + strTransform + ">" + XmlText(strText) +
               "</text>\n";
}

// Leaves m_strBody open, so a second call returns the same complete document.
std::string CSvgWriter::Finish() { return m_strBody + "</svg>\n"; }
