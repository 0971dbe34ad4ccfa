// Lays out a chart: frame, grid, axes with their labels, and the samples scaled to the plot.
#include "viewer/batch/chart_svg.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "viewer/batch/chart_axis.h"
#include "viewer/batch/svg_writer.h"

namespace {

const int kWidth = 960;
const int kHeight = 320;

// The plot area inside the chart, in pixels.
struct PlotBox {
  // These margins leave a plot of 846 by 216 pixels. The left one holds the tick labels and the
  // rotated value label, the bottom one the time labels.
  double dLeft = 90;
  double dTop = 48;
  double dRight = kWidth - 24;
  double dBottom = kHeight - 56;
  double Width() const { return dRight - dLeft; }
  double Height() const { return dBottom - dTop; }
};

// The time axis in the unit ChooseTimeAxis picks: the step between samples and the label.
struct TimeAxis {
  double dPerSample = 1.0;  // axis units between two samples
  std::string strLabel;
};

// Picks the unit from the length of the whole recording: 2001 samples 0.0001 s apart span 0.2 s,
// so the axis is in ms with 0.1 per sample.
TimeAxis ChooseTimeAxis(const ChartStyle& style, size_t nSamples) {
  TimeAxis axis;
  std::string strFrom = style.strStartTime.empty() ? "" : " from " + style.strStartTime;
  // Written as a negated comparison so that NaN lands here too. dPerSample stays 1.0, which makes
  // the axis count samples from 0.
  if (!(style.dIntervalSeconds > 0.0) || !std::isfinite(style.dIntervalSeconds)) {
    axis.strLabel = "sample number (interval unknown)" + strFrom;
    return axis;
  }
  // n samples have n - 1 gaps; a single sample counts as one gap so that the span is not zero.
  double dSpan = style.dIntervalSeconds * static_cast<double>(nSamples > 1 ? nSamples - 1 : 1);
  double dFactor = dSpan < 1e-3 ? 1e6 : dSpan < 1.0 ? 1e3 : 1.0;
  const char* pszUnit = dFactor == 1e6 ? "µs" : dFactor == 1e3 ? "ms" : "s";
  axis.dPerSample = style.dIntervalSeconds * dFactor;
  axis.strLabel = std::string("time in ") + pszUnit + strFrom;
  return axis;
}

// The value axis: a fixed 0/1 range for digital channels, round numbers around the data otherwise.
AxisScale ChooseValueScale(const ChartSeries& series, const ChartStyle& style) {
  // The quarter step beyond 0 and 1 keeps both levels clear of the frame, and a step of 1 makes
  // TickLabel print no decimals.
  if (style.bDigital) {
    AxisScale scale;
    scale.dLow = -0.25;
    scale.dHigh = 1.25;
    scale.dStep = 1.0;
    scale.ticks = {0.0, 1.0};
    return scale;
  }
  // Without a finite value dMin and dMax mean nothing, so a plain 0 to 1 axis is drawn.
  return series.bHasRange ? NiceScale(series.dMin, series.dMax, 6) : NiceScale(0.0, 1.0, 4);
}

// Turns axis values into pixels. Both scales need dHigh above dLow, as the span is a divisor.
struct Mapping {
  PlotBox box;
  AxisScale x;
  AxisScale y;
  double X(double d) const { return box.dLeft + (d - x.dLow) / (x.dHigh - x.dLow) * box.Width(); }
  // Values beyond the axis (only possible past the scale's limit of 1e300) stay at its edge.
  double Y(double d) const {
    // The edge lies 2% outside the frame, about 4 pixels. A digital channel has a fixed axis, so a
    // value of 5 is held there as well.
    double dFraction = std::clamp((d - y.dLow) / (y.dHigh - y.dLow), -0.02, 1.02);
    // SVG's y grows downwards, so larger values are subtracted from the bottom.
    return box.dBottom - dFraction * box.Height();
  }
};

void DrawGrid(CSvgWriter& svg, const Mapping& map, const std::string& strColour) {
  for (double dTick : map.x.ticks) {
    svg.Line(map.X(dTick), map.box.dTop, map.X(dTick), map.box.dBottom, strColour, 1.0, "grid");
  }
  for (double dTick : map.y.ticks) {
    svg.Line(map.box.dLeft, map.Y(dTick), map.box.dRight, map.Y(dTick), strColour, 1.0, "grid");
  }
}

void DrawAxes(CSvgWriter& svg, const Mapping& map, const ChartStyle& style, const TimeAxis& time,
              const std::string& strInk) {
  svg.Rect(map.box.dLeft, map.box.dTop, map.box.Width(), map.box.Height(), "none", strInk);
  for (double dTick : map.x.ticks) {
    svg.Line(map.X(dTick), map.box.dBottom, map.X(dTick), map.box.dBottom + 5, strInk);
    svg.Text(map.X(dTick), map.box.dBottom + 19, TickLabel(dTick, map.x.dStep), strInk, 12, "middle");
  }
  for (double dTick : map.y.ticks) {
    svg.Line(map.box.dLeft - 5, map.Y(dTick), map.box.dLeft, map.Y(dTick), strInk);
    // The 4 pixels lower the baseline so that the 12-pixel digits sit centred on their tick.
    svg.Text(map.box.dLeft - 8, map.Y(dTick) + 4, TickLabel(dTick, map.y.dStep), strInk, 12, "end");
  }
  svg.Text((map.box.dLeft + map.box.dRight) / 2, kHeight - 12, time.strLabel, strInk, 13, "middle");
  std::string strValueLabel = style.bDigital ? "state" : style.strUnit.empty() ? "value" : style.strUnit;
  svg.Text(22, (map.box.dTop + map.box.dBottom) / 2, strValueLabel, strInk, 13, "middle", -90);
}

void DrawTitle(CSvgWriter& svg, const ChartSeries& series, const ChartStyle& style, const std::string& strInk) {
  std::string strTitle = style.strChannel.empty() ? "(unnamed channel)" : style.strChannel;
  // A name that ends in its unit in brackets already shows it.
  bool bNameHasUnit = !strTitle.empty() && (strTitle.back() == ')' || strTitle.back() == ']');
  // Channel "UA" with unit "kV" is titled "UA / kV".
  if (!style.strUnit.empty() && !style.bDigital && !bNameHasUnit) strTitle += " / " + style.strUnit;
  svg.Text(PlotBox().dLeft, 30, strTitle, strInk, 18);
  std::string strInfo = std::to_string(series.values.size()) + " samples";
  if (series.nMissing > 0) strInfo += ", " + std::to_string(series.nMissing) + " missing";
  svg.Text(PlotBox().dRight, 30, strInfo, strInk, 12, "end");
}

// Pixel points of one unbroken run of samples; several runs where values are missing.
typedef std::vector<std::vector<std::pair<double, double>>> Runs;

// One point per sample (steps for digital channels), a new run after every missing value.
Runs SampleRuns(const ChartSeries& series, const Mapping& map, const TimeAxis& time, bool bSteps) {
  // Starts with one empty run so that back() is valid from the first sample on.
  Runs runs(1);
  for (size_t i = 0; i < series.values.size(); ++i) {
    double dValue = series.values[i];
    if (std::isnan(dValue)) {
      // Several missing values in a row open only one new run.
      if (!runs.back().empty()) runs.emplace_back();
      continue;
    }
    double dX = map.X(static_cast<double>(i) * time.dPerSample);
    // The extra point carries the old level to the new time, so a change from 0 to 1 is drawn as a
    // flat line and then a vertical edge instead of a slope.
    if (bSteps && !runs.back().empty()) runs.back().emplace_back(dX, runs.back().back().second);
    runs.back().emplace_back(dX, map.Y(dValue));
  }
  return runs;
}

// For more samples than pixels: per pixel column the lowest and highest value, in the order
// they came, so peaks survive while the file stays small.
Runs EnvelopeRuns(const ChartSeries& series, const Mapping& map, const TimeAxis& time) {
  Runs runs(1);
  size_t i = 0;
  const size_t n = series.values.size();
  while (i < n) {
    // The inner loop repeats this very expression, so it takes at least sample i and the outer
    // loop moves on. The two must stay the same.
    long lColumn = std::lround(map.X(static_cast<double>(i) * time.dPerSample));
    double dLow = NAN, dHigh = NAN;
    size_t nLowAt = 0, nHighAt = 0;
    for (; i < n && std::lround(map.X(static_cast<double>(i) * time.dPerSample)) == lColumn; ++i) {
      double dValue = series.values[i];
      // A gap inside a column that also has numbers does not break the trace; only a column with
      // no number at all does.
      if (std::isnan(dValue)) continue;
      if (std::isnan(dLow) || dValue < dLow) dLow = dValue, nLowAt = i;
      if (std::isnan(dHigh) || dValue > dHigh) dHigh = dValue, nHighAt = i;
    }
    if (std::isnan(dLow)) {
      if (!runs.back().empty()) runs.emplace_back();
      continue;
    }
    // With the high at sample 10 and the low at 12, the high comes first, so the line enters and
    // leaves the column as the signal did.
    double dFirst = nLowAt <= nHighAt ? dLow : dHigh;
    double dSecond = nLowAt <= nHighAt ? dHigh : dLow;
    runs.back().emplace_back(static_cast<double>(lColumn), map.Y(dFirst));
    if (dSecond != dFirst) runs.back().emplace_back(static_cast<double>(lColumn), map.Y(dSecond));
  }
  return runs;
}

void DrawSamples(CSvgWriter& svg, const ChartSeries& series, const Mapping& map, const TimeAxis& time,
                 const ChartStyle& style, const std::string& strInk) {
  if (!series.bHasRange) {
    svg.Text((map.box.dLeft + map.box.dRight) / 2, (map.box.dTop + map.box.dBottom) / 2,
             series.values.empty() ? "no samples" : "no numeric samples", strInk, 16, "middle");
    return;
  }
  // The plot is 846 pixels wide, so the envelope takes over from 1693 samples.
  bool bDense = series.values.size() > static_cast<size_t>(2 * map.box.Width());
  Runs runs = bDense ? EnvelopeRuns(series, map, time) : SampleRuns(series, map, time, style.bDigital);
  std::string strLine = SvgColour(style.line);
  for (const auto& run : runs) {
    // A line needs two points, so a sample alone between gaps is shown as a dot. An empty run,
    // left by a trailing gap, reaches Polyline, which draws nothing for it.
    if (run.size() == 1) {
      svg.Circle(run[0].first, run[0].second, 2.5, strLine, "sample");
    } else {
      svg.Polyline(run, strLine, 1.5, "trace");
    }
  }
}

}  // namespace

