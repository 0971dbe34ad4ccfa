// Parsing and choosing the colours of the charts.
#include "viewer/batch/colour.h"

#include <cctype>
#include <cstdlib>

namespace {

const Rgb kDefaultBackground = {7, 54, 80};

// Distinct colours that read on dark and light backgrounds alike.
const Rgb kPalette[] = {{255, 200, 40},  {80, 220, 100}, {255, 90, 90},  {80, 200, 255},
                        {230, 130, 255}, {255, 150, 60}, {180, 230, 60}, {240, 240, 240}};

// Reads one component of 0 to 255 at p, blanks around it allowed; advances p past it.
bool ReadComponent(const char*& p, int& nValue) {
  while (*p == ' ' || *p == '\t') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long lValue = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    lValue = lValue * 10 + (*p - '0');
    if (lValue > 255) return false;
    ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  nValue = static_cast<int>(lValue);
  return true;
}

}  // namespace

bool ParseRgb(const std::string& strText, Rgb& rgb) {
  const char* p = strText.c_str();
  Rgb parsed;
  if (!ReadComponent(p, parsed.r) || *p++ != ',') return false;
  if (!ReadComponent(p, parsed.g) || *p++ != ',') return false;
  if (!ReadComponent(p, parsed.b) || *p != '\0') return false;
  rgb = parsed;
  return true;
}

std::string RgbText(const Rgb& rgb) {
  return std::to_string(rgb.r) + "," + std::to_string(rgb.g) + "," + std::to_string(rgb.b);
}

std::string SvgColour(const Rgb& rgb) { return "rgb(" + RgbText(rgb) + ")"; }

Rgb BackgroundColour(const std::string& strText) {
  Rgb rgb;
  return ParseRgb(strText, rgb) ? rgb : kDefaultBackground;
}

Rgb ChartColour(const std::vector<std::string>& chartColours, size_t nIndex) {
  const size_t nPalette = sizeof(kPalette) / sizeof(kPalette[0]);
  if (chartColours.empty()) return kPalette[nIndex % nPalette];
  Rgb rgb;
  if (ParseRgb(chartColours[nIndex % chartColours.size()], rgb)) return rgb;
  return kPalette[nIndex % nPalette];
}

Rgb InkFor(const Rgb& background) {
  // Relative luminance with the usual weights; the midpoint splits dark from light.
  double dLuma = 0.2126 * background.r + 0.7152 * background.g + 0.0722 * background.b;
  return dLuma < 128.0 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
}

Rgb Blend(const Rgb& a, const Rgb& b, double fraction) {
  auto mix = [fraction](int x, int y) { return static_cast<int>(x + (y - x) * fraction + 0.5); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}
