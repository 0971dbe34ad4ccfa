// The table of values at the two cursors: sample, one-cycle RMS and fundamental phasor of every
// shown channel, the angles relative to the reference channel.
import { foldAngle, phasorAt, rmsAt, samplesPerCycle } from './signal.js';
import { channelLabel } from './units.js';
import { element } from './dom.js';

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

function cell(row, text, className, value) {
  const td = element('td', className, text);
  if (value !== undefined && Number.isFinite(value)) td.dataset.value = String(value);
  row.append(td);
  return td;
}

// state: {data, cursors, frequency, reference}; fills the summary line and the table body.
export function renderReadout(summary, body, state) {
  const { data, cursors, frequency, reference } = state;
  const times = cursors.map((index) => (index === null ? null : index * data.intervalMs));
  summary.replaceChildren();
  const parts = [
    ['cursor-1-time', 'Cursor 1: ', times[0]],
    ['cursor-2-time', 'Cursor 2: ', times[1]],
    ['cursor-delta', 'Δt: ', times[0] !== null && times[1] !== null ? times[1] - times[0] : null],
  ];
  for (const [id, label, ms] of parts) {
    const span = document.createElement('span');
    span.id = id;
    span.textContent = label + (ms === null ? '—' : formatMs(ms));
    if (ms !== null) span.dataset.value = String(ms);
    summary.append(span);
  }

  const n = samplesPerCycle(data.intervalMs, frequency);
  const referenceChannel = data.analog.find((c) => c.name === reference);
  const referenceAngles = cursors.map((index) =>
    (index === null || !referenceChannel ? NaN : phasorAt(referenceChannel.values, index, n).angle));

  body.replaceChildren();
  for (const channel of data.analog) {
    const row = document.createElement('tr');
    row.dataset.channel = channel.name;
    const th = document.createElement('th');
    th.scope = 'row';
    th.textContent = channelLabel(channel.name, channel.unit);
    row.append(th);
    cursors.forEach((index, k) => {
      const c = `c${k + 1}`;
      if (index === null) {
        for (const part of ['value', 'rms', 'magnitude', 'angle']) cell(row, '—', `${c}-${part}`);
        return;
      }
      const value = channel.values[index];
      const rms = rmsAt(channel.values, index, n);
      const phasor = phasorAt(channel.values, index, n);
      const angle = Number.isFinite(referenceAngles[k]) ? foldAngle(phasor.angle - referenceAngles[k]) : NaN;
      cell(row, formatNumber(value), `${c}-value`, value);
      cell(row, formatNumber(rms), `${c}-rms`, rms);
      cell(row, formatNumber(phasor.magnitude), `${c}-magnitude`, phasor.magnitude);
      cell(row, Number.isFinite(angle) ? `${angle.toFixed(1)}°` : '—', `${c}-angle`, angle);
    });
    body.append(row);
  }
  for (const channel of data.digital) {
    const row = document.createElement('tr');
    row.dataset.channel = channel.name;
    row.className = 'digital-row';
    const th = document.createElement('th');
    th.scope = 'row';
    th.textContent = channel.name;
    row.append(th);
    cursors.forEach((index, k) => {
      const value = index === null ? NaN : channel.values[index];
      const td = cell(row, Number.isFinite(value) ? (value ? 'on' : 'off') : '—', `c${k + 1}-value`, value);
      td.colSpan = 4;
    });
    body.append(row);
  }
}
