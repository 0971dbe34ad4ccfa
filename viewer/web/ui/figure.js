// Small drawings (the phasor diagrams, the harmonic bars) as plain lists of shapes, drawn by the
// same code into the page (SVG elements, texts as text only), into an SVG export and onto a canvas.
//   {width, height, label, shapes: [{type: 'line'|'circle'|'polygon'|'text', ...attributes,
//    group: {className, data: {...}} (optional)}]}
import { visibleText, xmlText as escapeXml } from '../analysis/shown_text.js';

const kSvgNs = 'http://www.w3.org/2000/svg';

function dashOf(shape) {
  return shape.dash ? [['stroke-dasharray', shape.dash.join(' ')]] : [];
}

// The SVG attributes of a shape, as [name, value] pairs.
function attributesOf(shape) {
  switch (shape.type) {
    case 'line': return [['x1', shape.x1], ['y1', shape.y1], ['x2', shape.x2], ['y2', shape.y2],
      ['stroke', shape.stroke], ['stroke-width', shape.width ?? 1], ...dashOf(shape)];
    case 'circle': return [['cx', shape.cx], ['cy', shape.cy], ['r', shape.r], ['fill', 'none'],
      ['stroke', shape.stroke], ...dashOf(shape)];
    case 'polygon': return [['points', shape.points.map(([x, y]) => `${x.toFixed(1)},${y.toFixed(1)}`).join(' ')],
      ['fill', shape.fill]];
    case 'rect': return [['x', shape.x], ['y', shape.y], ['width', shape.w], ['height', shape.h], ['fill', shape.fill]];
    default: return [['x', shape.x], ['y', shape.y], ['fill', shape.fill], ['font-size', shape.size ?? 11],
      ['text-anchor', shape.anchor ?? 'start']];
  }
}

const rounded = (v) => (typeof v === 'number' ? String(Math.round(v * 10) / 10) : String(v));

function groupOf(shapes) {
  const groups = [];
  for (const shape of shapes) {
    const last = groups[groups.length - 1];
    if (last && shape.group && last.group === shape.group) last.shapes.push(shape);
    else groups.push({ group: shape.group ?? null, shapes: [shape] });
  }
  return groups;
}

// The figure as SVG elements for the page.
export function figureElement(figure, className) {
  const svg = document.createElementNS(kSvgNs, 'svg');
  svg.setAttribute('class', className);
  svg.setAttribute('width', figure.width);
  svg.setAttribute('height', figure.height);
  svg.setAttribute('viewBox', `0 0 ${figure.width} ${figure.height}`);
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', figure.label);
  for (const { group, shapes } of groupOf(figure.shapes)) {
    let parent = svg;
    if (group) {
      parent = document.createElementNS(kSvgNs, 'g');
      parent.setAttribute('class', group.className);
      for (const [key, value] of Object.entries(group.data ?? {})) parent.dataset[key] = String(value);
      svg.append(parent);
    }
    for (const shape of shapes) {
      const node = document.createElementNS(kSvgNs, shape.type);
      for (const [name, value] of attributesOf(shape)) node.setAttribute(name, rounded(value));
      if (shape.type === 'text') node.textContent = visibleText(shape.text);
      parent.append(node);
    }
  }
  return svg;
}

// The figure as SVG text placed at (x, y) of a larger drawing.
export function figureSvgText(figure, x, y, className) {
  const parts = [`<g class="${className}" transform="translate(${x} ${y})">`];
  for (const { group, shapes } of groupOf(figure.shapes)) {
    if (group) {
      const data = Object.entries(group.data ?? {}).map(([k, v]) => {
        const name = k.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase());
        return ` data-${name}="${escapeXml(typeof v === 'number' ? +v.toFixed(4) : v)}"`;
      }).join('');
      parts.push(`<g class="${escapeXml(group.className)}"${data}>`);
    }
    for (const shape of shapes) {
      const attributes = attributesOf(shape).map(([n, v]) => ` ${n}="${escapeXml(rounded(v))}"`).join('');
      parts.push(shape.type === 'text' ? `<text${attributes}>${escapeXml(shape.text)}</text>`
        : `<${shape.type}${attributes}/>`);
    }
    if (group) parts.push('</g>');
  }
  parts.push('</g>');
  return parts.join('');
}

// The figure drawn on a canvas at (x, y), in CSS pixels times ratio.
export function drawFigure(ctx, figure, x, y, ratio) {
  ctx.save();
  ctx.translate(x, y);
  ctx.scale(ratio, ratio);
  for (const shape of figure.shapes) {
    ctx.setLineDash(shape.dash ?? []);
    if (shape.type === 'line') {
      ctx.strokeStyle = shape.stroke;
      ctx.lineWidth = shape.width ?? 1;
      ctx.beginPath();
      ctx.moveTo(shape.x1, shape.y1);
      ctx.lineTo(shape.x2, shape.y2);
      ctx.stroke();
    } else if (shape.type === 'circle') {
      ctx.strokeStyle = shape.stroke;
      ctx.lineWidth = 1;
      ctx.beginPath();
      ctx.arc(shape.cx, shape.cy, shape.r, 0, 2 * Math.PI);
      ctx.stroke();
    } else if (shape.type === 'polygon') {
      ctx.fillStyle = shape.fill;
      ctx.beginPath();
      shape.points.forEach(([px, py], i) => (i ? ctx.lineTo(px, py) : ctx.moveTo(px, py)));
      ctx.closePath();
      ctx.fill();
    } else if (shape.type === 'rect') {
      ctx.fillStyle = shape.fill;
      ctx.fillRect(shape.x, shape.y, shape.w, shape.h);
    } else {
      ctx.fillStyle = shape.fill;
      ctx.font = `${shape.size ?? 11}px sans-serif`;
      ctx.textAlign = { start: 'left', middle: 'center', end: 'right' }[shape.anchor ?? 'start'];
      ctx.textBaseline = 'alphabetic';
      ctx.fillText(visibleText(shape.text), shape.x, shape.y);
    }
  }
  ctx.restore();
}
