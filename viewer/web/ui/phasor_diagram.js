// A phasor diagram as a figure (figure.js): one arrow per phasor, angles counter-clockwise from
// the reference at 0° (to the right), voltages and currents each on their own scale (the longest
// of each reaches the circle; currents dashed), colours as the strips, a legend of the scales.
import { formatNumber } from './readout.js';

const kHead = 7;

function arrowShapes(cx, cy, length, degrees, colour, dash, group) {
  const a = (degrees * Math.PI) / 180;
  const x = cx + length * Math.cos(a), y = cy - length * Math.sin(a);
  const back = (spread) => [x - kHead * Math.cos(a + spread), y + kHead * Math.sin(a + spread)];
  return [
    { type: 'line', x1: cx, y1: cy, x2: x, y2: y, stroke: colour, width: 2, dash, group },
    { type: 'polygon', points: [[x, y], back(0.4), back(-0.4)], fill: colour, group },
  ];
}

// arrows: [{name, magnitude (RMS), angle (degrees against the reference), colour (css), quantity
// ('voltage' | 'current' | ''), unit}]; ink: css colour of lines and texts.
export function phasorFigure({ title, arrows, ink, faint, size = 220 }) {
  const top = 18, legend = 30;
  const cx = size / 2, cy = top + size / 2, radius = size / 2 - 26;
  const shapes = [
    { type: 'text', x: 4, y: 13, text: title, fill: ink, size: 12 },
    { type: 'circle', cx, cy, r: radius, stroke: faint },
    { type: 'circle', cx, cy, r: radius / 2, stroke: faint, dash: [2, 3] },
    { type: 'line', x1: cx - radius - 6, y1: cy, x2: cx + radius + 6, y2: cy, stroke: faint },
    { type: 'line', x1: cx, y1: cy - radius - 6, x2: cx, y2: cy + radius + 6, stroke: faint },
    { type: 'text', x: cx + radius + 8, y: cy + 4, text: '0°', fill: faint, size: 10 },
    { type: 'text', x: cx + 3, y: cy - radius - 8, text: '90°', fill: faint, size: 10 },
  ];
  const usable = arrows.filter((p) => Number.isFinite(p.magnitude) && Number.isFinite(p.angle));
  const largest = new Map();
  for (const p of usable) largest.set(p.quantity, Math.max(largest.get(p.quantity) ?? 0, p.magnitude));
  for (const p of usable) {
    const full = largest.get(p.quantity);
    const length = full > 0 ? (radius * p.magnitude) / full : 0;
    const data = { channel: p.name, angle: p.angle, magnitude: p.magnitude, quantity: p.quantity };
    const group = { className: 'phasor-arrow', data };
    shapes.push(...arrowShapes(cx, cy, length, p.angle, p.colour, p.quantity === 'current' ? [5, 3] : null, group));
    const a = (p.angle * Math.PI) / 180, r = length + 10;
    const anchor = Math.cos(a) < -0.3 ? 'end' : Math.cos(a) > 0.3 ? 'start' : 'middle';
    shapes.push({ type: 'text', x: cx + r * Math.cos(a), y: cy - r * Math.sin(a) + 4, text: p.name, fill: p.colour,
                  size: 10, anchor, group });
  }
  const names = { voltage: 'U', current: 'I', '': 'other' };
  const scales = [...largest].map(([quantity, full]) => {
    const unit = usable.find((p) => p.quantity === quantity)?.unit ?? '';
    return `${names[quantity] ?? quantity} ${formatNumber(full)}${unit ? ' ' + unit : ''}`;
  });
  const note = usable.length ? `circle: ${scales.join(' · ')}` : 'no phasor at this cursor';
  shapes.push({ type: 'text', x: 4, y: top + size + 14, text: note, fill: ink, size: 10 });
  if (usable.length < arrows.length) {
    const text = `${arrows.length - usable.length} channel(s) without a phasor here`;
    shapes.push({ type: 'text', x: 4, y: top + size + 26, text, fill: faint, size: 10 });
  }
  return { width: size, height: top + size + legend, label: title, shapes };
}
