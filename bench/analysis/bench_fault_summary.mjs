// bench_fault_summary: the page's fault summary alone, in node, on the recording bench_live draws
// as 32x20000-fault (fr_fault_recordings --large 32 20000): five circuits, each a voltage set in kV
// and a current set in A, 20,000 samples at 4 kHz, an A-G fault on every circuit from 1.0 s to
// 1.08 s, and the digital channels Start, Trip and CB 52a. The summary takes turns with its floor,
// one read of the same samples (the sum of the squares of every channel of the sets); prints the
// summary's time against its bound of 20 ms and its ratio to the floor.
import { loadavg } from 'node:os';
import { summarizeFault } from '../../viewer/web/analysis/fault_summary.js';
import { printFigure, printRatio, ratiosOf, spreadOf, takePairs, timedSide, atMost, noGoal }
  from '../support/paired_ratio.mjs';

const kRate = 4000, kSamples = 20000, kFrequency = 50, kCircuits = 5;
const kFault = 1.0, kClearing = 1.08;
const kBoundMs = 20;
const kSampleMs = 250;  // each side's sample: the mean of as many runs as take about this long
const kPairs = 7;

const times = Float64Array.from({ length: kSamples }, (_, i) => i / kRate);
const during = (t) => t >= kFault - 1e-12 && t < kClearing - 1e-12;
const cosine = (rms, degrees, t) =>
  Math.SQRT2 * rms * Math.cos(2 * Math.PI * kFrequency * t + (degrees * Math.PI) / 180);
const kAngles = { A: 0, B: -120, C: 120 };

// The values as the page holds them: plain arrays of numbers, as the waveform reply gives them.
function circuit(k) {
  const voltages = {}, currents = {};
  for (const [phase, degrees] of Object.entries(kAngles)) {
    const faulted = phase === 'A';
    voltages[phase] = { name: `L${k} U${phase}`,
                        values: Array.from(times, (t) => cosine(faulted && during(t) ? 24 : 60, degrees, t)) };
    currents[phase] = { name: `L${k} I${phase}`, values: Array.from(times, (t) => (t < kFault - 1e-12
      ? cosine(400, degrees - 30, t) : during(t) ? cosine(faulted ? 8000 : 400, degrees - 30, t) : 0)) };
  }
  const circuitName = `Line ${k}`;
  return { voltage: { label: `L${k} U`, circuit: circuitName, quantity: 'voltage', unit: 'kV', phases: voltages },
           current: { label: `L${k} I`, circuit: circuitName, quantity: 'current', unit: 'A', phases: currents } };
}

const digital = (name, normal, from) =>
  ({ name, values: Array.from(times, (t) => (t < from - 1e-12 ? normal : 1 - normal)) });

const circuits = Array.from({ length: kCircuits }, (_, k) => circuit(k + 1));
const input = { times, frequency: kFrequency, currentSets: circuits.map((c) => c.current),
                voltageSets: circuits.map((c) => c.voltage), trigger: kFault,
                digital: [digital('Start', 0, kFault + 0.005), digital('Trip', 0, kFault + 0.02),
                          digital('CB 52a', 1, kClearing)] };
const channels = circuits.flatMap((c) => [c.voltage, c.current]).flatMap((s) => Object.values(s.phases));

// A summary that is not the recording's answer is no figure.
const answer = summarizeFault(input);
const inception = answer.inception ? times[answer.inception.index] : NaN;
if (answer.verdict !== 'A-G' || answer.faultedCircuit !== 'Line 1' || Math.abs(inception - kFault) > 1 / kRate ||
    answer.faults.length !== 1) {
  console.error(`bench_fault_summary: the summary says ${answer.verdict} on ${answer.faultedCircuit} at ` +
                `${inception} s with ${answer.faults.length} faults, not A-G on Line 1 at ${kFault} s`);
  process.exit(1);
}

function floor() {
  let sum = 0;
  for (const channel of channels) {
    const values = channel.values;
    for (let i = 0; i < values.length; i++) sum += values[i] * values[i];
  }
  return sum;
}

const pairs = takePairs(timedSide(() => summarizeFault(input), kSampleMs), timedSide(floor, kSampleMs), kPairs);
const summary = spreadOf(pairs.a);
const name = `fault summary ${kCircuits * 2} sets x ${kSamples}`;
const load = loadavg().map((v) => v.toFixed(1)).join(' ');
printFigure(name, summary, atMost(kBoundMs), ' ms',
            `ratio to the bound ${(summary.median / kBoundMs).toFixed(2)}; load average ${load}`);
printRatio(`${name}/one read of its samples`, spreadOf(ratiosOf(pairs)), noGoal(),
           `medians summary ${summary.median.toFixed(2)} ms, read ${spreadOf(pairs.b).median.toFixed(3)} ms`);
