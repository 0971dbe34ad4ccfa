// Tick values of an axis: round numbers (1, 2 or 5 times a power of ten apart) between low and
// high, and their texts.

// About count of them, from low to high; at most 100.
export function niceTicks(low, high, count) {
  if (!Number.isFinite(low) || !Number.isFinite(high) || !(high > low)) return [];
  const rough = (high - low) / Math.max(1, count);
  const power = 10 ** Math.floor(Math.log10(rough));
  const f = rough / power;
  const step = (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * power;
  // Whole multiples of the step, each rounded to 12 digits, so that no rounding of the division
  // loses the first one or adds a digit to another.
  const out = [];
  for (let k = Math.ceil(low / step - 1e-9); k * step <= high + step * 1e-9 && out.length < 100; k++) {
    out.push(k === 0 ? 0 : +(k * step).toPrecision(12));
  }
  return out;
}

// The ticks of a value axis heightPx high, one per spacing pixels at most, and never fewer than
// two where the span has room for two round numbers: a low strip's one "0" says nothing of its
// scale. Where a finer step is needed to find two, every other one is left out again.
export function valueTicks(low, high, heightPx, spacing = 14) {
  const room = Math.max(2, Math.floor(heightPx / spacing));
  let ticks = niceTicks(low, high, room);
  for (let count = room + 1; ticks.length < 2 && count <= 4 * room; count++) ticks = niceTicks(low, high, count);
  if (ticks.length <= room) return ticks;
  const stride = Math.ceil((ticks.length - 1) / (room - 1));
  return ticks.filter((_, i) => i % stride === 0);
}

// The texts of ticks, with as many decimals as their step needs and no more; 0 reads "0".
export function tickTexts(ticks) {
  const step = ticks.length > 1 ? Math.abs(ticks[1] - ticks[0]) : Math.abs(ticks[0] ?? 0);
  const decimals = step > 0 ? Math.min(12, Math.max(0, -Math.floor(Math.log10(step) + 1e-9))) : 0;
  return ticks.map((v) => (v === 0 ? '0' : v.toFixed(decimals)));
}
