// The waveform: analogue channels in strips (one each, or several overlaid with one value axis
// per unit) and a band of digital steps below them, all on one time axis of the samples' true
// times, with zoom, pan, vertical zoom per strip, two cursors and the trigger marked; a second
// recording's strips below them on the same axis. The time axis sits below the strips' scrolling
// box, so its values stay in sight however many strips there are.
/* global uPlot */
import { planColumns, reduceSeries, valueRange, visibleSpan } from '../analysis/reduce.js';
import { cssColour } from './colours.js';
import { channelLabel } from '../analysis/units.js';
import { element, nameElement } from './dom.js';
import { visibleText } from '../analysis/shown_text.js';
import { nearestIndex } from '../analysis/timebase.js';
import { axisUnit, triggerOnAxis } from '../analysis/timeline.js';
import { CursorState } from '../analysis/cursor_state.js';
import { tickTexts, valueTicks } from '../analysis/axis_ticks.js';

// Plot heights of an analogue strip the operator can choose; compact fits a dozen at 1280 x 800.
export const kStripHeights = { compact: 40, normal: 96, tall: 160 };
const kPadding = [4, 16, 2, 0];  // top, right, bottom, left around each plot, the axes aside
const kDigitalRowHeight = 20;
// Widths of the value axis column, which holds the digital channels' names too: the operator
// may widen it for long names.
export const kAxisWidths = { narrow: 104, wide: 220 };
const kTimeAxisHeight = 34;
const kTimeLabelSize = 16;
const kMarkerBandHeight = 14;  // above the time axis: the flags of the trigger and the cursors
const kTriggerColour = 'rgb(255,140,0)';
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

// The shortest step between two samples of an axis (Infinity with fewer than two).
function smallestStep(axis) {
  let step = Infinity;
  for (let i = 1; i < axis.length; i++) step = Math.min(step, axis[i] - axis[i - 1] || Infinity);
  return step;
}

export class WaveformView {
  // options: {background, ink, grid, digitalColour(k), stripHeight, onCursor(k, index), onRange(min, max)}
  constructor(container, options) {
    this.container = container;
    this.options = options;
    this.charts = [];
    this.cursorColours = [cssColour(options.ink), 'rgb(255,64,200)'];
    this.cursor = new CursorState();
    this.stripHeight = options.stripHeight ?? kStripHeights.compact;
    this.axisWidth = options.axisWidth ?? kAxisWidths.narrow;
    this.pendingDraws = 0;
    this.drawWaiters = [];
    this.resizeObserver = new ResizeObserver(() => this.resize());
    this.known = new WeakMap(); // values or axis array -> what was worked out of it once
  }

  // What make(array) gives, worked out once per array: the caller's channel objects stay as
  // they are, and a regroup or a new comparison does not go through every sample again.
  once(array, key, make) {
    let entry = this.known.get(array);
    if (!entry) this.known.set(array, (entry = {}));
    if (!(key in entry)) entry[key] = make(array);
    return entry[key];
  }

  fullRange(channel) {
    return this.once(channel.values, 'range', valueRange);
  }

  get cursors() {
    return this.cursor.indices;
  }

  get activeCursor() {
    return this.cursor.active;
  }

  set activeCursor(k) {
    this.cursor.activate(k);
  }

  // data: {timeline, nSamples, analog: [{name, unit, values, colour}], digital: [{name, values}]};
  // groups: the analogue channels' indices strip by strip (several in one strip overlay), one
  // strip each when not given.
  show(data, groups = null) {
    this.destroy();
    this.data = data;
    this.setTimeline(data.timeline);
    this.range = { ...this.whole };
    this.strips = element('div', 'strips');
    this.axisBox = element('div', 'time-axis');
    this.container.append(this.strips, this.axisBox);
    this.groups = groups ?? data.analog.map((_, i) => [i]);
    this.showWidth = this.width();
    try {
      this.groups.forEach((group, g) => this.charts.push(this.makeAnalogStrip(group.map((i) => data.analog[i]), g)));
      if (data.digital.length) this.charts.push(this.makeDigitalBand(data.digital));
      if (this.compare) this.showCompare(this.compare);
      this.charts.push(this.makeTimeAxis());
    } finally {
      this.showWidth = null;
    }
    this.resizeObserver.observe(this.container);
    this.refresh();
    this.options.onRange?.(this.range.min, this.range.max);
  }

