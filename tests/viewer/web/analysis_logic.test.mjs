// The page's fault analysis without a browser: Fourier sums over whole cycles at true sample
// times, symmetrical components, harmonics and THD, three-phase sets, the fault summary, the
// alignment of two recordings and the phasor diagram's drawing, against figures worked out by hand.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { analyseWindow, cycleSpans, fundamentalAt, longestStep, oneCycleRmsSeries, rmsOverSpans, spanWindow }
  from '../../../viewer/web/analysis/cycle_fourier.js';
import { angle, magnitude, polar } from '../../../viewer/web/analysis/complex.js';
import { sequenceComponents, sequenceRatios } from '../../../viewer/web/analysis/sequence.js';
import { highestOrder, spectrumAt } from '../../../viewer/web/analysis/harmonics.js';
import { checkSet, findPhaseSets, nameParts } from '../../../viewer/web/analysis/phase_sets.js';
import { digitalKind, summarizeFault } from '../../../viewer/web/analysis/fault_summary.js';
import { alignmentShift, sampleUnder } from '../../../viewer/web/analysis/compare_align.js';
import { phasorFigure } from '../../../viewer/web/ui/phasor_diagram.js';

const kW = 2 * Math.PI * 50;

// Sample times (seconds) of consecutive rate segments [{rate, count}].
function segmentTimes(segments) {
  const times = [];
  let t = 0;
  for (const { rate, count } of segments) {
    for (let i = 0; i < count; i++) {
      if (times.length) t += 1 / rate;
      times.push(t);
    }
  }
  return Float64Array.from(times);
}

// Values at the times: the first stage whose span [from, to) holds t gives the terms
// [[rms, degrees, order], ...] of a sum of cosines, plus dc.
function wave(times, stages, frequency = 50) {
  return Float64Array.from(times, (t) => {
    const stage = stages.find((s) => t >= (s.from ?? -Infinity) - 1e-12 && t < (s.to ?? Infinity) - 1e-12);
    let v = stage.dc ?? 0;
    for (const [rms, degrees, order = 1] of stage.terms) {
      v += Math.SQRT2 * rms * Math.cos(2 * Math.PI * frequency * order * t + (degrees * Math.PI) / 180);
    }
    return v;
  });
}

