// The levels the fault summary watches: each set's one-cycle RMS series, its residual voltage,
// whether it is noise, the thresholds from its level before a sample, where a channel passes its
// onset, and the departure rules that place inception and clearing on the samples.
//
// RMS over the cycle ending at sample k: sqrt((1/T) ∫ x² dt over [t_k - T, t_k]), by the
// trapezoid rule on the true sample times (cycle_fourier.js); the spans of one cycle are worked
// out once for the recording's time axis and every channel's series is one pass of running sums.
// 3U0 = UA + UB + UC, sample by sample, where no neutral channel is measured.
import { cycleSpans, firstAfter, rmsOverSpans, spanWindow, valueAtTime } from './cycle_fourier.js';
import { kMinSamplesPerCycle } from './signal.js';
import { kThresholds as t } from './fault_rules.js';
import { unitFactor } from './name_spellings.js';

export const kPhases = ['A', 'B', 'C'];

// The cycles the levels are taken over, once for every channel of the recording: a cycle with
// fewer than the fewest samples judged, or holding a step of a stretch sampled too slowly for
// that, gives no level.
export function judgedSpans(times, frequency) {
  return cycleSpans(times, frequency, kMinSamplesPerCycle, 1 / (frequency * kMinSamplesPerCycle));
}

export function largestOf(series, from = 0, to = series.length - 1) {
  let value = -Infinity, index = -1;
  for (let i = Math.max(0, from); i <= to; i++) if (series[i] > value) { value = series[i]; index = i; }
  return { value, index };
}

// The sample-by-sample sum of three channels of n samples. (A loop of its own: in the middle of a
// longer function it would be compiled on its own while it runs, and thrown away at each return.)
function sumOf(a, b, c, n) {
  const values = new Float64Array(n);
  for (let i = 0; i < n; i++) values[i] = a[i] + b[i] + c[i];
  return values;
}

// 3U0 of a voltage set: its measured neutral channel, else the sum of its phases.
function residualOf(set, times, spans) {
  const measured = Boolean(set.n?.values);
  const values = measured ? set.n.values : sumOf(...kPhases.map((p) => set.phases[p].values), times.length);
  return { name: measured ? set.n.name : `3U0 of ${set.label}`, measured, values,
           rms: rmsOverSpans(values, times, spans) };
}

// {set, quantity, label, circuit, phases: [{phase, channel, rms}], residual, largest, noise,
// scale (the factor from the set's unit to volts or amperes, so that sets compare)}; spans from
// judgedSpans of times.
export function prepareSet(set, quantity, times, spans) {
  const phases = kPhases.map((phase) => ({ phase, channel: set.phases[phase],
                                           rms: rmsOverSpans(set.phases[phase].values, times, spans) }));
  const residual = quantity === 'voltage' ? residualOf(set, times, spans) : null;
  const largest = Math.max(...phases.map((p) => largestOf(p.rms).value));
  return { set, quantity, label: set.label, circuit: set.circuit ?? '', phases, residual, largest, noise: false,
           scale: unitFactor(set.unit) };
}

// The first sample where every phase of every set has a one-cycle RMS: the reference cycle's
// end; -1 when there is none.
export function firstJudgedCycle(prepared, n) {
  for (let e = 0; e < n; e++) {
    if (prepared.every((p) => p.phases.every((q) => Number.isFinite(q.rms[e])))) return e;
  }
  return -1;
}

// Marks the sets whose largest RMS stays below the noise share of their kind's largest
// reference level.
export function markNoise(prepared, refEnd) {
  for (const quantity of ['current', 'voltage']) {
    const sets = prepared.filter((p) => p.quantity === quantity);
    const top = Math.max(0, ...sets.flatMap((p) => p.phases.map((q) => q.rms[refEnd] * p.scale)));
    for (const p of sets) p.noise = p.largest * p.scale < t.noiseShare * top;
  }
}

