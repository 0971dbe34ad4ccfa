// Export of what the waveform shows: a PNG picture, an SVG drawing and the shown samples as CSV.
import { cssColour } from './colours.js';
import { channelLabel } from '../analysis/units.js';
import { digitalRowMiddle } from './charts.js';
import { firstAtOrAfter } from '../analysis/timebase.js';
import { timestampAt } from '../analysis/timeline.js';
import { drawFigure, figureSvgText } from './figure.js';
import { niceTicks } from '../analysis/axis_ticks.js';
import { visibleText, xmlText as escapeXml } from '../analysis/shown_text.js';

export function download(blob, fileName) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = fileName;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
}

// A chart's title; the time axis has none.
function titleOf(chart) {
  if (chart.kind === 'axis') return '';
  if (chart.kind === 'digital') return 'Digital channels';
  const title = chart.channels.map((c) => channelLabel(c.name, c.unit)).join(' · ');
  return chart.compareTag ? `${chart.compareTag}: ${title}` : title;
}

const kTitleHeight = 20;

// The height, in CSS pixels, of the analysis figures placed side by side below the charts.
function figuresHeight(figures) {
  return figures.length ? Math.max(...figures.map((f) => f.figure.height)) + 8 : 0;
}

// The heading, then the charts' canvases one below the other, each under its title, on the
// background; the analysis figures (phasor diagrams, harmonics) side by side below them.
export function exportPng(view, background, ink, fileName, heading = [], figures = []) {
  const ratio = devicePixelRatio;
  const titleHeight = (chart) => (chart.kind === 'axis' ? 0 : kTitleHeight * ratio);
  const figuresWidth = figures.reduce((w, f) => w + f.figure.width + 8, 0) * ratio;
  const width = Math.max(figuresWidth, ...view.charts.map((c) => c.u.ctx.canvas.width));
  const chartsHeight = view.charts.reduce((h, c) => h + c.u.ctx.canvas.height + titleHeight(c),
                                          heading.length * kTitleHeight * ratio);
  const height = chartsHeight + figuresHeight(figures) * ratio;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = cssColour(background);
  ctx.fillRect(0, 0, width, height);
  ctx.fillStyle = cssColour(ink);
  ctx.font = `${13 * ratio}px sans-serif`;
  ctx.textBaseline = 'middle';
  let y = 0;
  for (const line of heading) {
    ctx.fillText(visibleText(line), 8 * ratio, y + (kTitleHeight * ratio) / 2);
    y += kTitleHeight * ratio;
  }
  for (const chart of view.charts) {
    ctx.fillText(visibleText(titleOf(chart)), 8 * ratio, y + titleHeight(chart) / 2);
    y += titleHeight(chart);
    ctx.drawImage(chart.u.ctx.canvas, 0, y);
    y += chart.u.ctx.canvas.height;
  }
  let x = 0;
  for (const { figure } of figures) {
    drawFigure(ctx, figure, x, y + 4 * ratio, ratio);
    x += (figure.width + 8) * ratio;
  }
  canvas.toBlob((blob) => download(blob, fileName), 'image/png');
}

function svgLine(x, top, bottom, colour, dash, className = '') {
  const dashes = dash.length ? ` stroke-dasharray="${dash.join(' ')}"` : '';
  const cls = className ? ` class="${className}"` : '';
  return `<line${cls} x1="${x.toFixed(1)}" x2="${x.toFixed(1)}" y1="${top}" y2="${bottom}" ` +
    `stroke="${escapeXml(colour)}"${dashes}/>`;
}

function svgText(x, y, fill, size, text, extra = '', className = '') {
  const cls = className ? ` class="${className}"` : '';
  const look = `fill="${escapeXml(fill)}" font-size="${size}"${extra}`;
  return `<text${cls} x="${x}" y="${y}" ${look}>${escapeXml(text)}</text>`;
}

// The same charts as vector drawing: a heading (lines of text: recording, station, start), each
// series of the shown (reduced) data as a polyline, the trigger and both cursors as lines.
export function exportSvg(view, background, ink, grid, fileName, heading = [], figures = []) {
  const svg = svgDrawing(view, background, ink, grid, heading, figures);
  download(new Blob([svg], { type: 'image/svg+xml' }), fileName);
}

