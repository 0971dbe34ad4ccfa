// A small writer of SVG documents: the few shapes a chart needs, with safe text.
#pragma once
#include <string>
#include <utility>
#include <vector>

// Text as XML character data: markup characters escaped, control characters dropped and
// bytes that are not UTF-8 replaced by "?", so any channel name gives a well-formed file.
std::string XmlText(const std::string& strRaw);

class CSvgWriter {
 public:
  CSvgWriter(int nWidth, int nHeight);

  void Rect(double x, double y, double w, double h, const std::string& strFill, const std::string& strStroke = "none");
  void Line(double x1, double y1, double x2, double y2, const std::string& strStroke, double dWidth = 1.0,
            const std::string& strClass = "");
  // One connected line through the points; fewer than two points draw nothing.
  void Polyline(const std::vector<std::pair<double, double>>& points, const std::string& strStroke, double dWidth,
                const std::string& strClass = "");
  void Circle(double cx, double cy, double r, const std::string& strFill, const std::string& strClass = "");
  // strAnchor is "start", "middle" or "end"; dRotate turns the text about its anchor point.
  void Text(double x, double y, const std::string& strText, const std::string& strFill, int nSize,
            const std::string& strAnchor = "start", double dRotate = 0.0);

  // The finished document.
  std::string Finish();

 private:
  std::string m_strBody;
};
