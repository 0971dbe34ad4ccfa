// The bars of a spectrum (harmonics.js) as a figure (figure.js): each order's magnitude in % of
// the fundamental on a scale that the largest harmonic above the fundamental fills, so small
// orders stay visible; the fundamental's bar is cut at the top and marked 100 %.

export function harmonicFigure({ title, spectrum, colour, ink, faint, width = 460, height = 170 }) {
  const left = 34, right = 8, top = 18, bottom = 22;
  const plotW = width - left - right, plotH = height - top - bottom;
  const shapes = [{ type: 'text', x: 4, y: 13, text: title, fill: ink, size: 12 }];
  if (!spectrum.ok) {
    shapes.push({ type: 'text', x: left, y: top + plotH / 2, text: spectrum.reason, fill: ink, size: 11 });
    return { width, height, label: title, shapes };
  }
  const others = spectrum.orders.slice(1).map((o) => o.percent);
  const full = Math.max(1, ...others.filter(Number.isFinite)) * 1.1;
  const slot = plotW / spectrum.highest;
  shapes.push({ type: 'line', x1: left, y1: top + plotH, x2: left + plotW, y2: top + plotH, stroke: faint });
  for (const fraction of [0.5, 1]) {
    const y = top + plotH * (1 - fraction);
    shapes.push({ type: 'line', x1: left, y1: y, x2: left + plotW, y2: y, stroke: faint, dash: [2, 3] });
    const text = `${+(full * fraction).toPrecision(2)}%`;
    shapes.push({ type: 'text', x: left - 3, y: y + 4, text, fill: faint, size: 9, anchor: 'end' });
  }
  for (const o of spectrum.orders) {
    const h = Math.min(plotH, (plotH * (Number.isFinite(o.percent) ? o.percent : 0)) / full);
    const x = left + (o.order - 1) * slot + slot * 0.15;
    const group = { className: 'harmonic-bar', data: { order: o.order, percent: o.percent, rms: o.rms } };
    shapes.push({ type: 'rect', x, y: top + plotH - h, w: Math.max(1, slot * 0.7), h, fill: colour, group });
    if (o.order === 1 || o.order % 5 === 0) {
      shapes.push({ type: 'text', x: x + slot * 0.35, y: top + plotH + 12, text: String(o.order), fill: faint, size: 9,
                    anchor: 'middle' });
    }
  }
  shapes.push({ type: 'text', x: left + slot, y: top + 10, text: '1: 100 %', fill: ink, size: 9 });
  return { width, height, label: title, shapes };
}