// The thresholds of each channel of a set from its levels at sample `at` and the reference;
// largestCurrent in amperes.
export function watchFrom(p, at, refEnd, largestCurrent) {
  for (const q of p.phases) {
    q.before = q.rms[at];
    q.reference = q.rms[refEnd];
    if (p.quantity === 'current') {
      q.onset = Math.max(t.currentRise * q.before, t.currentRise * q.reference,
                         q.before + (t.currentFloor * largestCurrent) / p.scale);
    } else {
      q.live = q.before > 0 && q.before >= t.voltageDead * q.reference;
      q.onset = t.voltageDip * q.before;
    }
  }
  if (p.residual) {
    const r = p.residual, level = p.phases.reduce((s, q) => s + q.before, 0) / 3;
    r.before = r.rms[at];
    r.live = p.phases.every((q) => q.live);
    r.onset = Math.max(t.residualRise * r.before, t.residualShare * level);
  }
}

// The first sample in [from, limit) whose level passes the threshold (above it, or below), or -1.
function firstPassing(series, from, limit, above, threshold) {
  if (above) {
    for (let i = from; i < limit; i++) if (series[i] > threshold) return i;
  } else {
    for (let i = from; i < limit; i++) if (series[i] < threshold) return i;
  }
  return -1;
}

// {detected, kind ('current' | 'voltage' | 'residual'), watched (the channel), name}: the first
// sample after `at` where a channel of the set passes its onset (a phase before 3U0 at the same
// sample); null when none does.
export function onsetAfter(p, at) {
  let found = null, limit = p.phases[0].rms.length;
  const current = p.quantity === 'current';
  for (const q of p.phases) {
    if (!current && !q.live) continue;
    const i = firstPassing(q.rms, at + 1, limit, current, q.onset);
    if (i >= 0) {
      limit = i;
      found = { detected: i, kind: p.quantity, watched: q, name: q.channel.name };
    }
  }
  const r = p.residual;
  if (r && r.live) {
    const i = firstPassing(r.rms, at + 1, limit, true, r.onset);
    if (i >= 0) found = { detected: i, kind: 'residual', watched: r, name: r.name };
  }
  return found;
}

// The values and the threshold's rise of a watched channel.
function valuesOf(w) {
  return w.channel ? w.channel.values : w.values;
}

// Half of a threshold's rise as a peak: how far a sample departs from a steady wave to count.
function departureStep(w) {
  return (Math.SQRT2 * Math.abs(w.onset - w.before)) / 2;
}

// The first sample of the cycle before `detected` that departs from its value one cycle earlier
// by the departure step: an RMS needs part of a cycle to rise.
export function departureBefore(w, times, detected, seconds) {
  const values = valuesOf(w), step = departureStep(w);
  for (let k = firstAfter(times, times[detected] - seconds); k < detected; k++) {
    if (Math.abs(values[k] - valueAtTime(values, times, times[k] - seconds)) > step) return k;
  }
  return detected;
}

// The clearing sample: the one after the last sample, from a cycle before the cycle found back
// (ending at back) to its end, that departs from its value one cycle later, in any of the
// watched channels; the start of that cycle when none does. An RMS back to load lets a little
// fault into its cycle, and a current cut at its zero crossing ends in small values.
export function clearedAt(watched, times, back, seconds) {
  const start = spanWindow(times, back, seconds).first;
  const top = Math.min(back, firstAfter(times, times[times.length - 1] - seconds) - 1);
  let cleared = -1;
  for (const w of watched) {
    const values = valuesOf(w), step = departureStep(w);
    for (let k = top; k >= 0 && times[k] > times[start] - seconds; k--) {
      if (Math.abs(values[k] - valueAtTime(values, times, times[k] + seconds)) > step) {
        cleared = Math.max(cleared, k + 1);
        break;
      }
    }
  }
  return cleared < 0 ? start : cleared;
}

// The end sample of the first whole cycle after inception where isBack(i) holds, or -1.
export function backAfter(times, inception, seconds, isBack) {
  for (let i = inception; i < times.length; i++) {
    if (times[i] - seconds < times[inception] - 1e-9) continue;
    if (isBack(i)) return i;
  }
  return -1;
}
