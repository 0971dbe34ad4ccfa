// Where Draw puts the cursors when the summary found a fault: cursor 1 one power-frequency cycle
// after the first fault's inception (a whole cycle of fault for the phasors, the sequence table
// and the harmonics), cursor 2 one cycle before it (the pre-fault cycle ending there).
import { firstAtOrAfter } from './timebase.js';

// axis: the samples' times (ms, ascending); inception: a sample index. [cursor 1, cursor 2] as
// sample indices, each clamped into the recording; null without an inception.
export function faultCursors(axis, inception, frequency) {
  const n = axis.length;
  if (!Number.isInteger(inception) || inception < 0 || inception >= n || !(frequency > 0)) return null;
  const cycleMs = 1000 / frequency;
  const tolerance = cycleMs * 1e-6;
  const after = Math.min(n - 1, firstAtOrAfter(axis, axis[inception] + cycleMs - tolerance));
  // The last sample at most a cycle before the inception; the first where the recording starts later.
  const before = Math.max(0, firstAtOrAfter(axis, axis[inception] - cycleMs + tolerance) - 1);
  return [after, before];
}

// The first fault's inception in a summary: the newer list of faults first, else the one fault.
export function firstInception(summary) {
  const index = summary?.faults?.[0]?.inception?.index ?? summary?.inception?.index;
  return Number.isInteger(index) ? index : null;
}
