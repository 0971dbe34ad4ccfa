// Fourier analysis over whole power-frequency cycles at the recording's true sample times.
//
// A span of N cycles ending at a sample is integrated by the trapezoid rule over the samples
// inside it and the sample at or just before its start (the integrand at the span's start is
// taken on the straight line between those two). With one sampling rate and a whole number of
// samples a cycle that is exactly the usual DFT; across a rate change each part counts with its
// own steps, so the result stays true for every harmonic below half the slower rate (the
// highest order offered is limited by that slower rate, see harmonics.js).

// Times closer than this (seconds) count as one instant: stamps and i/rate carry rounding.
const kTimeTolerance = 1e-9;

// The index of the first sample later than t (times ascending), within [lo, hi]; hi + 1 if none.
export function firstAfter(times, t, lo = 0, hi = times.length - 1) {
  let a = lo, b = hi + 1;
  while (a < b) {
    const m = (a + b) >> 1;
    if (times[m] > t + kTimeTolerance) b = m; else a = m + 1;
  }
  return a;
}

// {first, end, start, seconds, lead}: the span of `seconds` ending at sample end, with the
// samples first..end inside it and lead (= first - 1) at or before its start; null when no
// sample lies that far back or end is not a sample.
export function spanWindow(times, end, seconds) {
  if (!Number.isInteger(end) || end < 1 || end >= times.length || !(seconds > 0)) return null;
  const start = times[end] - seconds;
  if (start < times[0] - kTimeTolerance) return null;
  const first = Math.max(1, Math.min(end, firstAfter(times, start, 0, end)));
  return { first, end, start, seconds, lead: first - 1 };
}

// True when every sample the window uses holds a value.
export function windowComplete(values, window) {
  if (!window || window.end >= values.length) return false;
  for (let k = window.lead; k <= window.end; k++) if (!Number.isFinite(values[k])) return false;
  return true;
}

// The largest step between two samples of the window (seconds): the slowest rate inside it.
export function longestStep(times, window) {
  let longest = 0;
  for (let k = window.first; k <= window.end; k++) longest = Math.max(longest, times[k] - times[k - 1]);
  return longest;
}

// Trapezoid weights of the window's samples lead..end, so that the integral over the span of
// g is the sum of weight_k g(t_k).
export function trapezoidWeights(times, window) {
  const { lead, first, end, start } = window;
  const weights = new Float64Array(end - lead + 1);
  const step = times[first] - times[lead];
  const head = times[first] - start;                  // the part of the first step inside the span
  const share = step > 0 ? head / step : 0;           // where the start lies along that step, from first
  // Over [start, t_first]: (g(start) + g_first)/2 · head with g(start) = g_first + share·(g_lead - g_first).
  weights[0] += (head / 2) * share;
  weights[1] += (head / 2) * (2 - share);
  for (let k = first + 1; k <= end; k++) {
    const half = (times[k] - times[k - 1]) / 2;
    weights[k - 1 - lead] += half;
    weights[k - lead] += half;
  }
  return weights;
}

// {dc, rms, phasors}: the mean, the RMS and the phasors of orders 1..highest over the window.
// Phasors are RMS magnitudes with the angle of a cosine at the window's last sample, {re, im};
// null when the window is missing or holds a gap.
export function analyseWindow(values, times, window, frequency, highest = 1) {
  if (!windowComplete(values, window) || !(frequency > 0)) return null;
  const omega = 2 * Math.PI * frequency;
  const tEnd = times[window.end];
  const weights = trapezoidWeights(times, window);
  const re = new Float64Array(highest + 1), im = new Float64Array(highest + 1);
  let sum = 0, squares = 0;
  for (let k = window.lead; k <= window.end; k++) {
    const w = weights[k - window.lead], x = values[k];
    sum += w * x;
    squares += w * x * x;
    const theta = omega * (times[k] - tEnd);
    for (let h = 1; h <= highest; h++) {
      re[h] += w * x * Math.cos(h * theta);
      im[h] -= w * x * Math.sin(h * theta);
    }
  }
  const norm = Math.SQRT2 / window.seconds;
  const phasors = [null];
  for (let h = 1; h <= highest; h++) phasors.push({ re: re[h] * norm, im: im[h] * norm });
  return { dc: sum / window.seconds, rms: Math.sqrt(Math.max(0, squares) / window.seconds), phasors };
}