// The heading, each chart below its title, then the figures side by side.
export function svgDrawing(view, background, ink, grid, heading, figures = []) {
  const width = Math.max(view.width(), figures.reduce((w, f) => w + f.figure.width + 8, 0));
  const look = { ink: cssColour(ink), faint: cssColour(ink, 0.18), frame: cssColour(ink, 0.4), grid, width,
                 markers: view.markers(), xTicks: niceTicks(view.range.min, view.range.max, 8),
                 timeScale: view.timeUnit().scale, timeLabel: view.axisLabel() };
  const parts = [];
  let y = 0;
  for (const line of heading) {
    parts.push(svgText(8, y + 15, look.ink, 13, line, '', 'heading'));
    y += 18;
  }
  for (const chart of view.charts) {
    if (chart.kind !== 'axis') {
      parts.push(svgText(8, y + 14, look.ink, 13, titleOf(chart)));
      y += kTitleHeight;
    }
    parts.push(`<g transform="translate(0 ${y})">`, ...chartSvg(chart, look, `plot${parts.length}`), '</g>');
    y += chart.u.height;
  }
  y += 4;
  let x = 0;
  for (const { figure, className } of figures) {
    parts.push(figureSvgText(figure, x, y, className));
    x += figure.width + 8;
  }
  y += figuresHeight(figures);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${y}" viewBox="0 0 ${width} ${y}">` +
    `<rect width="100%" height="100%" fill="${cssColour(background)}"/>${parts.join('')}</svg>`;
}

// One chart in its own coordinates: frame, grid and ticks, names, then its traces and markers
// clipped to the plot box, as on the screen.
function chartSvg(chart, look, clipId) {
  const r = devicePixelRatio;
  const { left, top, width, height } = chart.u.bbox;
  const box = { left: left / r, top: top / r, width: width / r, height: height / r };
  const parts = [];
  if (chart.kind !== 'axis') {
    parts.push(`<rect x="${box.left}" y="${box.top}" width="${box.width}" height="${box.height}" fill="none" ` +
               `stroke="${look.frame}"/>`);
  }
  parts.push(...timeTicksSvg(chart, box, look));
  if (chart.kind === 'analog') parts.push(...valueTicksSvg(chart, box, look));
  if (chart.kind === 'digital') parts.push(...digitalNamesSvg(chart, box, look));
  parts.push(`<clipPath id="${clipId}"><rect x="${box.left}" y="${box.top}" width="${box.width}" ` +
             `height="${box.height}"/></clipPath>`, `<g clip-path="url(#${clipId})">`);
  if (chart.kind !== 'axis') parts.push(...tracesSvg(chart, box));
  parts.push(...markersSvg(chart, box, look), '</g>');
  return parts;
}

// The time grid of a strip; the tick values and the axis label on the time axis.
function timeTicksSvg(chart, box, look) {
  const axis = chart.kind === 'axis';
  const parts = [];
  for (const t of look.xTicks) {
    const x = chart.u.valToPos(t, 'x') + box.left;
    if (look.grid && !axis) {
      parts.push(`<line x1="${x}" x2="${x}" y1="${box.top}" y2="${box.top + box.height}" stroke="${look.faint}"/>`);
    }
    if (axis) {
      parts.push(svgText(x, box.top + box.height + 14, look.ink, 11, +(t / look.timeScale).toPrecision(10),
                         ' text-anchor="middle"'));
    }
  }
  if (axis) {
    const middle = ' text-anchor="middle"';
    parts.push(svgText(look.width / 2, box.top + box.height + 32, look.ink, 12, look.timeLabel, middle));
  }
  return parts;
}

// The values of an analogue strip's first scale beside it, with their grid lines.
function valueTicksSvg(chart, box, look) {
  const u = chart.u;
  const parts = [];
  for (const v of niceTicks(u.scales.y0.min, u.scales.y0.max, 4)) {
    const y = u.valToPos(v, 'y0') + box.top;
    parts.push(svgText(box.left - 6, y + 4, look.ink, 11, +v.toPrecision(10), ' text-anchor="end"'));
    if (look.grid) {
      parts.push(`<line x1="${box.left}" x2="${box.left + box.width}" y1="${y}" y2="${y}" stroke="${look.faint}"/>`);
    }
  }
  return parts;
}