// Settles the scales first and then draws. The time axis must come before map.x, which is measured
// in its units, and the elements go from back to front because SVG paints later ones on top.
std::string RenderChartSvg(const ChartSeries& series, const ChartStyle& style) {
  TimeAxis time = ChooseTimeAxis(style, series.values.size());
  Mapping map;
  double dLastTime = static_cast<double>(series.values.size() > 1 ? series.values.size() - 1 : 0) * time.dPerSample;
  // With no sample or only one the last time is 0, so one sample interval gives the axis its
  // length.
  map.x = NiceScale(0.0, dLastTime > 0.0 ? dLastTime : time.dPerSample, 10);
  map.y = ChooseValueScale(series, style);

  Rgb ink = InkFor(style.background);
  CSvgWriter svg(kWidth, kHeight);
  svg.Rect(0, 0, kWidth, kHeight, SvgColour(style.background));
  // Grid and frame are mixed from background and ink, so they stay fainter than the text on dark
  // and light backgrounds alike.
  if (style.bGrid) DrawGrid(svg, map, SvgColour(Blend(style.background, ink, 0.22)));
  DrawAxes(svg, map, style, time, SvgColour(Blend(style.background, ink, 0.85)));
  DrawTitle(svg, series, style, SvgColour(ink));
  DrawSamples(svg, series, map, time, style, SvgColour(ink));
  return svg.Finish();
}
