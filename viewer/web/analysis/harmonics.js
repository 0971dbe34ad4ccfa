// The spectrum of one channel over N whole cycles ending at a sample: DC, harmonics 1 up to 50
// or the highest below half the sampling rate (the slowest rate inside the span), each as RMS,
// as % of the fundamental and with its angle, and the THD in % of the fundamental.
import { analyseWindow, longestStep, spanWindow } from './cycle_fourier.js';
import { angle, magnitude } from './complex.js';
import { kMinSamplesPerCycle } from './signal.js';

export const kHighestOrder = 50;
export const kMinCycles = 1;
export const kMaxCycles = 10;

// The highest order h with h·f below half of the rate 1/step: at most kHighestOrder.
export function highestOrder(frequency, step) {
  if (!(frequency > 0) || !(step > 0)) return 0;
  const nyquist = 1 / (2 * step);
  let h = Math.min(kHighestOrder, Math.floor(nyquist / frequency));
  if (h * frequency >= nyquist * (1 - 1e-12)) h -= 1;
  return Math.max(0, h);
}

// {ok: true, dc, rms, fundamental, orders: [{order, rms, percent, angle}], thd, highest,
//  cycles, first, end, rateChange} or {ok: false, reason}.
export function spectrumAt(values, times, end, frequency, cycles) {
  if (!(cycles >= kMinCycles && cycles <= kMaxCycles) || !Number.isInteger(cycles)) {
    return { ok: false, reason: `the span is ${kMinCycles} to ${kMaxCycles} whole cycles` };
  }
  const window = spanWindow(times, end, cycles / frequency);
  if (!window) return { ok: false, reason: `fewer than ${cycles} whole cycles before the cursor` };
  const step = longestStep(times, window);
  if (!(step > 0) || 1 / (step * frequency) < kMinSamplesPerCycle) {
    return { ok: false, reason: `fewer than ${kMinSamplesPerCycle} samples a cycle inside the span` };
  }
  const highest = highestOrder(frequency, step);
  const result = analyseWindow(values, times, window, frequency, highest);
  if (!result) return { ok: false, reason: 'the span holds missing samples' };
  const fundamental = magnitude(result.phasors[1]);
  let distortion = 0;
  const orders = [];
  for (let h = 1; h <= highest; h++) {
    const rms = magnitude(result.phasors[h]);
    if (h > 1) distortion += rms * rms;
    const percent = fundamental > 0 ? (100 * rms) / fundamental : NaN;
    orders.push({ order: h, rms, percent, angle: angle(result.phasors[h]) });
  }
  return {
    ok: true, dc: result.dc, rms: result.rms, fundamental, orders, highest, cycles,
    thd: fundamental > 0 ? (100 * Math.sqrt(distortion)) / fundamental : NaN,
    first: window.first, end: window.end,
    rateChange: hasRateChange(times, window),
  };
}

// True when the steps inside the window differ by more than a part in a thousand.
function hasRateChange(times, window) {
  let shortest = Infinity, longest = 0;
  for (let k = window.first + 1; k <= window.end; k++) {
    const step = times[k] - times[k - 1];
    shortest = Math.min(shortest, step);
    longest = Math.max(longest, step);
  }
  return longest > shortest * 1.001;
}
