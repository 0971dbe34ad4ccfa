// The waveform: one strip per analogue channel and a band of digital steps below them, all on
// one time axis in milliseconds, with zoom, pan, vertical zoom per strip and two cursors.
/* global uPlot */
import { planColumns, reduceSeries, valueRange, visibleSpan } from './reduce.js';
import { cssColour } from './colours.js';
import { channelLabel } from './units.js';
import { element } from './dom.js';

const kStripHeight = 96;
const kDigitalRowHeight = 24;
const kAxisWidth = 104;
const kTimeAxisHeight = 40;
const kTopAxisHeight = 32;
const kTimeLabelSize = 16;
const kDigitalPitch = 1.25;  // y units between two digital rows; a row's "on" is 0.8 above its base

// The y value in the middle of digital row k of n (row 0 on top).
export function digitalRowMiddle(n, k) {
  return (n - 1 - k) * kDigitalPitch + 0.4;
}

// The text, cut with an ellipsis where it is wider than room.
function fitText(ctx, text, room) {
  if (ctx.measureText(text).width <= room) return text;
  let cut = text;
  while (cut.length > 1 && ctx.measureText(cut + '…').width > room) cut = cut.slice(0, -1);
  return cut + '…';
}

export class WaveformView {
  // options: {background, ink, grid, digitalColour(k), onCursor(k, index), onRange(min, max)}
  constructor(container, options) {
    this.container = container;
    this.options = options;
    this.charts = [];
    this.cursorColours = [cssColour(options.ink), 'rgb(255,64,200)'];
    this.cursors = [null, null];  // sample indices
    this.activeCursor = 0;
    this.pendingDraws = 0;
    this.drawWaiters = [];
    this.resizeObserver = new ResizeObserver(() => this.resize());
  }

  // data: {intervalMs, nSamples, analog: [{name, unit, values, colour}], digital: [{name, values}]}
  show(data) {
    this.destroy();
    this.data = data;
    this.totalMs = Math.max(data.intervalMs, (data.nSamples - 1) * data.intervalMs);
    this.range = { min: 0, max: this.totalMs };
    // The time values go below the last chart and, when there are several, above the first.
    const last = data.digital.length ? -1 : data.analog.length - 1;
    const several = data.analog.length + (data.digital.length ? 1 : 0) > 1;
    data.analog.forEach((channel, i) => {
      channel.fullRange = valueRange(channel.values);
      channel.yZoom = 1;
      const place = i === last ? 'bottom' : i === 0 && several ? 'top' : 'none';
      this.charts.push(this.makeAnalogStrip(channel, place));
    });
    if (data.digital.length) this.charts.push(this.makeDigitalBand(data.digital));
    this.resizeObserver.observe(this.container);
    this.refresh();
    this.options.onRange?.(this.range.min, this.range.max);
  }

  destroy() {
    this.resizeObserver.disconnect();
    for (const chart of this.charts) chart.u.destroy();
    this.charts = [];
    this.container.replaceChildren();
    this.cursors = [null, null];
  }

  width() {
    return Math.max(200, this.container.clientWidth - 2);
  }

  // place: 'bottom' (values and label below), 'top' (values above) or 'none' (grid only).
  timeAxis(place) {
    const { ink, grid } = this.options;
    const axis = {
      stroke: cssColour(ink),
      grid: { show: grid, stroke: cssColour(ink, 0.18), width: 1 },
      ticks: { show: place !== 'none', stroke: cssColour(ink, 0.4) },
      size: place === 'bottom' ? kTimeAxisHeight : place === 'top' ? kTopAxisHeight : 4,
    };
    // uPlot takes a key given as undefined for a value, so each place sets only its own keys.
    if (place === 'bottom') Object.assign(axis, { label: 'time (ms)', labelSize: kTimeLabelSize });
    else if (place === 'top') axis.side = 0;
    else axis.values = (u, splits) => splits.map(() => '');
    return axis;
  }

