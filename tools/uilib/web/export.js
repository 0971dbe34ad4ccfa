// Export of what the waveform shows: a PNG picture, an SVG drawing and the shown samples as CSV.
import { cssColour } from './colours.js';
import { channelLabel } from './units.js';
import { digitalRowMiddle } from './charts.js';

export function download(blob, fileName) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = fileName;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
}

function titleOf(chart) {
  if (chart.kind === 'digital') return 'Digital channels';
  return channelLabel(chart.channel.name, chart.channel.unit);
}

const kTitleHeight = 20;

// The charts' canvases one below the other, each under its title, on the background.
export function exportPng(view, background, ink, fileName) {
  const ratio = devicePixelRatio;
  const width = Math.max(...view.charts.map((c) => c.u.ctx.canvas.width));
  const height = view.charts.reduce((h, c) => h + c.u.ctx.canvas.height + kTitleHeight * ratio, 0);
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
  for (const chart of view.charts) {
    ctx.fillText(titleOf(chart), 8 * ratio, y + (kTitleHeight * ratio) / 2);
    y += kTitleHeight * ratio;
    ctx.drawImage(chart.u.ctx.canvas, 0, y);
    y += chart.u.ctx.canvas.height;
  }
  canvas.toBlob((blob) => download(blob, fileName), 'image/png');
}

function escapeXml(text) {
  return String(text).replace(/[&<>"']/g, (ch) => `&#${ch.charCodeAt(0)};`);
}

// Round tick values from low to high, about count of them.
function ticks(low, high, count) {
  const rough = (high - low) / Math.max(1, count);
  const power = 10 ** Math.floor(Math.log10(rough));
  const f = rough / power;
  const step = (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * power;
  const out = [];
  for (let v = Math.ceil(low / step) * step; v <= high + step * 1e-9 && out.length < 100; v += step) out.push(v);
  return out;
}

// The same charts as vector drawing: each series of the shown (reduced) data as a polyline.
export function exportSvg(view, background, ink, grid, fileName) {
  const width = view.width();
  const parts = [];
  let y = 0;
  const inkCss = cssColour(ink);
  for (const chart of view.charts) {
    const u = chart.u;
    const { left, top, width: w, height: h } = u.bbox;
    const r = devicePixelRatio;
    const box = { left: left / r, top: top / r, width: w / r, height: h / r };
    parts.push(`<text x="8" y="${y + 14}" fill="${inkCss}" font-size="13">${escapeXml(titleOf(chart))}</text>`);
    y += kTitleHeight;
    parts.push(`<g transform="translate(0 ${y})">`);
    parts.push(`<rect x="${box.left}" y="${box.top}" width="${box.width}" height="${box.height}" fill="none" stroke="${cssColour(ink, 0.4)}"/>`);
    const xTicks = ticks(view.range.min, view.range.max, 8);
    for (const t of xTicks) {
      const x = u.valToPos(t, 'x');
      if (grid) parts.push(`<line x1="${x + box.left}" x2="${x + box.left}" y1="${box.top}" y2="${box.top + box.height}" stroke="${cssColour(ink, 0.18)}"/>`);
      if (chart === view.charts[view.charts.length - 1]) {
        parts.push(`<text x="${x + box.left}" y="${box.top + box.height + 14}" fill="${inkCss}" font-size="11" text-anchor="middle">${escapeXml(+t.toPrecision(10))}</text>`);
      }
    }
    // Each chart's traces stay inside its plot box, as on the screen.
    const clipId = `plot${parts.length}`;
    parts.push(`<clipPath id="${clipId}"><rect x="${box.left}" y="${box.top}" width="${box.width}" height="${box.height}"/></clipPath>`);
    if (chart.kind === 'analog') {
      const [yMin, yMax] = [u.scales.y.min, u.scales.y.max];
      for (const v of ticks(yMin, yMax, 4)) {
        const y = u.valToPos(v, 'y') + box.top;
        parts.push(`<text x="${box.left - 6}" y="${y + 4}" fill="${inkCss}" font-size="11" text-anchor="end">${escapeXml(+v.toPrecision(10))}</text>`);
        if (grid) parts.push(`<line x1="${box.left}" x2="${box.left + box.width}" y1="${y}" y2="${y}" stroke="${cssColour(ink, 0.18)}"/>`);
      }
    }
    if (chart.kind === 'digital') {
      chart.digital.forEach((channel, k) => {
        const y = u.valToPos(digitalRowMiddle(chart.digital.length, k), 'y') + box.top;
        parts.push(`<text x="${box.left - 6}" y="${y + 4}" fill="${inkCss}" font-size="11" text-anchor="end">${escapeXml(channel.name)}</text>`);
      });
    }
    parts.push(`<g clip-path="url(#${clipId})">`);
    const data = chart.data;
    for (let s = 1; s < data.length; s++) {
      const stroke = u.series[s].stroke;
      const colour = typeof stroke === 'function' ? stroke(u, s) : stroke;
      let points = '';
      for (let i = 0; i < data[0].length; i++) {
        if (data[s][i] === null) continue;
        points += `${(u.valToPos(data[0][i], 'x') + box.left).toFixed(1)},${(u.valToPos(data[s][i], 'y') + box.top).toFixed(1)} `;
      }
      parts.push(`<polyline fill="none" stroke="${escapeXml(colour)}" stroke-width="1" points="${points.trim()}"/>`);
    }
    parts.push('</g>');
    parts.push('</g>');
    y += u.height;
  }
  parts.push(`<text x="${width / 2}" y="${y + 4}" fill="${inkCss}" font-size="12" text-anchor="middle">time (ms)</text>`);
  y += 12;
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${y}" viewBox="0 0 ${width} ${y}">` +
    `<rect width="100%" height="100%" fill="${cssColour(background)}"/>${parts.join('')}</svg>`;
  download(new Blob([svg], { type: 'image/svg+xml' }), fileName);
}

function csvField(text) {
  const s = String(text);
  return /[",\n\r]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
}

// The samples inside the shown time range at full resolution: time, then every shown channel.
export function shownSamplesCsv(view) {
  const { data, range } = view;
  const first = Math.max(0, Math.ceil(range.min / data.intervalMs - 1e-9));
  const last = Math.min(data.nSamples - 1, Math.floor(range.max / data.intervalMs + 1e-9));
  const channels = [...data.analog, ...data.digital];
  const lines = [['time (ms)', ...data.analog.map((c) => channelLabel(c.name, c.unit)),
                  ...data.digital.map((c) => c.name)].map(csvField).join(',')];
  for (let i = first; i <= last; i++) {
    const fields = [+(i * data.intervalMs).toPrecision(12)];
    for (const c of channels) fields.push(Number.isFinite(c.values[i]) ? c.values[i] : '');
    lines.push(fields.join(','));
  }
  return lines.join('\r\n') + '\r\n';
}

export function exportCsv(view, fileName) {
  download(new Blob([shownSamplesCsv(view)], { type: 'text/csv' }), fileName);
}
