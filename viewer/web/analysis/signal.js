// Values at a cursor: the RMS over one power-frequency cycle ending there, and the fundamental
// phasor of that cycle, both by the trapezoid sums over the samples' true times that the sequence
// table and the harmonics use (cycle_fourier.js). A cycle is refused, with the reason, where it
// holds too few samples or one step longer than a quarter of a cycle: beside a change to a slow
// rate such a step would stand for a large part of the cycle on the strength of two samples.
import { analyseWindow, longestStep, spanWindow } from './cycle_fourier.js';

// Fewer samples than this in one cycle give no RMS or phasor worth showing. With n samples a
// cycle, harmonics n - 1 and n + 1 fold onto the fundamental: at 8 those are the 7th and 9th,
// so the 3rd and 5th, the strongest in a power system, stay apart from it; at 4 they are the
// 3rd and 5th, and at 2 a phasor means nothing.
export const kMinSamplesPerCycle = 8;

// The longest step a judged cycle may hold, as a share of the cycle.
export const kLongestStepShare = 0.25;

// Why the cycle `span` (a spanWindow of one cycle over times in any unit) gives no value; ''
// when it gives one. hz: the power frequency, for the message.
export function cycleRefusal(times, span, hz) {
  if (!span) return 'less than one cycle lies before the cursor';
  const count = span.end - span.lead;
  if (count < kMinSamplesPerCycle) {
    return `${count} samples in one ${+hz.toFixed(3)} Hz cycle here (${+(count * hz).toPrecision(6)} Hz sampling): ` +
      `RMS and phasor need at least ${kMinSamplesPerCycle}`;
  }
  const share = longestStep(times, span) / span.seconds;
  if (share > kLongestStepShare + 1e-9) {
    return `the cycle holds a step of ${+(share * 100).toFixed(1)} % of a cycle (more than ` +
      `${kLongestStepShare * 100} %): a change to a slow rate lies inside it`;
  }
  return '';
}

// The samples [first, last] of one cycle of frequencyHz ending at index, times in ms: {first
// (the sample at or before the cycle's start), last, count (steps inside), span (ms), refusal,
// fourier (the spanWindow), frequency (cycles per ms)}.
export function cycleWindow(times, index, frequencyHz) {
  const cycleMs = 1000 / frequencyHz;
  const window = { first: index, last: index, count: 0, span: cycleMs, refusal: '', fourier: null,
                   frequency: frequencyHz / 1000 };
  if (!(index >= 0 && index < times.length) || !(cycleMs > 0) || times.length < 2) {
    window.refusal = 'no cursor or no samples';
    return window;
  }
  const span = spanWindow(times, index, cycleMs);
  window.fourier = span;
  if (span) Object.assign(window, { first: span.lead, count: span.end - span.lead });
  window.refusal = cycleRefusal(times, span, frequencyHz);
  return window;
}

// The reason a channel's window gives no value, '' when it gives one.
export function windowRefusal(values, window) {
  if (window.refusal) return window.refusal;
  for (let i = window.first; i <= window.last; i++) {
    if (!Number.isFinite(values[i])) return 'a sample of this cycle is missing';
  }
  return '';
}

export function rmsOver(values, times, window) {
  if (windowRefusal(values, window)) return NaN;
  return analyseWindow(values, times, window.fourier, window.frequency, 1)?.rms ?? NaN;
}

// {magnitude, angle}: magnitude as an RMS value, angle in degrees of a cosine at the window's
// last sample. NaNs when the window gives no value.
export function phasorOver(values, times, window) {
  const refused = windowRefusal(values, window);
  const result = refused ? null : analyseWindow(values, times, window.fourier, window.frequency, 1);
  if (!result) return { magnitude: NaN, angle: NaN };
  const z = result.phasors[1];
  return { magnitude: Math.hypot(z.re, z.im), angle: (Math.atan2(z.im, z.re) * 180) / Math.PI };
}

// An angle difference folded into (-180, 180].
export function foldAngle(degrees) {
  let a = degrees % 360;
  if (a <= -180) a += 360;
  if (a > 180) a -= 360;
  return a;
}

// A change of state; missing samples (NaN) one after another are one state, not a change each.
function changesAt(values, i) {
  return values[i] !== values[i - 1] && !(Number.isNaN(values[i]) && Number.isNaN(values[i - 1]));
}

// The index of the next (direction 1) or previous (-1) sample whose state differs from the one
// before it, starting after/before index; -1 when there is none.
export function nextChange(values, index, direction) {
  if (direction > 0) {
    for (let i = Math.max(1, index + 1); i < values.length; i++) if (changesAt(values, i)) return i;
  } else {
    for (let i = Math.min(values.length - 1, index - 1); i >= 1; i--) if (changesAt(values, i)) return i;
  }
  return -1;
}