// The fundamental phasor over `cycles` cycles ending at sample end, or null.
export function fundamentalAt(values, times, end, frequency, cycles = 1) {
  const result = analyseWindow(values, times, spanWindow(times, end, cycles / frequency), frequency, 1);
  return result ? result.phasors[1] : null;
}

// The one-cycle spans ending at every sample of a time axis, worked out once for all the channels
// sampled on it: {seconds, first (the first sample inside the span ending at each sample, 0 where
// no whole cycle lies behind it), judged (1 where the span holds minSteps steps or more and none
// longer than longestStep seconds), half (half the part of the step into first that lies inside
// the span), share (where the span's start lies along that step, from first), ring (a power of
// two above the most steps a span holds)}.
export function cycleSpans(times, frequency, minSteps = 1, longestStep = Infinity) {
  const n = times.length;
  const spans = { seconds: 1 / frequency, first: new Int32Array(n), judged: new Uint8Array(n),
                  half: new Float64Array(n), share: new Float64Array(n), ring: 2 };
  if (n < 2 || !(frequency > 0)) return spans;
  const earliest = times[0] - kTimeTolerance;
  let lastLong = -1;  // the last sample reached by a step longer than longestStep
  let first = 1;
  for (let end = 1; end < n; end++) {
    if (times[end] - times[end - 1] > longestStep + kTimeTolerance) lastLong = end;
    const start = times[end] - spans.seconds;
    if (start < earliest) continue;
    while (first < end && times[first] <= start + kTimeTolerance) first++;
    spans.first[end] = first;
    while (spans.ring <= end - first + 1) spans.ring *= 2;
    if (lastLong >= first || end - first + 1 < minSteps) continue;
    const step = times[first] - times[first - 1], head = times[first] - start;
    spans.judged[end] = 1;
    spans.half[end] = head / 2;
    spans.share[end] = step > 0 ? head / step : 0;
  }
  return spans;
}

// The one-cycle RMS ending at every sample over the spans of its time axis (NaN where there is no
// span or it holds a gap), in one pass. The trapezoid integral of x² over a span is the running
// sum of the steps' areas to its end less the running sum to its first sample (the same areas
// added in the same order, kept in a ring with the squares while they lie inside a span), plus
// the part of the step into its first sample, on the straight line from the sample before. A step
// with a missing end has no area.
export function rmsOverSpans(values, times, spans) {
  const n = Math.min(values.length, times.length);
  const out = new Float64Array(n).fill(NaN);
  if (n < 2) return out;
  const areas = new Float64Array(spans.ring), squares = new Float64Array(spans.ring), mask = spans.ring - 1;
  let energy = 0;       // to t_end
  let energyFirst = 0;  // to t_first
  let lastGap = Number.isFinite(values[0]) ? -1 : 0;
  squares[0] = values[0] * values[0];
  let first = 0;
  for (let end = 1; end < n; end++) {
    const x = values[end], square = x * x;
    let area = 0;
    if (!Number.isFinite(x)) lastGap = end;
    else if (lastGap !== end - 1) area = ((times[end] - times[end - 1]) * (squares[(end - 1) & mask] + square)) / 2;
    energy += area;
    areas[end & mask] = area;
    squares[end & mask] = square;
    while (first < spans.first[end]) energyFirst += areas[++first & mask];
    if (!spans.judged[end] || lastGap >= first - 1) continue;
    const g0 = squares[(first - 1) & mask], g1 = squares[first & mask];
    const partial = spans.half[end] * (2 * g1 + spans.share[end] * (g0 - g1));
    out[end] = Math.sqrt(Math.max(0, energy - energyFirst + partial) / spans.seconds);
  }
  return out;
}

// The one-cycle RMS ending at every sample of one channel (see cycleSpans and rmsOverSpans).
export function oneCycleRmsSeries(values, times, frequency, minSteps = 1, longestStep = Infinity) {
  return rmsOverSpans(values, times, cycleSpans(times, frequency, minSteps, longestStep));
}

// The value at time t on the straight line between the samples around it; NaN outside.
export function valueAtTime(values, times, t) {
  const after = firstAfter(times, t);
  if (after === 0 || after > times.length) return NaN;
  if (after === times.length) return Math.abs(times[after - 1] - t) <= kTimeTolerance ? values[after - 1] : NaN;
  const before = after - 1, step = times[after] - times[before];
  const share = step > 0 ? (t - times[before]) / step : 0;
  return values[before] + share * (values[after] - values[before]);
}