  // The times to draw on; the shown span moves with a new zero, so the same samples stay in view.
  setTimeline(timeline) {
    const { axis } = timeline;
    const shift = this.timeline && this.axisStart !== undefined ? axis[0] - this.axisStart : 0;
    this.axisStart = axis[0];
    this.timeline = timeline;
    const n = axis.length;
    this.whole = { min: axis[0], max: n > 1 ? axis[n - 1] : axis[0] + 1 };
    const step = this.once(axis, 'step', smallestStep);
    this.smallestSpan = Math.min(this.whole.max - this.whole.min, 4 * (Number.isFinite(step) ? step : 1));
    if (this.range && this.charts.length) this.setRange(this.range.min + shift, this.range.max + shift);
  }

  destroy() {
    this.resizeObserver.disconnect();
    for (const chart of this.charts) chart.u.destroy();
    this.charts = [];
    this.container.replaceChildren();
    this.cursor.clear();
  }

  // Measured once for all the strips a show makes: each measure after a strip is added would lay
  // the page out again, and the gutter kept for the scroll bar leaves the width as it was.
  width() {
    return this.showWidth ?? Math.max(200, (this.strips ?? this.container).clientWidth - 2);
  }

  timeUnit() {
    return axisUnit(this.range.max - this.range.min);
  }

  // "time (ms) from the trigger", "time (s) from the first sample".
  axisLabel() {
    const from = this.timeline.zero === 'trigger' ? 'the trigger' : 'the first sample';
    return `time (${this.timeUnit().unit}) from ${from}`;
  }

  // Tick texts in the unit the shown span calls for.
  tickValues(splits) {
    const { scale } = this.timeUnit();
    return splits.map((v) => String(+(v / scale).toPrecision(10)));
  }

  // bottom: the values and the label; otherwise the grid only.
  timeAxis(bottom) {
    const { ink, grid } = this.options;
    const axis = {
      stroke: cssColour(ink),
      grid: { show: grid && !bottom, stroke: cssColour(ink, 0.18), width: 1 },
      ticks: { show: bottom, stroke: cssColour(ink, 0.4) },
      size: bottom ? kTimeAxisHeight : 2,
    };
    // uPlot takes a key given as undefined for a value, so each place sets only its own keys.
    if (bottom) Object.assign(axis, { label: () => this.axisLabel(), labelSize: kTimeLabelSize,
                                      values: (u, splits) => this.tickValues(splits) });
    else axis.values = (u, splits) => splits.map(() => '');
    return axis;
  }

