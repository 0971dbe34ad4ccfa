// Draws one channel's samples as an SVG chart in the dialog's display settings.
#pragma once
#include <string>

#include "viewer/batch/chart_series.h"
#include "viewer/batch/colour.h"

struct ChartStyle {
  std::string strChannel;
  std::string strUnit;          // "" when unknown
  bool bDigital = false;        // drawn as steps on a 0/1 axis
  std::string strStartTime;     // the recording's first time stamp, as the server wrote it
  double dIntervalSeconds = 0;  // time between samples; 0 or less: the axis counts samples
  Rgb background;
  Rgb line;
  bool bGrid = true;
};

// The whole SVG document. Handles empty series, gaps, one sample and constant values.
std::string RenderChartSvg(const ChartSeries& series, const ChartStyle& style);
