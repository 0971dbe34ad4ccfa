// Ratios from pairs taken in turn (A, B, A, B, ...) for the benchmarks that run in node, as
// paired_ratio.h does it for the native ones, with the same lines: the ratio of each pair, their
// median with its minimum and maximum, and whether a goal is held, missed, or within the spread.

// {median, min, max, count} of some figures; NaN where there are none.
export function spreadOf(values) {
  const sorted = values.filter((v) => !Number.isNaN(v)).sort((a, b) => a - b);
  const n = sorted.length;
  if (!n) return { median: NaN, min: NaN, max: NaN, count: 0 };
  const median = n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  return { median, min: sorted[0], max: sorted[n - 1], count: n };
}

// Sample A, then sample B, `pairs` times: {a, b} with each side's figures.
export function takePairs(a, b, pairs = 7) {
  const out = { a: [], b: [] };
  for (let k = 0; k < pairs; k++) {
    out.a.push(a());
    out.b.push(b());
  }
  return out;
}

export const ratiosOf = (pairs) => pairs.a.map((x, k) => x / pairs.b[k]);

// Milliseconds per run of fn, over runs runs.
export function msPerRun(fn, runs) {
  const start = performance.now();
  for (let k = 0; k < runs; k++) fn();
  return (performance.now() - start) / runs;
}

// A side that times fn over as many runs as make a sample of about sampleMs; the count is found
// once, by a first run that also warms fn up.
export function timedSide(fn, sampleMs) {
  const onceMs = msPerRun(fn, 1);
  const runs = Math.min(1e7, Math.max(1, Math.ceil(sampleMs / Math.max(onceMs, 1e-6))));
  return () => msPerRun(fn, runs);
}

export const atMost = (bound) => ({ kind: 'at most', bound });
export const noGoal = () => null;

// "held" when the whole spread meets the goal, "missed" when none of it does, else "within the
// spread"; "not measured" without figures.
export function verdict(spread, goal) {
  if (!spread.count) return 'not measured';
  if (spread.max <= goal.bound) return 'held';
  if (spread.min > goal.bound) return 'missed';
  return 'within the spread';
}

const fixed = (v) => v.toFixed(2);

// The line of a ratio or a figure: its median with minimum and maximum, and what it is made of;
// then the goal line when it has a goal.
function printSpread(kind, name, spread, goal, unit, detail) {
  const counted = unit ? 'samples' : 'pairs';
  console.log(`${kind} ${name}: ${fixed(spread.median)}${unit} (min ${fixed(spread.min)}, max ` +
              `${fixed(spread.max)}, ${spread.count} ${counted})${detail ? `; ${detail}` : ''}`);
  if (goal) console.log(`goal ${name}: ${goal.kind} ${fixed(goal.bound)}${unit}: ${verdict(spread, goal)}`);
}

export const printRatio = (name, spread, goal, detail = '') => printSpread('ratio', name, spread, goal, '', detail);
export const printFigure = (name, spread, goal, unit, detail = '') =>
  printSpread('figure', name, spread, goal, unit, detail);

// True when the program was started with --quick: the short cases only.
export const quickRun = (argv = process.argv) => argv.slice(2).includes('--quick');
