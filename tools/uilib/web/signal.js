// Values at a cursor: the sample, the RMS over one power-frequency cycle ending there, and the
// fundamental phasor of that cycle by a one-cycle DFT.

// Samples in one cycle of the power frequency, at least 2.
export function samplesPerCycle(intervalMs, frequencyHz) {
  if (!(intervalMs > 0)) return 0;
  return Math.max(2, Math.round(1000 / (frequencyHz * intervalMs)));
}

// The window [first, index] of n samples, or null when it runs off the start or holds a gap.
function cycleWindow(values, index, n) {
  const first = index - n + 1;
  if (n < 2 || first < 0 || index >= values.length) return null;
  for (let i = first; i <= index; i++) if (!Number.isFinite(values[i])) return null;
  return first;
}

export function rmsAt(values, index, n) {
  const first = cycleWindow(values, index, n);
  if (first === null) return NaN;
  let sum = 0;
  for (let i = first; i <= index; i++) sum += values[i] * values[i];
  return Math.sqrt(sum / n);
}

// {magnitude, angle}: magnitude as an RMS value, angle in degrees of a cosine at the window's
// first sample; NaNs when the window is not complete.
export function phasorAt(values, index, n) {
  const first = cycleWindow(values, index, n);
  if (first === null) return { magnitude: NaN, angle: NaN };
  let re = 0, im = 0;
  for (let k = 0; k < n; k++) {
    const w = (2 * Math.PI * k) / n;
    re += values[first + k] * Math.cos(w);
    im -= values[first + k] * Math.sin(w);
  }
  const scale = Math.SQRT2 / n;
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