  baseOptions(height, place) {
    const axisHeight = { bottom: kTimeAxisHeight + kTimeLabelSize, top: kTopAxisHeight, none: 4 }[place];
    return {
      width: this.width(),
      height: height + axisHeight,
      legend: { show: false },
      cursor: {
        y: false,
        points: { show: false },
        drag: { x: true, y: false, setScale: false },
        sync: { key: 'waveform' },
      },
      scales: { x: { time: false, auto: false } },
      hooks: {
        setSelect: [(u) => this.zoomToSelection(u)],
        draw: [(u) => this.drawCursors(u), () => this.noteDrawn()],
      },
    };
  }

  makeAnalogStrip(channel, place) {
    const { ink, grid } = this.options;
    const strip = element('section', 'strip');
    strip.dataset.traces = '1';
    const head = element('div', 'strip-head');
    const swatch = element('span', 'swatch');
    swatch.style.backgroundColor = cssColour(channel.colour);
    const unit = channel.unit && channelLabel(channel.name, channel.unit) !== channel.name ? `(${channel.unit})` : '';
    head.append(swatch, element('span', 'channel-name', channel.name), element('span', 'channel-unit', unit),
                this.yButton('+', 'Zoom in vertically', channel, 2),
                this.yButton('−', 'Zoom out vertically', channel, 0.5), this.yButton('fit', 'Fit vertically', channel, 0));
    const plot = element('div', 'plot');
    strip.append(head, plot);
    this.container.append(strip);

    const opts = this.baseOptions(kStripHeight, place);
    opts.scales.y = { auto: false, range: () => this.yRange(channel) };
    opts.axes = [this.timeAxis(place), {
      stroke: cssColour(ink),
      grid: { show: grid, stroke: cssColour(ink, 0.18), width: 1 },
      ticks: { stroke: cssColour(ink, 0.4) },
      size: kAxisWidth,
      space: 18,
    }];
    opts.series = [{}, { stroke: cssColour(channel.colour), width: 1, points: { show: false } }];
    const u = new uPlot(opts, [[], []], plot);
    const chart = { u, channel, kind: 'analog', strip };
    this.bindPointer(chart, plot);
    return chart;
  }

  makeDigitalBand(digital) {
    const { ink, grid } = this.options;
    const band = element('section', 'strip digital');
    band.dataset.traces = String(digital.length);
    const head = element('div', 'strip-head', 'Digital channels');
    const plot = element('div', 'plot');
    band.append(head, plot);
    this.container.append(band);

    const n = digital.length;
    const opts = this.baseOptions(Math.max(2, n) * kDigitalRowHeight, 'bottom');
    opts.scales.y = { auto: false, range: () => [-0.2, n * kDigitalPitch] };
    opts.axes = [this.timeAxis('bottom'), {
      stroke: cssColour(ink),
      grid: { show: false },
      ticks: { show: false },
      size: kAxisWidth,
      splits: () => digital.map((_, k) => digitalRowMiddle(n, k)),
      values: (u, splits) => splits.map(() => ''),
    }];
    opts.series = [{}, ...digital.map((channel, k) => ({
      stroke: cssColour(this.options.digitalColour(k)),
      width: 1.5,
      points: { show: false },
      paths: uPlot.paths.stepped({ align: 1 }),
    }))];
    opts.hooks.draw.unshift((u) => this.drawDigitalNames(u, digital));
    const u = new uPlot(opts, [[], ...digital.map(() => [])], plot);
    const chart = { u, digital, kind: 'digital', strip: band };
    this.bindPointer(chart, plot);
    return chart;
  }

  yButton(text, title, channel, factor) {
    const button = element('button', 'y-zoom', text);
    button.type = 'button';
    button.title = title;
    button.setAttribute('aria-label', `${title}: ${channel.name}`);
    button.addEventListener('click', () => this.zoomY(channel, factor));
    return button;
  }

