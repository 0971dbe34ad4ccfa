// One recording's time line: the samples' times, the chosen time zero (the first sample or the
// trigger), and the date and time of day of any sample. What the axis, the cursors, the table
// and the exports show comes from here.
import { sampleTimes, shiftedTimes } from './timebase.js';
import { parseTimestamp, timestampAfter } from './time_of_day.js';

// The zero the page starts with: the trigger where the recording gives one, as fault-recorder
// viewers do (the pre-fault part reads negative, the fault's timing reads from its trigger).
// With the samples' times, a trigger further from the recording than its length is none to
// read it by (an unset trigger clock writes 1970): then the first sample.
export function defaultZero(details, times = null) {
  if (!Number.isFinite(details?.triggerOffset)) return 'first';
  if (!times || times.length < 2) return 'trigger';
  const first = times[0], last = times[times.length - 1], span = last - first;
  const triggerMs = details.triggerOffset * 1000;
  return triggerMs >= first - span && triggerMs <= last + span ? 'trigger' : 'first';
}

// details: the recording's details or null; n: samples; intervalUs: the reply's interval;
// fallbackNote: what the page says when details are missing; zero: 'first', 'trigger', or
// null for the recording's default.
export function makeTimeline(details, n, intervalUs, fallbackNote, zero) {
  const base = sampleTimes(details, n, intervalUs, fallbackNote);
  // A trigger offset of 1e308 s is a number, yet no time in ms.
  const triggerMs = Number.isFinite(details?.triggerOffset) && Number.isFinite(details.triggerOffset * 1000)
    ? details.triggerOffset * 1000 : null;
  // Times that only count samples give no time of day.
  const start = base.counted ? null : parseTimestamp(details?.start);
  const timeline = {
    times: base.times, source: base.source, note: base.note, unstamped: base.unstamped, n,
    triggerMs, start, startText: details?.start ?? '', triggerText: details?.trigger ?? '',
  };
  return setZero(timeline, zero ?? defaultZero(details, base.times));
}

// The same time line with another zero ('trigger' falls back to 'first' without a trigger).
export function setZero(timeline, zero) {
  timeline.zero = zero === 'trigger' && timeline.triggerMs !== null ? 'trigger' : 'first';
  timeline.zeroMs = timeline.zero === 'trigger' ? timeline.triggerMs : 0;
  timeline.axis = shiftedTimes(timeline.times, timeline.zeroMs);
  return timeline;
}

// The recording's date and time at sample i, '' when the start is unknown.
export function timestampAt(timeline, i) {
  return timeline.start ? timestampAfter(timeline.start, timeline.times[i]) : '';
}

// The trigger on the axis, null when the recording gives none.
export function triggerOnAxis(timeline) {
  return timeline.triggerMs === null ? null : timeline.triggerMs - timeline.zeroMs;
}

// Seconds once the shown span is over this many milliseconds: "18,000 ms" reads worse than "18 s".
export const kSecondsFromMs = 3000;

// {unit: 'ms' | 's', scale (ms per unit)} for a shown span in ms.
export function axisUnit(spanMs) {
  return spanMs > kSecondsFromMs ? { unit: 's', scale: 1000 } : { unit: 'ms', scale: 1 };
}
