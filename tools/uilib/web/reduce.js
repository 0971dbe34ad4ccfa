// What a chart draws for a time range: every sample when they fit the pixels, else the minimum
// and maximum of each pixel column, so a long recording draws as fast as a short one looks.

// The sample indices [first, last] that cover minMs..maxMs, one more on each side for the lines
// that leave the view.
export function visibleSpan(minMs, maxMs, intervalMs, nSamples) {
  const first = Math.max(0, Math.floor(minMs / intervalMs) - 1);
  const last = Math.min(nSamples - 1, Math.ceil(maxMs / intervalMs) + 1);
  return { first, last: Math.max(first, last) };
}

// The shared x values and, per pixel column, which samples it gathers. Full resolution while
// there are at most two samples a pixel.
export function planColumns(span, intervalMs, widthPx) {
  const count = span.last - span.first + 1;
  const columns = Math.max(1, Math.floor(widthPx));
  if (count <= 2 * columns) {
    const x = new Array(count);
    for (let i = 0; i < count; i++) x[i] = (span.first + i) * intervalMs;
    return { x, full: true, span, bounds: null };
  }
  // Each column gives two points: its first and its last sample's time.
  const bounds = new Int32Array(columns + 1);
  for (let c = 0; c <= columns; c++) bounds[c] = span.first + Math.round((c * count) / columns);
  const x = new Array(columns * 2);
  for (let c = 0; c < columns; c++) {
    x[2 * c] = bounds[c] * intervalMs;
    x[2 * c + 1] = (bounds[c + 1] - 1) * intervalMs;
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
  const columns = bounds.length - 1;
  const y = new Array(columns * 2);
  for (let c = 0; c < columns; c++) {
    let lo = Infinity, hi = -Infinity, loAt = 0, hiAt = 0;
    for (let i = bounds[c]; i < bounds[c + 1]; i++) {
      const v = values[i];
      if (v < lo) { lo = v; loAt = i; }
      if (v > hi) { hi = v; hiAt = i; }
    }
    if (lo === Infinity) {
      y[2 * c] = y[2 * c + 1] = null;
    } else if (loAt <= hiAt) {
      y[2 * c] = transform(lo); y[2 * c + 1] = transform(hi);
    } else {
      y[2 * c] = transform(hi); y[2 * c + 1] = transform(lo);
    }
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