  // The channel's whole range, padded, narrowed by its vertical zoom around the middle.
  yRange(channel) {
    let [lo, hi] = channel.fullRange;
    if (!(hi > lo)) { const pad = lo === 0 ? 1 : Math.abs(lo) * 0.1; lo -= pad; hi += pad; }
    const middle = (lo + hi) / 2;
    const half = ((hi - lo) / 2) * 1.06 / channel.yZoom;
    return [middle - half, middle + half];
  }

  // factor 0 fits the channel again; otherwise multiplies its vertical zoom.
  zoomY(channel, factor) {
    channel.yZoom = factor === 0 ? 1 : Math.min(1e6, Math.max(1 / 64, channel.yZoom * factor));
    const chart = this.charts.find((c) => c.channel === channel);
    if (!chart) return;
    const [min, max] = this.yRange(channel);
    chart.u.setScale('y', { min, max });
  }

  // Click places the active cursor (Shift: the other one); the wheel zooms time around the
  // pointer (Shift: this strip's values); Ctrl+drag or the middle button pans.
  bindPointer(chart, plot) {
    const over = chart.u.over;
    let downX = null;
    over.addEventListener('mousedown', (e) => { downX = e.clientX; this.dragChart = chart.u; });
    over.addEventListener('click', (e) => {
      if (downX === null || Math.abs(e.clientX - downX) > 3) return;
      const index = this.indexAt(chart.u.posToVal(e.offsetX, 'x'));
      this.setCursor(e.shiftKey ? 1 - this.activeCursor : this.activeCursor, index);
    });
    over.addEventListener('wheel', (e) => {
      e.preventDefault();
      const factor = e.deltaY > 0 ? 1.25 : 0.8;
      if (e.shiftKey && chart.channel) this.zoomY(chart.channel, 1 / factor);
      else this.zoom(factor, chart.u.posToVal(e.offsetX, 'x'));
    }, { passive: false });
    plot.addEventListener('mousedown', (e) => {
      if (!(e.button === 1 || (e.button === 0 && e.ctrlKey))) return;
      e.preventDefault();
      e.stopPropagation();  // keeps uPlot from starting a selection
      const startX = e.clientX, start = { ...this.range };
      const msPerPx = (start.max - start.min) / chart.u.over.clientWidth;
      const move = (m) => {
        const shift = (m.clientX - startX) * msPerPx;
        this.setRange(start.min - shift, start.max - shift);
      };
      const up = () => { window.removeEventListener('mousemove', move); window.removeEventListener('mouseup', up); };
      window.addEventListener('mousemove', move);
      window.addEventListener('mouseup', up);
    }, true);
  }

  // The selection is mirrored to every chart; only the one dragged on zooms, from its own scale.
  zoomToSelection(u) {
    const { left, width } = u.select;
    if (u !== this.dragChart || width < 3) return;
    this.dragChart = null;
    const min = u.posToVal(left, 'x'), max = u.posToVal(left + width, 'x');
    // uPlot passes the selection on to the other charts after this hook: clear it after that.
    queueMicrotask(() => {
      for (const chart of this.charts) chart.u.setSelect({ left: 0, top: 0, width: 0, height: 0 }, false);
    });
    this.setRange(min, max);
  }

  indexAt(ms) {
    return Math.min(this.data.nSamples - 1, Math.max(0, Math.round(ms / this.data.intervalMs)));
  }

  // Zooms time by factor (above 1: out) keeping centreMs where it is.
  zoom(factor, centreMs = (this.range.min + this.range.max) / 2) {
    const { min, max } = this.range;
    this.setRange(centreMs - (centreMs - min) * factor, centreMs + (max - centreMs) * factor);
  }

  // Moves the view by a fraction of its width (negative: towards the start).
  pan(fraction) {
    const shift = (this.range.max - this.range.min) * fraction;
    this.setRange(this.range.min + shift, this.range.max + shift);
  }

  reset() {
    this.setRange(0, this.totalMs);
  }

