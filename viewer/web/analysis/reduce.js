// What a chart draws for a time range: every sample when they fit the pixels, else the minimum
// and maximum of each pixel column, so a long recording draws as fast as a short one looks.

import { firstAtOrAfter } from './timebase.js';

// The sample indices [first, last] that cover minMs..maxMs on the samples' times, one more on
// each side for the lines that leave the view.
export function visibleSpan(minMs, maxMs, times) {
  const n = times.length;
  const first = Math.max(0, firstAtOrAfter(times, minMs) - 1);
  let after = firstAtOrAfter(times, maxMs);
  while (after < n && times[after] <= maxMs) after++;
  const last = Math.min(n - 1, after);
  return { first, last: Math.max(first, last) };
}

// The shared x values (the samples' times) and, per pixel column of equal time, which samples
// it gathers. Full resolution while there are at most two samples a pixel. A column that holds
// no sample (a slow stretch of a recording with several rates) gives no point; one that holds
// one sample gives that sample.
export function planColumns(span, times, widthPx) {
  const count = span.last - span.first + 1;
  const columns = Math.max(1, Math.floor(widthPx));
  if (count <= 2 * columns) {
    const x = new Array(count);
    for (let i = 0; i < count; i++) x[i] = times[span.first + i];
    return { x, full: true, span, bounds: null };
  }
  const t0 = times[span.first], step = (times[span.last] - t0) / columns;
  const bounds = [span.first];
  const x = [];
  for (let c = 1; c <= columns; c++) {
    const end = c === columns ? span.last + 1 : Math.min(span.last + 1, Math.max(bounds[bounds.length - 1],
      firstAtOrAfter(times, t0 + c * step)));
    const from = bounds[bounds.length - 1];
    if (end === from) continue;
    x.push(times[from]);
    if (end - from > 1) x.push(times[end - 1]);
    bounds.push(end);
  }
  return { x, full: false, span, bounds };
}

// The y values of one channel for the plan; gaps (NaN) become null, which uPlot leaves undrawn.
export function reduceSeries(values, plan, transform = (v) => v) {
  const { span } = plan;
  if (plan.full) {
    const y = new Array(plan.x.length);
    for (let i = 0; i < y.length; i++) {
      const v = values[span.first + i];
      y[i] = Number.isFinite(v) ? transform(v) : null;
    }
    return y;
  }
  const { bounds } = plan;
  const y = [];
  for (let c = 0; c + 1 < bounds.length; c++) {
    const from = bounds[c], to = bounds[c + 1];
    if (to - from === 1) {
      const v = values[from];
      y.push(Number.isFinite(v) ? transform(v) : null);
      continue;
    }
    let lo = Infinity, hi = -Infinity, loAt = 0, hiAt = 0;
    for (let i = from; i < to; i++) {
      const v = values[i];
      if (v < lo) { lo = v; loAt = i; }
      if (v > hi) { hi = v; hiAt = i; }
    }
    if (lo === Infinity) y.push(null, null);
    else if (loAt <= hiAt) y.push(transform(lo), transform(hi));
    else y.push(transform(hi), transform(lo));
  }
  return y;
}

// The lowest and highest finite value of a channel; [0, 0] when it has none.
export function valueRange(values) {
  let lo = Infinity, hi = -Infinity;
  for (let i = 0; i < values.length; i++) {
    const v = values[i];
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  return lo === Infinity ? [0, 0] : [lo, hi];
}
