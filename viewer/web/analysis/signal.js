// Values at a cursor: the RMS over one power-frequency cycle ending there, and the fundamental
// phasor of that cycle by a one-cycle DFT, both on the samples' true times. A cycle that spans a
// change of sampling rate is taken as it is: each sample counts for the time it stands for
// (timebase.js sampleWeight), so the slower samples weigh more, as they cover more of the cycle.
import { sampleWeight } from './timebase.js';

// Fewer samples than this in one cycle give no RMS or phasor worth showing. With n samples a
// cycle, harmonics n - 1 and n + 1 fold onto the fundamental: at 8 those are the 7th and 9th,
// so the 3rd and 5th, the strongest in a power system, stay apart from it; at 4 they are the
// 3rd and 5th, and at 2 a phasor means nothing.
export const kMinSamplesPerCycle = 8;

// The samples [first, index] that make up one cycle of frequencyHz ending at index: walking back,
// a sample is taken while it brings the covered time nearer to the cycle. {first, last, count,
// span (ms the samples stand for), refusal (why no value: '' when there is one)}.
export function cycleWindow(times, index, frequencyHz) {
  const cycleMs = 1000 / frequencyHz;
  const window = { first: index, last: index, count: 0, span: 0, refusal: '' };
  if (!(index >= 0 && index < times.length) || !(cycleMs > 0) || times.length < 2) {
    window.refusal = 'no cursor or no samples';
    return window;
  }
  let j = index;
  for (; j >= 0; j--) {
    const w = sampleWeight(times, j);
    if (window.span + w / 2 >= cycleMs) break;
    window.span += w;
    window.count++;
  }
  window.first = j + 1;
  if (j < 0 && window.span < cycleMs - sampleWeight(times, 0) / 2) {
    window.refusal = 'less than one cycle lies before the cursor';
  } else if (window.count < kMinSamplesPerCycle) {
    const rate = window.count ? (1000 * window.count) / window.span : 0;
    window.refusal = `${window.count} samples in one ${+frequencyHz.toFixed(3)} Hz cycle here ` +
      `(${+rate.toPrecision(6)} Hz sampling): RMS and phasor need at least ${kMinSamplesPerCycle}`;
  }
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
  let sum = 0;
  for (let i = window.first; i <= window.last; i++) sum += sampleWeight(times, i) * values[i] * values[i];
  return Math.sqrt(sum / window.span);
}

// {magnitude, angle}: magnitude as an RMS value, angle in degrees of a cosine at the window's
// first sample; the DFT runs over the window's own span, as a sample-count DFT runs over n
// samples. NaNs when the window gives no value.
export function phasorOver(values, times, window) {
  if (windowRefusal(values, window)) return { magnitude: NaN, angle: NaN };
  let re = 0, im = 0;
  const t0 = times[window.first];
  for (let i = window.first; i <= window.last; i++) {
    const w = (2 * Math.PI * (times[i] - t0)) / window.span;
    const weight = sampleWeight(times, i);
    re += weight * values[i] * Math.cos(w);
    im -= weight * values[i] * Math.sin(w);
  }
  const scale = Math.SQRT2 / window.span;
  return { magnitude: Math.hypot(re, im) * scale, angle: (Math.atan2(im, re) * 180) / Math.PI };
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