  baseOptions(height, bottom) {
    const axisHeight = bottom ? kTimeAxisHeight + kTimeLabelSize : 2;
    return {
      width: this.width(),
      height: height + axisHeight + kPadding[0] + kPadding[2],
      padding: kPadding,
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
        draw: [(u) => this.drawMarkers(u), () => this.noteDrawn()],
      },
    };
  }

  valueAxis(extra = {}) {
    const { ink, grid } = this.options;
    return {
      stroke: cssColour(ink),
      grid: { show: grid, stroke: cssColour(ink, 0.18), width: 1 },
      ticks: { stroke: cssColour(ink, 0.4) },
      size: this.axisWidth,
      space: 14,
      ...extra,
    };
  }

  // Round values on every strip however low (uPlot's own choice leaves a compact strip one "0");
  // the first axis' texts go into the strip's data-ticks.
  valueTicks(strip, record) {
    return {
      splits: (u, axisIdx, min, max) => valueTicks(min, max, this.stripHeight),
      values: (u, splits) => {
        const texts = tickTexts(splits);
        const joined = texts.join('|');
        if (record && strip.dataset.ticks !== joined) strip.dataset.ticks = joined;
        return texts;
      },
    };
  }

  // The value axis column's width in CSS pixels: every strip is drawn again, as it was.
  setAxisWidth(width) {
    this.axisWidth = width;
    if (this.data) this.regroup(this.groups);
  }

  // The head of a strip: per channel its colour, name, unit and phase; then the strip's buttons.
  stripHead(channels, info, g) {
    const head = element('div', 'strip-head');
    for (const channel of channels) {
      const swatch = element('span', 'swatch');
      swatch.style.backgroundColor = cssColour(channel.colour);
      const unit = channel.unit && channelLabel(channel.name, channel.unit) !== channel.name ? `(${channel.unit})` : '';
      head.append(swatch, nameElement('span', 'channel-name', channel.name), element('span', 'channel-unit', unit),
                  element('span', 'channel-phase', channel.phaseText ?? ''));
    }
    const name = channels.map((c) => c.name).join(', ');
    const buttons = [this.yButton('+', 'Zoom in vertically', info, 2, name),
                     this.yButton('−', 'Zoom out vertically', info, 0.5, name),
                     this.yButton('fit', 'Fit vertically', info, 0, name)];
    if (g > 0) {
      const join = () => this.options.onJoin?.(g, g - 1);
      buttons.push(this.groupButton('join ↑', `Draw ${name} in the strip above`, join));
    }
    if (channels.length > 1) {
      buttons.push(this.groupButton('split', `One strip each for ${name}`, () => this.options.onSplit?.(g)));
    }
    head.append(...buttons);
    // A strip's head dragged onto another strip draws its channels there.
    head.draggable = true;
    head.addEventListener('dragstart', (e) => e.dataTransfer.setData('text/x-strip', String(g)));
    return head;
  }

  groupButton(text, title, action) {
    const button = element('button', 'strip-join', text);
    button.type = 'button';
    button.title = title;
    button.setAttribute('aria-label', title);
    button.addEventListener('click', action);
    return button;
  }

  // channels: those drawn in this strip (several overlay), one value axis per unit, side by side
  // within the axis column so that every strip's plot starts at the same x.
  makeAnalogStrip(channels, g) {
    const strip = element('section', 'strip');
    strip.dataset.traces = String(channels.length);
    strip.dataset.channels = channels.map((c) => c.name).join('|');
    const units = [...new Set(channels.map((c) => c.unit ?? ''))];
    strip.dataset.units = units.join('|');
    const info = { channels, units, yZoom: 1 };
    const plot = element('div', 'plot');
    strip.append(this.stripHead(channels, info, g), plot);
    strip.addEventListener('dragover', (e) => {
      if (e.dataTransfer.types.includes('text/x-strip')) e.preventDefault();
    });
    strip.addEventListener('drop', (e) => {
      const from = Number(e.dataTransfer.getData('text/x-strip'));
      if (Number.isInteger(from) && from !== g) { e.preventDefault(); this.options.onJoin?.(from, g); }
    });
    this.strips.append(strip);

    const opts = this.baseOptions(this.stripHeight, false);
    const width = Math.floor(this.axisWidth / units.length);
    opts.axes = [this.timeAxis(false)];
    units.forEach((unit, k) => {
      const key = `y${k}`;
      opts.scales[key] = { auto: false, range: () => this.yRange(info, unit) };
      const size = k === units.length - 1 ? this.axisWidth - width * (units.length - 1) : width;
      const grid = { show: this.options.grid && k === 0, stroke: cssColour(this.options.ink, 0.18), width: 1 };
      const labelled = units.length > 1 ? { label: unit, labelSize: 12, labelGap: 0 } : {};
      opts.axes.push(this.valueAxis({ scale: key, size, grid, ...labelled, ...this.valueTicks(strip, k === 0) }));
    });
    opts.series = [{}, ...channels.map((channel) => ({
      stroke: cssColour(channel.colour), width: 1, points: { show: false },
      scale: `y${units.indexOf(channel.unit ?? '')}` }))];
    const u = new uPlot(opts, [[], ...channels.map(() => [])], plot);
    const chart = { u, channels, info, kind: 'analog', strip };
    this.bindPointer(chart, plot);
    return chart;
  }

  makeDigitalBand(digital) {
    const band = element('section', 'strip digital');
    band.dataset.traces = String(digital.length);
    const head = element('div', 'strip-head', 'Digital channels');
    const plot = element('div', 'plot');
    band.append(head, plot);
    this.strips.append(band);

    const n = digital.length;
    const opts = this.baseOptions(Math.max(2, n) * kDigitalRowHeight, false);
    opts.scales.y = { auto: false, range: () => [-0.2, n * kDigitalPitch] };
    opts.axes = [this.timeAxis(false), this.valueAxis({
      grid: { show: false },
      ticks: { show: false },
      splits: () => digital.map((_, k) => digitalRowMiddle(n, k)),
      values: (u, splits) => splits.map(() => ''),
    })];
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
    this.nameOnHover(u, plot, digital);
    return chart;
  }

  // The names are cut to the axis column: the row under the pointer gives its whole name on hover.
  nameOnHover(u, plot, digital) {
    const n = digital.length;
    plot.addEventListener('mousemove', (e) => {
      const y = u.posToVal(e.clientY - u.over.getBoundingClientRect().top, 'y');
      const k = Math.min(n - 1, Math.max(0, Math.round(n - 1 - (y - 0.4) / kDigitalPitch)));
      if (plot.title !== digital[k].name) plot.title = digital[k].name;
    });
  }

  // The time axis below the scrolling strips, with a band of flags for the trigger and cursors.
  makeTimeAxis() {
    const plot = element('div', 'plot');
    this.axisBox.append(plot);
    const opts = this.baseOptions(kMarkerBandHeight, true);
    opts.scales.y = { auto: false, range: () => [0, 1] };
    opts.axes = [this.timeAxis(true), this.valueAxis({ grid: { show: false }, ticks: { show: false },
                                                       values: (u, splits) => splits.map(() => '') })];
    opts.series = [{}, { show: false }];
    opts.hooks.draw.unshift((u) => this.drawFlags(u));
    const u = new uPlot(opts, [[], []], plot);
    const chart = { u, kind: 'axis', strip: this.axisBox };
    this.bindPointer(chart, plot);
    return chart;
  }

  // compare: null, or a second recording drawn below the first on the same axis: {label, tag,
  // analog: [{name, unit, values, colour}], axis (its sample times on this axis)}.
  setCompare(compare) {
    this.compare = compare;
    if (this.data) this.regroup(this.groups);
  }

  showCompare(compare) {
    const head = element('div', 'compare-head', `${compare.tag}: ${compare.label}`);
    this.strips.append(head);
    for (const channel of compare.analog) {
      const chart = this.makeAnalogStrip([channel], -1);
      chart.axis = compare.axis;
      chart.compareTag = compare.tag;
      chart.strip.dataset.compare = compare.tag;
      this.charts.push(chart);
    }
    const axis = compare.axis;
    if (axis.length) {
      this.whole = { min: Math.min(this.whole.min, axis[0]), max: Math.max(this.whole.max, axis[axis.length - 1]) };
    }
  }

  // Other values of the same channels (the other side of their transformers): the cursors and
  // the shown span stay.
  replaceData(data, groups) {
    this.data = data;
    this.regroup(groups);
  }

  // The same channels in other strips: the cursors and the shown span stay.
  regroup(groups) {
    const { indices, active } = this.cursor;
    const kept = [...indices];
    const range = { ...this.range };
    this.show(this.data, groups);
    kept.forEach((index, k) => { if (index !== null) this.cursor.place(k, index, this.data.nSamples); });
    this.cursor.activate(active);
    this.setRange(range.min, range.max);
  }

  setStripHeight(height) {
    this.stripHeight = height;
    for (const chart of this.charts) {
      if (chart.kind !== 'analog') continue;
      chart.u.setSize({ width: chart.u.width, height: height + 2 + kPadding[0] + kPadding[2] });
    }
  }

  yButton(text, title, info, factor, name) {
    const button = element('button', 'y-zoom', text);
    button.type = 'button';
    button.title = title;
    button.setAttribute('aria-label', `${title}: ${name}`);
    button.addEventListener('click', () => this.zoomY(info, factor));
    return button;
  }

  // The whole range of the strip's channels of one unit, padded, narrowed by the strip's
  // vertical zoom around the middle.
  yRange(info, unit) {
    const ranges = info.channels.filter((c) => (c.unit ?? '') === unit).map((c) => this.fullRange(c));
    let lo = Math.min(...ranges.map((r) => r[0])), hi = Math.max(...ranges.map((r) => r[1]));
    if (!Number.isFinite(lo) || !Number.isFinite(hi)) [lo, hi] = [0, 0];
    if (!(hi > lo)) { const pad = lo === 0 ? 1 : Math.abs(lo) * 0.1; lo -= pad; hi += pad; }
    const middle = (lo + hi) / 2;
    const half = ((hi - lo) / 2) * 1.06 / info.yZoom;
    return [middle - half, middle + half];
  }

  // factor 0 fits the strip again; otherwise multiplies its vertical zoom.
  zoomY(info, factor) {
    info.yZoom = factor === 0 ? 1 : Math.min(1e6, Math.max(1 / 64, info.yZoom * factor));
    const chart = this.charts.find((c) => c.info === info);
    if (!chart) return;
    info.units.forEach((unit, k) => {
      const [min, max] = this.yRange(info, unit);
      chart.u.setScale(`y${k}`, { min, max });
    });
  }

  // Click places the active cursor (Shift: the other one, which stays inactive); the wheel zooms
  // time around the pointer (Shift: this strip's values); Ctrl+drag or the middle button pans.
  bindPointer(chart, plot) {
    const over = chart.u.over;
    let downX = null;
    over.addEventListener('mousedown', (e) => { downX = e.clientX; this.dragChart = chart.u; });
    over.addEventListener('click', (e) => {
      if (downX === null || Math.abs(e.clientX - downX) > 3) return;
      const index = this.indexAt(chart.u.posToVal(e.offsetX, 'x'));
      const k = this.cursor.placeByClick(index, e.shiftKey, this.data.nSamples);
      if (k >= 0) this.cursorMoved(k);
    });
    over.addEventListener('wheel', (e) => {
      e.preventDefault();
      const factor = e.deltaY > 0 ? 1.25 : 0.8;
      if (e.shiftKey && chart.info) this.zoomY(chart.info, 1 / factor);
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

  // The sample nearest to a time on the axis.
  indexAt(ms) {
    return nearestIndex(this.timeline.axis, ms);
  }

  // A sample's time on the axis.
  timeOf(index) {
    return this.timeline.axis[index];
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
    this.setRange(this.whole.min, this.whole.max);
  }

  // Clamps to the recording, keeps at least four samples in view, and redraws every chart.
  setRange(min, max) {
    const total = this.whole.max - this.whole.min;
    const span = Math.min(total, Math.max(this.smallestSpan, max - min));
    min = Math.min(Math.max(this.whole.min, min), this.whole.max - span);
    this.range = { min, max: min + span };
    this.refresh();
    this.options.onRange?.(this.range.min, this.range.max);
  }

  // Brings a sample into view, keeping the shown span, when it lies outside.
  reveal(index) {
    const ms = this.timeOf(index);
    if (ms >= this.range.min && ms <= this.range.max) return;
    const half = (this.range.max - this.range.min) / 2;
    this.setRange(ms - half, ms + half);
  }

  // The data of every chart for the current range, reduced to its pixel columns.
  refresh() {
    if (!this.charts.length) return;
    const { axis } = this.timeline;
    const span = visibleSpan(this.range.min, this.range.max, axis);
    const columns = this.charts[0].u.bbox.width / devicePixelRatio || this.width() - this.axisWidth;
    const plan = planColumns(span, axis, columns);
    this.plan = plan;
    // A compared recording's strips have samples of their own.
    const comparePlan = this.compare?.axis.length
      ? planColumns(visibleSpan(this.range.min, this.range.max, this.compare.axis), this.compare.axis, columns) : null;
    this.pendingDraws = this.charts.length;
    for (const chart of this.charts) {
      const own = chart.axis ? comparePlan : plan;
      if (!own) { this.pendingDraws--; continue; }
      const data = [own.x];
      if (chart.kind === 'analog') for (const channel of chart.channels) data.push(reduceSeries(channel.values, own));
      else if (chart.kind === 'digital') {
        const n = chart.digital.length;
        chart.digital.forEach((channel, k) => {
          const base = (n - 1 - k) * kDigitalPitch;
          data.push(reduceSeries(channel.values, plan, (v) => base + (v ? 0.8 : 0)));
        });
      } else data.push(plan.x.map(() => null));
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

  // The observer also calls when it starts watching, just after a show drew everything: only a
  // new width asks for the columns again.
  resize() {
    const width = this.width();
    let resized = false;
    for (const chart of this.charts) {
      if (chart.u.width !== width) {
        chart.u.setSize({ width, height: chart.u.height });
        resized = true;
      }
    }
    if (resized) this.refresh();
  }

  // Places cursor k (the keys, the change jumps); the active cursor stays as it is.
  setCursor(k, index) {
    if (!this.data || index === null || !this.cursor.place(k, index, this.data.nSamples)) return;
    this.cursorMoved(k);
  }

  cursorMoved(k) {
    for (const chart of this.charts) chart.u.redraw(false, false);
    this.options.onCursor?.(k, this.cursor.indices[k]);
  }

  // x in canvas pixels of an axis time, or null outside the plot.
  canvasX(u, ms) {
    const x = Math.round(u.valToPos(ms, 'x', true));
    return x < u.bbox.left || x > u.bbox.left + u.bbox.width ? null : x;
  }

  verticalLine(u, x, colour, dash) {
    const ctx = u.ctx;
    const { top, height } = u.bbox;
    ctx.save();
    ctx.strokeStyle = colour;
    ctx.lineWidth = devicePixelRatio;
    ctx.setLineDash(dash.map((d) => d * devicePixelRatio));
    ctx.beginPath();
    ctx.moveTo(x + 0.5, top);
    ctx.lineTo(x + 0.5, top + height);
    ctx.stroke();
    ctx.restore();
  }

  // The trigger and the two cursors as lines across the plot.
  drawMarkers(u) {
    for (const marker of this.markers()) {
      const x = this.canvasX(u, marker.ms);
      if (x !== null) this.verticalLine(u, x, marker.colour, marker.dash);
    }
  }

  // {ms, colour, dash, flag}: what drawMarkers and the SVG export draw.
  markers() {
    if (!this.data) return [];
    const out = [];
    const trigger = triggerOnAxis(this.timeline);
    if (trigger !== null) out.push({ ms: trigger, colour: kTriggerColour, dash: [2, 3], flag: 'T' });
    this.cursor.indices.forEach((index, k) => {
      if (index === null) return;
      const dash = k === 0 ? [] : [6, 4];
      out.push({ ms: this.timeOf(index), colour: this.cursorColours[k], dash, flag: String(k + 1) });
    });
    return out;
  }

  // Above the time axis: a flag naming each marker.
  drawFlags(u) {
    const ctx = u.ctx;
    ctx.save();
    ctx.font = `bold ${11 * devicePixelRatio}px sans-serif`;
    ctx.textBaseline = 'middle';
    ctx.textAlign = 'center';
    const y = u.bbox.top + u.bbox.height / 2;
    for (const marker of this.markers()) {
      const x = this.canvasX(u, marker.ms);
      if (x === null) continue;
      ctx.fillStyle = marker.colour;
      ctx.fillRect(x - 6 * devicePixelRatio, u.bbox.top, 12 * devicePixelRatio, u.bbox.height);
      ctx.fillStyle = 'rgb(0,0,0)';
      ctx.fillText(marker.flag, x, y);
    }
    ctx.restore();
  }

  drawDigitalNames(u, digital) {
    const ctx = u.ctx;
    const n = digital.length;
    ctx.save();
    ctx.fillStyle = cssColour(this.options.ink, 0.85);
    ctx.font = `${12 * devicePixelRatio}px sans-serif`;
    ctx.textBaseline = 'middle';
    ctx.textAlign = 'right';
    const room = (this.axisWidth - 8) * devicePixelRatio;
    digital.forEach((channel, k) => {
      const y = u.valToPos(digitalRowMiddle(n, k), 'y', true);
      ctx.fillText(fitText(ctx, visibleText(channel.name), room), u.bbox.left - 4 * devicePixelRatio, y);
    });
    ctx.restore();
  }

  cursorColour(k) {
    return this.cursorColours[k];
  }
}
