// The fault location's two drawings as figures (figure.js): each method's distance per cycle
// across the fault, and the impedance view, the apparent impedance in the R-X plane with the
// line drawn as a segment and the cursor's point highlighted.

const kMethodColours = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#111111'];

export function methodColour(index) {
  return kMethodColours[index % kMethodColours.length];
}

function ticks(lo, hi, count) {
  const step = 10 ** Math.floor(Math.log10((hi - lo) / count || 1));
  const nice = [1, 2, 5, 10].map((k) => k * step).find((s) => (hi - lo) / s <= count) ?? 10 * step;
  const out = [];
  for (let v = Math.ceil(lo / nice) * nice; v <= hi + 1e-9; v += nice) out.push(+v.toPrecision(6));
  return out;
}

// input: {result (locateFault's), lengthKm, inceptionTime (s), ink, faint, width, height}
export function distanceFigure({ result, lengthKm, inceptionTime, ink, faint, width = 460, height = 200 }) {
  const left = 40, right = 8, top = 18, bottom = 24;
  const plotW = width - left - right, plotH = height - top - bottom;
  const title = 'Distance per cycle (km)';
  const shapes = [{ type: 'text', x: 4, y: 13, text: title, fill: ink, size: 12 }];
  const all = result.methods.flatMap((m) => m.perCycle);
  if (!all.length) {
    shapes.push({ type: 'text', x: left, y: top + plotH / 2, text: 'no distance to draw', fill: ink, size: 11 });
    return { width, height, label: title, shapes };
  }
  const t0 = Math.min(...all.map((p) => p.time)), t1 = Math.max(...all.map((p) => p.time));
  const kmMax = Math.max(lengthKm * 1.2, ...all.map((p) => Math.min(p.km, lengthKm * 1.5)));
  const kmMin = Math.min(0, ...all.map((p) => Math.max(p.km, -lengthKm * 0.5)));
  const x = (t) => left + (t1 > t0 ? ((t - t0) / (t1 - t0)) * plotW : plotW / 2);
  const y = (km) => top + plotH * (1 - (Math.max(kmMin, Math.min(kmMax, km)) - kmMin) / (kmMax - kmMin));
  for (const km of ticks(kmMin, kmMax, 4)) {
    shapes.push({ type: 'line', x1: left, y1: y(km), x2: left + plotW, y2: y(km), stroke: faint, dash: [2, 3] });
    shapes.push({ type: 'text', x: left - 3, y: y(km) + 4, text: String(km), fill: faint, size: 9, anchor: 'end' });
  }
  shapes.push({ type: 'line', x1: left, y1: y(lengthKm), x2: left + plotW, y2: y(lengthKm), stroke: ink,
                dash: [6, 3] });
  shapes.push({ type: 'text', x: left + plotW, y: y(lengthKm) - 3, text: `line end ${lengthKm} km`, fill: ink, size: 9,
                anchor: 'end' });
  for (const ms of [t0, t1]) {
    shapes.push({ type: 'text', x: x(ms), y: height - 6, text: `${((ms - inceptionTime) * 1000).toFixed(0)} ms`,
                  fill: faint, size: 9, anchor: ms === t0 ? 'start' : 'end' });
  }
  result.methods.forEach((method, k) => {
    const colour = methodColour(k);
    const group = { className: 'distance-series', data: { method: method.name, count: method.perCycle.length,
                                                          last: method.perCycle.at(-1)?.km ?? NaN } };
    const points = method.perCycle;
    for (let i = 1; i < points.length; i++) {
      shapes.push({ type: 'line', x1: x(points[i - 1].time), y1: y(points[i - 1].km), x2: x(points[i].time),
                    y2: y(points[i].km), stroke: colour, width: 1.5, group });
    }
    if (points.length === 1) {
      shapes.push({ type: 'circle', cx: x(points[0].time), cy: y(points[0].km), r: 2, stroke: colour, group });
    }
  });
  return { width, height, label: title, shapes };
}