  // Clamps to the recording, keeps at least four samples in view, and redraws every chart.
  setRange(min, max) {
    const smallest = Math.min(this.totalMs, 4 * this.data.intervalMs);
    let span = Math.min(this.totalMs, Math.max(smallest, max - min));
    min = Math.min(Math.max(0, min), this.totalMs - span);
    this.range = { min, max: min + span };
    this.refresh();
    this.options.onRange?.(this.range.min, this.range.max);
  }

  // The data of every chart for the current range, reduced to its pixel columns.
  refresh() {
    if (!this.charts.length) return;
    const { intervalMs, nSamples } = this.data;
    const span = visibleSpan(this.range.min, this.range.max, intervalMs, nSamples);
    const plan = planColumns(span, intervalMs, this.charts[0].u.bbox.width / devicePixelRatio || this.width() - kAxisWidth);
    this.plan = plan;
    this.pendingDraws = this.charts.length;
    for (const chart of this.charts) {
      const data = [plan.x];
      if (chart.kind === 'analog') data.push(reduceSeries(chart.channel.values, plan));
      else {
        const n = chart.digital.length;
        chart.digital.forEach((channel, k) => {
          const base = (n - 1 - k) * kDigitalPitch;
          data.push(reduceSeries(channel.values, plan, (v) => base + (v ? 0.8 : 0)));
        });
      }
      chart.data = data;
      chart.u.batch(() => {
        chart.u.setData(data, false);
        chart.u.setScale('x', { min: this.range.min, max: this.range.max });
      });
    }
  }

  noteDrawn() {
    if (this.pendingDraws > 0 && --this.pendingDraws === 0) {
      for (const resolve of this.drawWaiters.splice(0)) resolve();
    }
  }

  // Resolves once every chart has drawn the data of the last refresh.
  whenDrawn() {
    if (this.pendingDraws === 0) return Promise.resolve();
    return new Promise((resolve) => this.drawWaiters.push(resolve));
  }

  resize() {
    const width = this.width();
    for (const chart of this.charts) {
      if (chart.u.width !== width) chart.u.setSize({ width, height: chart.u.height });
    }
    this.refresh();
  }

  setCursor(k, index) {
    if (!this.data || index === null || index < 0) return;
    this.cursors[k] = Math.min(this.data.nSamples - 1, index);
    this.activeCursor = k;
    for (const chart of this.charts) chart.u.redraw(false, false);
    this.options.onCursor?.(k, this.cursors[k]);
  }

  drawCursors(u) {
    const ctx = u.ctx;
    const { top, height } = u.bbox;
    this.cursors.forEach((index, k) => {
      if (index === null) return;
      const x = Math.round(u.valToPos(index * this.data.intervalMs, 'x', true));
      if (x < u.bbox.left || x > u.bbox.left + u.bbox.width) return;
      ctx.save();
      ctx.strokeStyle = this.cursorColours[k];
      ctx.lineWidth = devicePixelRatio;
      ctx.setLineDash(k === 0 ? [] : [6 * devicePixelRatio, 4 * devicePixelRatio]);
      ctx.beginPath();
      ctx.moveTo(x + 0.5, top);
      ctx.lineTo(x + 0.5, top + height);
      ctx.stroke();
      ctx.restore();
    });
  }

  drawDigitalNames(u, digital) {
    const ctx = u.ctx;
    const n = digital.length;
    ctx.save();
    ctx.fillStyle = cssColour(this.options.ink, 0.85);
    ctx.font = `${12 * devicePixelRatio}px sans-serif`;
    ctx.textBaseline = 'middle';
    ctx.textAlign = 'right';
    const room = (kAxisWidth - 8) * devicePixelRatio;
    digital.forEach((channel, k) => {
      const y = u.valToPos(digitalRowMiddle(n, k), 'y', true);
      ctx.fillText(fitText(ctx, channel.name, room), u.bbox.left - 4 * devicePixelRatio, y);
    });
    ctx.restore();
  }

  cursorColour(k) {
    return this.cursorColours[k];
  }
}