function digitalNamesSvg(chart, box, look) {
  const n = chart.digital.length;
  return chart.digital.map((channel, k) => {
    const y = chart.u.valToPos(digitalRowMiddle(n, k), 'y') + box.top;
    return svgText(box.left - 6, y + 4, look.ink, 11, channel.name, ' text-anchor="end"');
  });
}

// Each series of the shown (reduced) data as a polyline; a gap is left out.
function tracesSvg(chart, box) {
  const { u, data } = chart;
  const parts = [];
  for (let s = 1; s < data.length; s++) {
    const stroke = u.series[s].stroke;
    const colour = typeof stroke === 'function' ? stroke(u, s) : stroke;
    const scale = u.series[s].scale ?? 'y';
    let points = '';
    for (let i = 0; i < data[0].length; i++) {
      if (data[s][i] === null) continue;
      const x = u.valToPos(data[0][i], 'x') + box.left, y = u.valToPos(data[s][i], scale) + box.top;
      points += `${x.toFixed(1)},${y.toFixed(1)} `;
    }
    parts.push(`<polyline fill="none" stroke="${escapeXml(colour)}" stroke-width="1" points="${points.trim()}"/>`);
  }
  return parts;
}

// The trigger and the cursors: lines across a strip, their flags on the time axis.
function markersSvg(chart, box, look) {
  const parts = [];
  for (const marker of look.markers) {
    const x = chart.u.valToPos(marker.ms, 'x') + box.left;
    if (x < box.left || x > box.left + box.width) continue;
    if (chart.kind === 'axis') {
      parts.push(svgText(x.toFixed(1), box.top + box.height - 2, marker.colour, 11, marker.flag,
                         ' font-weight="bold" text-anchor="middle"', 'marker'));
    } else {
      parts.push(svgLine(x, box.top, box.top + box.height, marker.colour, marker.dash, `marker-${marker.flag}`));
    }
  }
  return parts;
}

// A spreadsheet takes a cell that starts with one of these for a formula.
const kFormulaLead = /^[=+\-@\t\r]/;

// A text cell: quoted where it holds a separator or quote; one a spreadsheet would run as a
// formula gets a leading apostrophe, which spreadsheets show as text and do not evaluate.
export function csvText(text) {
  let s = visibleText(text);
  if (kFormulaLead.test(s)) s = `'${s}`;
  return /[",\n\r]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
}

// A number cell: left as a number (a negative value is a number, not a formula); a gap stays empty.
function csvNumber(v) {
  return Number.isFinite(v) ? String(v) : '';
}

// The CSV of samples first..last: the time from the chosen zero in ms, the date and time of day,
// then every channel. Starts with a byte-order mark so that spreadsheets read it as UTF-8.
export function samplesCsv(timeline, channels, first, last) {
  const zero = timeline.zero === 'trigger' ? 'the trigger' : 'the first sample';
  const lines = [[`time (ms) from ${zero}`, 'date and time', ...channels.map((c) => c.label)].map(csvText).join(',')];
  for (let i = first; i <= last; i++) {
    const fields = [csvNumber(+timeline.axis[i].toPrecision(12)), csvText(timestampAt(timeline, i))];
    for (const c of channels) fields.push(csvNumber(c.values[i]));
    lines.push(fields.join(','));
  }
  return '\uFEFF' + lines.join('\r\n') + '\r\n';
}

// The samples inside the shown time range at full resolution.
export function shownSamplesCsv(view) {
  const { data, range } = view;
  const { axis } = data.timeline;
  const tolerance = (range.max - range.min) * 1e-9;
  const first = firstAtOrAfter(axis, range.min - tolerance);
  const last = Math.min(data.nSamples, firstAtOrAfter(axis, range.max + tolerance)) - 1;
  const channels = [...data.analog.map((c) => ({ label: channelLabel(c.name, c.unit), values: c.values })),
                    ...data.digital.map((c) => ({ label: c.name, values: c.values }))];
  return samplesCsv(data.timeline, channels, first, last);
}

export function exportCsv(view, fileName) {
  download(new Blob([shownSamplesCsv(view)], { type: 'text/csv;charset=utf-8' }), fileName);
}
