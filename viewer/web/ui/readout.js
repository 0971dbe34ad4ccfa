// The table of values at the two cursors: sample, one-cycle RMS and fundamental phasor of every
// shown channel, the angles relative to the reference channel; each cursor's time from the
// chosen zero and its time of day.
import { cycleWindow, foldAngle, phasorOver, rmsOver, windowRefusal } from '../analysis/signal.js';
import { channelLabel } from '../analysis/units.js';
import { element } from './dom.js';
import { visibleText } from '../analysis/shown_text.js';
import { timestampAt } from '../analysis/timeline.js';
import { timeOfDay } from '../analysis/time_of_day.js';

// Four significant digits in plain form where that reads well, else in exponent form.
export function formatNumber(v) {
  if (!Number.isFinite(v)) return '—';
  if (v === 0) return '0';
  const a = Math.abs(v);
  if (a >= 1e6 || a < 1e-3) return v.toExponential(3);
  return v.toFixed(Math.max(0, 3 - Math.floor(Math.log10(a))));
}

export function formatMs(ms) {
  return `${ms.toFixed(3)} ms`;
}

// A value's cell; a refused value shows "—" with the reason on hover.
function cell(row, text, className, value, refusal = '') {
  const td = element('td', className, text);
  if (value !== undefined && Number.isFinite(value)) td.dataset.value = String(value);
  if (refusal) {
    td.title = refusal;
    td.dataset.refusal = refusal;
  }
  row.append(td);
  return td;
}

function summaryPart(id, label, ms, clock, index = null) {
  const span = document.createElement('span');
  span.id = id;
  if (index !== null) span.dataset.index = String(index);
  span.textContent = label + (ms === null ? '—' : formatMs(ms));
  if (ms !== null) span.dataset.value = String(ms);
  if (clock) {
    span.append(' ', element('span', 'time-of-day', timeOfDay(clock)));
    span.dataset.timestamp = clock;
  }
  return span;
}

function analogRow(channel, cursors, windows, referenceAngles, times) {
  const row = document.createElement('tr');
  row.dataset.channel = channel.name;
  const th = document.createElement('th');
  th.scope = 'row';
  th.textContent = th.title = visibleText(channelLabel(channel.name, channel.unit));
  row.append(th);
  cursors.forEach((index, k) => {
    const c = `c${k + 1}`;
    if (index === null) {
      for (const part of ['value', 'rms', 'magnitude', 'angle']) cell(row, '—', `${c}-${part}`);
      return;
    }
    const value = channel.values[index];
    const refusal = windowRefusal(channel.values, windows[k]);
    const rms = rmsOver(channel.values, times, windows[k]);
    const phasor = phasorOver(channel.values, times, windows[k]);
    const angle = Number.isFinite(referenceAngles[k]) ? foldAngle(phasor.angle - referenceAngles[k]) : NaN;
    cell(row, formatNumber(value), `${c}-value`, value);
    cell(row, formatNumber(rms), `${c}-rms`, rms, refusal);
    cell(row, formatNumber(phasor.magnitude), `${c}-magnitude`, phasor.magnitude, refusal);
    const angleRefusal = refusal || (Number.isFinite(angle) ? '' : 'the reference channel has no phasor here');
    cell(row, Number.isFinite(angle) ? `${angle.toFixed(1)}°` : '—', `${c}-angle`, angle, angleRefusal);
  });
  return row;
}

function digitalRow(channel, cursors) {
  const row = document.createElement('tr');
  row.dataset.channel = channel.name;
  row.className = 'digital-row';
  const th = document.createElement('th');
  th.scope = 'row';
  th.textContent = th.title = visibleText(channel.name);
  row.append(th);
  cursors.forEach((index, k) => {
    const value = index === null ? NaN : channel.values[index];
    const td = cell(row, Number.isFinite(value) ? (value ? 'on' : 'off') : '—', `c${k + 1}-value`, value);
    td.colSpan = 4;
  });
  return row;
}

// state: {data: {timeline, analog, digital}, cursors, frequency, reference}; fills the summary
// line and the table body.
export function renderReadout(summary, body, state) {
  const { data, cursors, frequency, reference } = state;
  const { timeline } = data;
  const offsets = cursors.map((index) => (index === null ? null : timeline.axis[index]));
  const clocks = cursors.map((index) => (index === null ? '' : timestampAt(timeline, index)));
  summary.replaceChildren(
    summaryPart('cursor-1-time', 'Cursor 1: ', offsets[0], clocks[0], cursors[0]),
    summaryPart('cursor-2-time', 'Cursor 2: ', offsets[1], clocks[1], cursors[1]),
    summaryPart('cursor-delta', 'Δt: ', offsets[0] !== null && offsets[1] !== null ? offsets[1] - offsets[0] : null,
                ''));

  const windows = cursors.map((index) => (index === null ? null : cycleWindow(timeline.times, index, frequency)));
  const referenceChannel = data.analog.find((c) => c.name === reference);
  const referenceAngles = cursors.map((index, k) =>
    (index === null || !referenceChannel ? NaN
      : phasorOver(referenceChannel.values, timeline.times, windows[k]).angle));

  body.replaceChildren(
    ...data.analog.map((channel) => analogRow(channel, cursors, windows, referenceAngles, timeline.times)),
    ...data.digital.map((channel) => digitalRow(channel, cursors)));
}
