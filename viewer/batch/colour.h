// Colour texts of the display settings ("r,g,b") and the colours a chart is drawn in.
#pragma once
#include <string>
#include <vector>

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

// Parses "r,g,b" (blanks allowed around the numbers, each 0 to 255); false for anything else.
bool ParseRgb(const std::string& strText, Rgb& rgb);

// The settings form "r,g,b".
std::string RgbText(const Rgb& rgb);

// The SVG form "rgb(r,g,b)".
std::string SvgColour(const Rgb& rgb);

// The background of the settings text, or the platform's default 7,54,80 when it is not a colour.
Rgb BackgroundColour(const std::string& strText);

// The colour of chart nIndex (from 0): the chart colours in turn, cycling when there are more
// charts; a built-in palette when there are none or the one due is not a colour.
Rgb ChartColour(const std::vector<std::string>& chartColours, size_t nIndex);

// Black or white, whichever reads better on the background.
Rgb InkFor(const Rgb& background);

// fraction of the way from a to b (0 gives a, 1 gives b).
Rgb Blend(const Rgb& a, const Rgb& b, double fraction);