function near(actual, expected, tolerance, what) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual}, expected ${expected} ± ${tolerance}`);
}

// The angle difference folded into (-180, 180].
function turn(degrees) {
  let a = degrees % 360;
  if (a <= -180) a += 360;
  if (a > 180) a -= 360;
  return a;
}

test('the fundamental over whole cycles at true times: one rate, a rate change, 60 Hz, stamps with jitter', () => {
  // 100 V RMS at -40° (a cosine at t = 0): at a window ending at t the angle is 360·50·t - 40.
  const twoRates = segmentTimes([{ rate: 5000, count: 1000 }, { rate: 1000, count: 500 }]);
  const jitter = Float64Array.from({ length: 4000 }, (_, i) => i / 4000 + (i % 3 === 1 ? 20e-6 : 0));
  const cases = [
    { what: '4 kHz', times: segmentTimes([{ rate: 4000, count: 4000 }]), end: 1234, cycles: 1, tolerance: 1e-9 },
    { what: '5 kHz then 1 kHz, window across the change', times: twoRates, end: 1010, cycles: 1, tolerance: 0.1 },
    { what: '5 kHz then 1 kHz, three cycles across it', times: twoRates, end: 1040, cycles: 3, tolerance: 0.1 },
    { what: 'stamps with 20 µs jitter', times: jitter, end: 3000, cycles: 2, tolerance: 0.1 },
  ];
  for (const { what, times, end, cycles, tolerance } of cases) {
    const values = wave(times, [{ terms: [[100, -40]] }]);
    const phasor = fundamentalAt(values, times, end, 50, cycles);
    near(magnitude(phasor), 100, tolerance, `${what}: magnitude`);
    near(turn(angle(phasor) - (360 * 50 * times[end] - 40)), 0, tolerance, `${what}: angle`);
  }
  // 60 Hz at 4 kHz: 66.67 samples a cycle; the part-sample at the window's start weighs its share.
  const times = segmentTimes([{ rate: 4000, count: 2000 }]);
  const sixty = wave(times, [{ terms: [[100, 0]] }], 60);
  near(magnitude(fundamentalAt(sixty, times, 1500, 60)), 100, 0.5, '60 Hz at 4 kHz');
});

test('a window is refused where the recording does not reach back a whole cycle or holds a gap', () => {
  const times = segmentTimes([{ rate: 4000, count: 400 }]);
  const values = wave(times, [{ terms: [[100, 0]] }]);
  // A cycle is 80 steps: the first whole one runs from sample 0 to sample 80.
  assert.equal(spanWindow(times, 79, 0.02), null);
  assert.deepEqual([spanWindow(times, 80, 0.02).lead, spanWindow(times, 80, 0.02).first], [0, 1]);
  assert.equal(spanWindow(times, 400, 0.02), null);
  near(analyseWindow(values, times, spanWindow(times, 80, 0.02), 50).rms, 100, 1e-9, 'first whole cycle');
  const gap = Float64Array.from(values);
  gap[150] = NaN;
  assert.equal(fundamentalAt(gap, times, 200, 50), null);
  assert.ok(fundamentalAt(gap, times, 231, 50));
  // The running one-cycle RMS equals the window's own at every sample, across a rate change too.
  const mixed = segmentTimes([{ rate: 5000, count: 300 }, { rate: 1000, count: 100 }]);
  const signal = wave(mixed, [{ to: 0.05, terms: [[10, 0]] }, { terms: [[80, 30]] }]);
  signal[20] = NaN;
  const series = oneCycleRmsSeries(signal, mixed, 50);
  for (let end = 0; end < mixed.length; end++) {
    const window = spanWindow(mixed, end, 0.02);
    const own = window ? analyseWindow(signal, mixed, window, 50) : null;
    if (!own) assert.ok(Number.isNaN(series[end]), `sample ${end} has no RMS`);
    else near(series[end], own.rms, 1e-7, `RMS ending at sample ${end}`);
  }
});

// The spans of one time axis serve every channel on it: slow to fast (a cycle of 20 steps, then
// one of 200), 1.6 s of 4 ms steps (fewer than 8 a cycle) and a single 6 ms step (longer than
// 2.5 ms), gaps alone and in a run; each RMS is the window's own, and NaN exactly where the window
// holds a gap, fewer than 8 steps or a step over 2.5 ms.
test('one-cycle RMS series over shared spans: rate changes both ways, slow stretches, gaps', () => {
  const times = segmentTimes([{ rate: 1000, count: 60 }, { rate: 10000, count: 500 }, { rate: 250, count: 400 },
                              { rate: 4000, count: 200 }]);
  const shifted = Float64Array.from(times, (t, i) => (i > 1050 ? t + 0.006 : t));
  const longest = 0.0025;
  const spans = cycleSpans(shifted, 50, 8, longest);
  const signals = [wave(shifted, [{ to: 0.1, terms: [[10, 0]] }, { terms: [[80, 30], [8, 0, 3]] }]),
                   wave(shifted, [{ terms: [[400, -30]], dc: 5 }])];
  signals[0][20] = NaN;
  for (let i = 300; i < 340; i++) signals[1][i] = NaN;
  signals[1][0] = NaN;
  for (const signal of signals) {
    const series = rmsOverSpans(signal, shifted, spans);
    let judged = 0;
    for (let end = 0; end < shifted.length; end++) {
      const window = spanWindow(shifted, end, 0.02);
      const steps = window ? window.end - window.lead : 0;
      const own = window && steps >= 8 && longestStep(shifted, window) <= longest + 1e-9
        ? analyseWindow(signal, shifted, window, 50) : null;
      if (!own) assert.ok(Number.isNaN(series[end]), `sample ${end} has no RMS`);
      else near(series[end], own.rms, 1e-7 * Math.max(1, own.rms), `RMS ending at sample ${end}`);
      if (own) judged++;
    }
    assert.ok(judged > 300, `${judged} samples judged`);
  }
});

// Hand-worked, a = 1∠120°:
// A-G: IA 8000∠-30, IB 400∠-150, IC 400∠90 (load at -30° from each phase voltage).
//   aIB = 400∠-30, a²IC = 400∠-30: I1 = (8000+400+400)/3 = 2933.33∠-30;
//   a²IB = 400∠90, aIC = 400∠210: their sum is 400∠150, and 8000∠-30 + 400∠150 = 7600∠-30:
//   I2 = 2533.33∠-30;
//   IB + IC = 400∠-150 + 400∠90 = 400∠150: I0 = 7600/3 = 2533.33∠-30.
// B-C: the load plus F = 5000∠-120 into B and out of C. F(a - a²)/3 = F·j√3/3 = 2886.75∠-30:
//   I1 = 400 + 2886.75 = 3286.75∠-30, I2 = F(a² - a)/3 = 2886.75∠150, I0 = 0.
// B-C-G: the load plus 5000 A in phase with each of B's and C's load: IB = 5400∠-150, IC = 5400∠90.
//   aFB = a²FC = 5000∠-30: I1 = 400 + 10000/3 = 3733.33∠-30; a²FB = 5000∠90, aFC = 5000∠210:
//   I2 = 5000∠150/3 = 1666.67∠150; FB + FC = 5000∠150: I0 = 1666.67∠150.
// A-B-C: 7000 A balanced: I1 = 7000∠-30, I2 = I0 = 0.
const kLoad = [[400, -30], [400, -150], [400, 90]];
const kFaults = {
  AG: { currents: [[8000, -30], [400, -150], [400, 90]], sequence: [2533.33, -30, 2933.33, -30, 2533.33, -30] },
  BC: { currents: [[400, -30], [[400, -150], [5000, -120]], [[400, 90], [5000, 60]]],
        sequence: [0, NaN, 3286.75, -30, 2886.75, 150] },
  BCG: { currents: [[400, -30], [5400, -150], [5400, 90]], sequence: [1666.67, 150, 3733.33, -30, 1666.67, 150] },
  ABC: { currents: [[7000, -30], [7000, -150], [7000, 90]], sequence: [0, NaN, 7000, -30, 0, NaN] },
};

// A phase's terms: one [rms, degrees] or a list of them (load plus fault).
const terms = (given) => (Array.isArray(given[0]) ? given : [given]);

test('symmetrical components of the hand-worked faults', () => {
  for (const [name, { currents, sequence }] of Object.entries(kFaults)) {
    const phasors = currents.map((given) => terms(given).map(([m, d]) => polar(m, d))
      .reduce((s, z) => ({ re: s.re + z.re, im: s.im + z.im })));
    const components = sequenceComponents(...phasors);
    const got = [components.zero, components.positive, components.negative];
    got.forEach((z, k) => {
      near(magnitude(z), sequence[2 * k], 0.01, `${name} ${['I0', 'I1', 'I2'][k]}`);
      const expected = sequence[2 * k + 1];
      if (Number.isFinite(expected)) near(turn(angle(z) - expected), 0, 1e-6, `${name} angle ${k}`);
    });
    near(magnitude(components.residual), 3 * sequence[0], 0.03, `${name} 3I0`);
    const ratios = sequenceRatios(components);
    near(ratios.negative, sequence[4] / sequence[2], 1e-5, `${name} I2/I1`);
    near(ratios.zero, sequence[0] / sequence[2], 1e-5, `${name} I0/I1`);
  }
  assert.equal(sequenceComponents(polar(1, 0), null, polar(1, 0)), null);
  assert.ok(Number.isNaN(sequenceRatios(sequenceComponents(polar(1, 0), polar(1, 0), polar(1, 0))).zero));
});

test('harmonics over N cycles: 20 % third and 10 % fifth give a THD of 22.36 %, with DC; the highest order', () => {
  // 100 V fundamental, 20 V third, 10 V fifth, 5 V DC: THD = √(20² + 10²)/100 = 22.36 %.
  const times = segmentTimes([{ rate: 10000, count: 3000 }]);
  const values = wave(times, [{ dc: 5, terms: [[100, 10], [20, -60, 3], [10, 45, 5]] }]);
  for (const cycles of [1, 3, 10]) {
    const s = spectrumAt(values, times, 2500, 50, cycles);
    assert.ok(s.ok, s.reason);
    assert.equal(s.highest, 50);
    near(s.thd, 22.3607, 1e-3, `THD over ${cycles} cycles`);
    near(s.dc, 5, 1e-9, 'DC');
    near(s.fundamental, 100, 1e-9, 'fundamental');
    near(s.orders[2].percent, 20, 1e-9, 'third in %');
    near(s.orders[4].rms, 10, 1e-9, 'fifth');
    near(s.orders[1].rms, 0, 1e-9, 'second');
    near(s.rms, Math.sqrt(100 ** 2 + 20 ** 2 + 10 ** 2 + 5 ** 2), 1e-9, 'RMS');
    assert.equal(s.rateChange, false);
  }
  // Against the fundamental's angle: the third at -60 - 3·10 = -90° in the fundamental's frame.
  const s = spectrumAt(values, times, 2500, 50, 2);
  near(turn(s.orders[2].angle - 3 * s.orders[0].angle - (-60 - 3 * 10)), 0, 1e-6, 'third against the fundamental');

  const orders = [[50, 1 / 4000, 39], [50, 1 / 5000, 49], [50, 1 / 10000, 50], [50, 1 / 1000, 9], [60, 1 / 4000, 33],
                  [50, 1 / 100, 0]];
  for (const [f, step, expected] of orders) {
    assert.equal(highestOrder(f, step), expected, `${f} Hz, ${1 / step} Hz rate`);
  }

  // A span across a change from 5 kHz to 1 kHz offers orders below 500 Hz only, and says so.
  const mixed = segmentTimes([{ rate: 5000, count: 500 }, { rate: 1000, count: 200 }]);
  const across = spectrumAt(wave(mixed, [{ terms: [[100, 0], [20, 0, 3]] }]), mixed, 520, 50, 2);
  assert.ok(across.ok);
  assert.equal(across.highest, 9);
  assert.equal(across.rateChange, true);
  near(across.thd, 20, 0.3, 'THD across the rate change');
  const refusals = [[values, times, 100, 50, 1, /whole cycles before/], [values, times, 2500, 50, 11, /1 to 10/],
    [values, segmentTimes([{ rate: 300, count: 100 }]), 90, 50, 1, /8 samples a cycle/]];
  for (const [v, t, end, f, n, reason] of refusals) assert.match(spectrumAt(v, t, end, f, n).reason, reason);
});

test('three-phase sets from the recording\'s phases, else from names; the operator\'s own set is checked', () => {
  const ch = (name, unit = '', phase = '', circuit = '') => ({ name, unit, phase, circuit });
  const cases = [
    { what: 'phases of two circuits and a neutral',
      channels: [ch('L1 VA', 'kV', 'A', 'Line 1'), ch('L1 VB', 'kV', 'B', 'Line 1'), ch('L1 VC', 'kV', 'C', 'Line 1'),
                 ch('L1 IA', 'A', 'A', 'Line 1'), ch('L1 IB', 'A', 'B', 'Line 1'), ch('L1 IC', 'A', 'C', 'Line 1'),
                 ch('L1 IN', 'A', 'N', 'Line 1'),
                 ch('L2 IA', 'A', 'A', 'Line 2'), ch('L2 IB', 'A', 'B', 'Line 2'), ch('L2 IC', 'A', 'C', 'Line 2')],
      sets: [['voltage', 'L1 VA', 'L1 VB', 'L1 VC', null, 'phases'],
             ['current', 'L1 IA', 'L1 IB', 'L1 IC', 'L1 IN', 'phases'],
             ['current', 'L2 IA', 'L2 IB', 'L2 IC', null, 'phases']] },
    { what: 'names only, with 3U0 and 3I0 as neutrals',
      channels: [ch('UA'), ch('UB'), ch('UC'), ch('3U0'), ch('IA (kA)'), ch('IB (kA)'), ch('IC (kA)'), ch('3I0'),
                 ch('IBus')],
      sets: [['voltage', 'UA', 'UB', 'UC', '3U0', 'names'],
             ['current', 'IA (kA)', 'IB (kA)', 'IC (kA)', null, 'names']] },
    { what: 'lower-case names with a suffix; units keep voltages and currents apart',
      channels: [ch('Ua_2', 'V'), ch('Ub_2', 'V'), ch('Uc_2', 'V'), ch('Ia_2', 'A'), ch('Ib_2', 'A'), ch('Ic_2', 'mA')],
      sets: [['voltage', 'Ua_2', 'Ub_2', 'Uc_2', null, 'names']] },
    { what: 'a phase given twice: the first stays; L1/L2/L3 read as A/B/C',
      channels: [ch('X1', 'kV', 'L1'), ch('X2', 'kV', 'L2'), ch('X3', 'kV', 'L3'), ch('X4', 'kV', 'A')],
      sets: [['voltage', 'X1', 'X2', 'X3', null, 'phases']] },
    { what: 'no set: two phases only, and words that only look like phases',
      channels: [ch('IA'), ch('IB'), ch('VAB'), ch('VBC'), ch('VCA')], sets: [] },
  ];
  for (const { what, channels, sets } of cases) {
    const found = findPhaseSets(channels).map((s) => [s.quantity, s.a, s.b, s.c, s.n, s.from]);
    assert.deepEqual(found, sets, what);
  }
  assert.equal(nameParts('IBus'), null);
  const channels = [ch('P1', 'A'), ch('P2', 'A'), ch('P3', 'A'), ch('V1', 'kV')];
  assert.equal(checkSet(channels, ['P1', 'P2', 'P3']).set.label, 'P1/P2/P3');
  assert.match(checkSet(channels, ['P1', 'P1', 'P3']).reason, /one phase only/);
  assert.match(checkSet(channels, ['P1', 'P2', 'V1']).reason, /all voltages or all currents/);
  assert.match(checkSet(channels, ['P1', 'P2', '']).reason, /each of A, B and C/);
});

// A recording at rate(s) with the load before 0.1 s, a fault from 0.1 s to the clearing, and
// nothing after (the breaker open); voltages 60 kV, 24 kV on the faulted phases.
function faultRecording(currents, faulted, options = {}) {
  const { clearing = 0.18, segments = [{ rate: 4000, count: 1600 }], after = [] } = options;
  const times = segmentTimes(segments);
  const phases = {};
  const voltages = {};
  ['A', 'B', 'C'].forEach((phase, k) => {
    phases[phase] = { name: `I${phase}`, values: wave(times, [
      { to: 0.1, terms: [kLoad[k]] }, { to: clearing, terms: terms(currents[k]) },
      { terms: after[k] ? [after[k]] : [] }]) };
    const u = [60, -120 * k];
    voltages[phase] = { name: `U${phase}`, values: wave(times, [
      { to: 0.1, terms: [u] }, { to: clearing, terms: [[faulted.includes(phase) ? 24 : 60, u[1]]] }, { terms: [u] }]) };
  });
  return { times, currentSets: [{ label: 'I', phases }], voltageSets: [{ label: 'U', phases: voltages }] };
}

test('the fault summary of the hand-worked faults: phases, ground, inception, clearing, levels', () => {
  const cases = [
    ['AG', 'A-G', 8000, 0.864], ['BC', 'B-C', 5350.15, 0], ['BCG', 'B-C-G', 5400, 0.4464], ['ABC', 'A-B-C', 7000, 0]];
  for (const [name, verdict, largest, groundRatio] of cases) {
    const faulted = verdict.replace('-G', '').split('-');
    const recording = faultRecording(kFaults[name].currents, faulted);
    const s = summarizeFault({ ...recording, frequency: 50, digital: [], trigger: 0.1 });
    assert.equal(s.verdict, verdict, name);
    assert.deepEqual(s.faulted, faulted, name);
    // Within two samples (0.5 ms) of the true instants: far inside the one cycle asked for.
    near(s.inception.time, 0.1, 0.0005, `${name} inception`);
    near(s.clearing.time, 0.18, 0.0005, `${name} clearing`);
    near(s.duration, 0.08, 0.001, `${name} duration`);
    near(s.ground.ratio, groundRatio, 0.002, `${name} I0/I1`);
    const first = s.phases.find((p) => p.channel === `I${faulted[0]}`);
    near(first.pre.rms, 400, 1e-6, `${name} pre-fault RMS`);
    near(first.largest.rms, largest, largest * 0.001, `${name} largest RMS`);
    const at = recording.times[first.largest.index];
    assert.ok(at > 0.12 && at <= 0.18, `${name} largest inside the fault`);
    near(Math.abs(first.peak.value), largest * Math.SQRT2, largest * Math.SQRT2 * 0.005, `${name} peak`);
    assert.equal(s.notes.length, 0, s.notes.join('; '));
  }
});

test('the breaker opening 60 ms after inception, across a rate change; digital changes relative to inception', () => {
  // 5 kHz for 0.2 s, then 1 kHz: clearing falls in the slow part.
  const segments = [{ rate: 5000, count: 1000 }, { rate: 1000, count: 300 }];
  const recording = faultRecording(kFaults.AG.currents, ['A'], { clearing: 0.16, segments });
  const at = (t) => recording.times.findIndex((x) => x >= t - 1e-12);
  const step = (name, t, from) =>
    ({ name, values: Float64Array.from(recording.times, (x) => (x >= t - 1e-12 ? 1 - from : from)) });
  const digital = [step('Start L1', 0.105, 0), step('Trip', 0.12, 0), step('CB 52a', 0.16, 1), step('Spare 7', 0.3, 0)];
  const s = summarizeFault({ ...recording, frequency: 50, digital, trigger: 0.1 });
  assert.equal(s.verdict, 'A-G');
  near(s.inception.time, 0.1, 0.001, 'inception');
  near(s.duration, 0.06, 0.002, 'duration');
  assert.deepEqual(s.events.map((e) => [e.channel, e.kind, e.from, e.to, e.index]),
    [['Start L1', 'start', 0, 1, at(0.105)], ['Trip', 'trip', 0, 1, at(0.12)], ['CB 52a', 'breaker', 1, 0, at(0.16)]]);
  s.events.forEach((e, k) => near(e.relative, [0.005, 0.02, 0.06][k], 0.001, `${e.channel} after inception`));
  assert.deepEqual(['Trip A', 'CB open', 'QF 52b', 'Pickup', 'CBR', '跳闸'].map(digitalKind),
                   ['trip', 'breaker', 'breaker', 'start', '', 'trip']);
});

test('a current cut at its zero crossing is cleared where it stops, not where its RMS is back', () => {
  // 3000 A at -30° crosses zero where 360·50·t - 30 = 90 + 180k: k = 13 gives t = 2460/18000 s.
  for (const clearing of [2460 / 18000, 2550 / 18000]) {
    const recording = faultRecording([[3000, -30], [400, -150], [400, 90]], ['A'], { clearing });
    const s = summarizeFault({ ...recording, frequency: 50, digital: [], trigger: 0.1 });
    near(s.clearing.time, clearing, 0.0005, `clearing at ${clearing}`);
    near(s.duration, clearing - 0.1, 0.0005, 'duration');
  }
});

test('where the rules cannot decide, the summary says so', () => {
  const fault = faultRecording(kFaults.AG.currents, ['A']);
  const cases = [
    // The fault 100 ms in is found in the data, whatever the trigger says.
    ['trigger at the first sample', { ...fault, trigger: 0 }, /starts at its trigger: the first whole cycle is the/,
     'A-G'],
    ['shorter than two cycles', { ...fault, times: fault.times.slice(0, 100) },
     /less than two power-frequency cycles/, null],
    // UA 24 kV, UB and UC 60 kV: U0 = 12 kV, U1 = 48 kV, U0/U1 = 0.25 > 0.1.
    ['voltages only', { ...fault, currentSets: [] },
     /no three-phase current set: phases and ground from the voltages \(U0\/U1\)/, 'A-G'],
    ['no set at all', { ...fault, currentSets: [], voltageSets: [] }, /no three-phase set/, null],
    ['no fault', faultRecording(kLoad, [], {}), /no fault found/, null],
    ['sampled at 300 Hz', faultRecording(kFaults.AG.currents, ['A'], { segments: [{ rate: 300, count: 120 }] }),
     /fewer than 8 samples a power-frequency cycle/, null],
    ['a slow stretch after the fault', faultRecording(kFaults.AG.currents, ['A'],
      { segments: [{ rate: 4000, count: 1000 }, { rate: 100, count: 20 }] }),
     /stretches with fewer than 8 samples/, 'A-G'],
    ['not cleared', faultRecording(kFaults.AG.currents, ['A'], { clearing: 1 }),
     /not cleared within the recording/, 'A-G'],
    ['a voltage dip with the currents at load', faultRecording(kLoad, ['A']),
     /no phase current rose above its threshold: phases and ground from the voltages/, 'A-G'],
    ['a slow stretch before the fault', { ...faultRecording(kFaults.AG.currents, ['A'],
      { segments: [{ rate: 200, count: 13 }, { rate: 4000, count: 1360 }] }), trigger: 0.1 },
     /the pre-fault level is that of the first cycle that can be judged/, 'A-G'],
    ['slow up to the trigger', { ...faultRecording(kFaults.AG.currents, ['A'],
      { segments: [{ rate: 200, count: 21 }, { rate: 4000, count: 1200 }] }), trigger: 0.1 },
     /no whole cycle before the trigger without missing samples and with 8 samples or more/, null],
  ];
  for (const [what, input, note, verdict] of cases) {
    const s = summarizeFault({ trigger: null, digital: [], frequency: 50, ...input });
    assert.ok(s.notes.some((n) => note.test(n)), `${what}: ${s.notes.join('; ')}`);
    assert.equal(s.verdict, verdict, what);
  }
  // A dip judged by the voltages ends where they are back, not a sample after inception.
  const dip = summarizeFault({ ...faultRecording(kLoad, ['A']), trigger: 0.1, digital: [], frequency: 50 });
  near(dip.inception.time, 0.1, 0.0005, 'the dip\'s inception');
  near(dip.clearing.time, 0.18, 0.0005, 'the dip\'s clearing');
  // After a slow start, no cycle that holds one of its long steps gives a level.
  const slowStart = summarizeFault({ ...faultRecording(kFaults.AG.currents, ['A'],
    { segments: [{ rate: 200, count: 13 }, { rate: 4000, count: 1360 }] }), trigger: 0.1, digital: [], frequency: 50 });
  for (const p of slowStart.phases) {
    const level = p.quantity === 'current' ? 400 : 60;
    near(p.pre.rms, level, level * 0.001, `${p.channel} pre-fault after a slow start`);
    if (p.phase !== 'A') near(p.largest.rms, level, level * 0.001, `${p.channel} largest after a slow start`);
  }
});

test('a second recording aligned on triggers, first samples or two cursors', () => {
  // Time lines as timeline.js makes them, both from their triggers: A's 100 ms, B's 80 ms in.
  const line = (first, triggerMs, n, stepMs) => {
    const times = Float64Array.from({ length: n }, (_, i) => i * stepMs);
    return { times, triggerMs, zeroMs: first, axis: Float64Array.from(times, (t) => t - first) };
  };
  const a = line(100, 100, 1600, 0.25), b = line(80, 80, 1600, 0.25), none = line(0, null, 1600, 0.25);
  const cases = [
    ['trigger', a, b, [null, null], 0, 0, ''],
    ['start', a, b, [null, null], 0, -20, ''],
    ['trigger', a, none, [null, null], 0, -100, 'no trigger time'],
    ['cursors', a, b, [0, -23], -20, 3, ''],
    ['cursors', a, b, [0, null], 7, 7, 'place cursor 1'],
  ];
  for (const [mode, first, second, cursors, previous, shift, note] of cases) {
    const got = alignmentShift(mode, first, second, cursors, previous);
    near(got.shift, shift, 1e-9, `${mode} shift`);
    assert.ok(note ? got.note.includes(note) : got.note === '', `${mode}: ${got.note}`);
  }
  const onCommon = Float64Array.from(b.axis, (t) => t + 3);
  assert.equal(sampleUnder(onCommon, 3), 320);          // B's trigger, its sample 320
  assert.equal(sampleUnder(onCommon, -1000), null);
});

test('the phasor diagram draws an arrow a phasor, each quantity on its own scale', () => {
  const arrows = [
    { name: 'UA', magnitude: 60, angle: 0, colour: 'red', quantity: 'voltage', unit: 'kV' },
    { name: 'IA', magnitude: 8000, angle: -30, colour: 'red', quantity: 'current', unit: 'A' },
    { name: 'IB', magnitude: 400, angle: -150, colour: 'green', quantity: 'current', unit: 'A' },
    { name: 'IX', magnitude: NaN, angle: NaN, colour: 'blue', quantity: 'current', unit: 'A' },
  ];
  const figure = phasorFigure({ title: 't', arrows, ink: 'white', faint: 'grey', size: 220 });
  const lines = figure.shapes.filter((s) => s.type === 'line' && s.group?.className === 'phasor-arrow');
  assert.deepEqual(lines.map((l) => l.group.data.channel), ['UA', 'IA', 'IB']);
  const length = (l) => Math.hypot(l.x2 - l.x1, l.y2 - l.y1);
  near(length(lines[0]), length(lines[1]), 1e-9, 'the longest voltage and current both reach the circle');
  near(length(lines[2]) / length(lines[1]), 400 / 8000, 1e-9, 'currents to one scale');
  const drawn = (Math.atan2(-(lines[1].y2 - lines[1].y1), lines[1].x2 - lines[1].x1) * 180) / Math.PI;
  near(drawn, -30, 1e-9, 'IA drawn at -30°');
  assert.ok(figure.shapes.some((s) => s.type === 'text' && /circle: U 60\.00 kV · I 8000 A/.test(s.text)));
  assert.ok(figure.shapes.some((s) => s.type === 'text' && /1 channel\(s\) without a phasor/.test(s.text)));
});