// input: {result, line ({length_km, r1, x1} or null), cursorTime (s or null), ink, faint}
export function impedanceFigure({ result, line, cursorTime, ink, faint, width = 360, height = 300 }) {
  const pad = 30;
  const title = `Impedance view, loop ${result.loop ?? '—'} (primary Ω)`;
  const shapes = [{ type: 'text', x: 4, y: 13, text: title, fill: ink, size: 12 }];
  const trajectory = result.apparent ?? [];
  const segment = line ? { r: line.r1 * line.length_km, x: line.x1 * line.length_km } : null;
  // The frame holds the line and the fault's points, not the far load points before and after it.
  const near = trajectory.filter((p) => !segment || Math.hypot(p.r, p.x) < 3 * Math.hypot(segment.r, segment.x));
  const rs = [0, ...near.map((p) => p.r), ...(segment ? [segment.r * 1.5] : [])];
  const xs = [0, ...near.map((p) => p.x), ...(segment ? [segment.x * 1.5] : [])];
  let rLo = Math.min(...rs), rHi = Math.max(...rs), xLo = Math.min(...xs), xHi = Math.max(...xs);
  const span = Math.max(rHi - rLo, xHi - xLo, 1e-3) * 1.1;
  rLo -= (span - (rHi - rLo)) / 2;
  xLo -= (span - (xHi - xLo)) / 2;
  rHi = rLo + span;
  xHi = xLo + span;
  const side = Math.min(width, height - 16) - 2 * pad;
  const px = (r) => pad + ((r - rLo) / span) * side;
  const py = (x) => 16 + pad + side - ((x - xLo) / span) * side;
  const inside = (p) => p.r >= rLo && p.r <= rHi && p.x >= xLo && p.x <= xHi;
  shapes.push({ type: 'line', x1: px(rLo), y1: py(0), x2: px(rHi), y2: py(0), stroke: faint });
  shapes.push({ type: 'line', x1: px(0), y1: py(xLo), x2: px(0), y2: py(xHi), stroke: faint });
  shapes.push({ type: 'text', x: px(rHi) - 2, y: py(0) - 4, text: 'R', fill: faint, size: 10, anchor: 'end' });
  shapes.push({ type: 'text', x: px(0) + 4, y: py(xHi) + 10, text: 'X', fill: faint, size: 10 });
  for (const v of ticks(rLo, rHi, 4)) {
    shapes.push({ type: 'text', x: px(v), y: py(0) + 12, text: String(v), fill: faint, size: 8, anchor: 'middle' });
  }
  if (segment) {
    const group = { className: 'rx-line', data: { r: segment.r, x: segment.x } };
    shapes.push({ type: 'line', x1: px(0), y1: py(0), x2: px(segment.r), y2: py(segment.x), stroke: ink, width: 3,
                  group });
    shapes.push({ type: 'text', x: px(segment.r) + 4, y: py(segment.x), text: `${line.length_km} km`, fill: ink,
                  size: 9, group });
  }
  const group = { className: 'rx-trajectory', data: { loop: result.loop ?? '', points: trajectory.length } };
  const shown = trajectory.filter(inside);
  for (let i = 1; i < shown.length; i++) {
    shapes.push({ type: 'line', x1: px(shown[i - 1].r), y1: py(shown[i - 1].x), x2: px(shown[i].r), y2: py(shown[i].x),
                  stroke: '#1f77b4', width: 1.2, group });
  }
  // A time mark every cycle: a dot, and the milliseconds from the first point at every other.
  const t0 = trajectory[0]?.time ?? 0;
  shown.forEach((p, i) => {
    if (i % 4) return;
    shapes.push({ type: 'circle', cx: px(p.r), cy: py(p.x), r: 1.5, stroke: '#1f77b4', group });
    if (i % 8 === 0) {
      shapes.push({ type: 'text', x: px(p.r) + 3, y: py(p.x) - 3, text: `${((p.time - t0) * 1000).toFixed(0)}`,
                    fill: faint, size: 8, group });
    }
  });
  if (Number.isFinite(cursorTime) && trajectory.length) {
    const at = trajectory.reduce((a, b) => (Math.abs(b.time - cursorTime) < Math.abs(a.time - cursorTime) ? b : a));
    const mark = { className: 'rx-cursor', data: { r: at.r, x: at.x, time: at.time } };
    if (inside(at)) shapes.push({ type: 'circle', cx: px(at.r), cy: py(at.x), r: 5, stroke: '#d62728', group: mark });
    shapes.push({ type: 'text', x: width - 4, y: height - 4, text: `cursor: ${at.r.toFixed(2)} + j${at.x.toFixed(2)} Ω`,
                  fill: ink, size: 9, anchor: 'end', group: mark });
  }
  return { width, height, label: title, shapes };
}
