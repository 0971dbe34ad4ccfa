// The second recording in the cursor table: for each of its drawn channels the value, RMS and
// phasor magnitude at the sample under each cursor, and the cursors' times in its own clock.
import { element } from './dom.js';
import { cycleWindow, phasorOver, rmsOver, windowRefusal } from '../analysis/signal.js';
import { formatMs, formatNumber } from './readout.js';
import { timestampAt } from '../analysis/timeline.js';
import { timeOfDay } from '../analysis/time_of_day.js';
import { sampleUnder } from '../analysis/compare_align.js';
import { channelLabel } from '../analysis/units.js';

function cell(row, text, className, value, refusal = '') {
  const td = element('td', className, text);
  if (Number.isFinite(value)) td.dataset.value = String(value);
  if (refusal) td.title = refusal;
  row.append(td);
}

// compare: {label, timeline, axis (its times on the common axis), analog}; cursorsMs: the
// cursors on the common axis.
export function renderCompare(summary, body, compare, cursorsMs, frequency) {
  const indices = cursorsMs.map((ms) => (ms === null ? null : sampleUnder(compare.axis, ms)));
  indices.forEach((index, k) => {
    const span = element('span', 'compare-time', `${compare.tag} cursor ${k + 1}: `);
    span.id = `cursor-${k + 1}-time-b`;
    if (index === null) span.append('—');
    else {
      const own = compare.timeline.axis[index];
      span.append(formatMs(own));
      span.dataset.value = String(own);
      const clock = timestampAt(compare.timeline, index);
      if (clock) {
        span.append(' ', element('span', 'time-of-day', timeOfDay(clock)));
        span.dataset.timestamp = clock;
      }
    }
    summary.append(span);
  });
  for (const channel of compare.analog) {
    const row = element('tr', 'compare-row');
    row.dataset.channel = `${compare.tag} ${channel.name}`;
    const th = element('th', '', `${compare.tag} ${channelLabel(channel.name, channel.unit)}`);
    th.scope = 'row';
    row.append(th);
    indices.forEach((index, k) => {
      const c = `c${k + 1}`;
      if (index === null) {
        for (const part of ['value', 'rms', 'magnitude', 'angle']) cell(row, '—', `${c}-${part}`);
        return;
      }
      const window = cycleWindow(compare.timeline.times, index, frequency);
      const refusal = windowRefusal(channel.values, window);
      cell(row, formatNumber(channel.values[index]), `${c}-value`, channel.values[index]);
      cell(row, formatNumber(rmsOver(channel.values, compare.timeline.times, window)), `${c}-rms`,
           rmsOver(channel.values, compare.timeline.times, window), refusal);
      const phasor = phasorOver(channel.values, compare.timeline.times, window);
      cell(row, formatNumber(phasor.magnitude), `${c}-magnitude`, phasor.magnitude, refusal);
      cell(row, '—', `${c}-angle`, NaN, 'angles are given within the first recording only');
    });
    body.append(row);
  }
}
