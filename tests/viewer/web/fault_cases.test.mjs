// The fault summary on recordings shaped like real recorders' files (many bays, spare inputs,
// recloses, remote infeed, a pole open, voltages only, a trigger at the first sample, an isolated
// neutral, two current sets), and each threshold of its table with a case just inside and just
// outside it. Every answer is worked out by hand in the comments, never read from the code.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { summarizeFault } from '../../../viewer/web/analysis/fault_summary.js';
import { kThresholds, ruleTexts } from '../../../viewer/web/analysis/fault_rules.js';
import { residualOnly, selectPhases } from '../../../viewer/web/analysis/phase_selection.js';
import { findPhaseSets, checkSet } from '../../../viewer/web/analysis/phase_sets.js';
import { kNamePatterns, kUnitSpellings, nameParts, quantityOfUnit }
  from '../../../viewer/web/analysis/name_spellings.js';
import { digitalKind, kDigitalKinds } from '../../../viewer/web/analysis/digital_kinds.js';
import { polar } from '../../../viewer/web/analysis/complex.js';

const kRate = 4000;
const kAngles = { A: 0, B: -120, C: 120 };

function sampleTimes(seconds, rate = kRate) {
  return Float64Array.from({ length: Math.round(seconds * rate) + 1 }, (_, i) => i / rate);
}

// Values of one channel: stages [{to (s), rms, deg}] in order (the last to the end); rms 0 is
// nothing. A little noise where asked (a spare input), a fixed pattern so that the test repeats.
function channel(times, stages, noise = 0) {
  return Float64Array.from(times, (t, i) => {
    const s = stages.find((x) => t < (x.to ?? Infinity) - 1e-12);
    const v = Math.SQRT2 * s.rms * Math.cos(2 * Math.PI * 50 * t + (s.deg * Math.PI) / 180);
    return v + noise * Math.sin(i * 12.9898);
  });
}

// A set {label, circuit, phases} from stages per phase {A: [...], B, C}; n: stages of a measured
// neutral.
function set(times, label, circuit, stages, options = {}) {
  const phases = {};
  for (const p of ['A', 'B', 'C']) {
    phases[p] = { name: `${circuit} ${label}${p}`, values: channel(times, stages[p], options.noise ?? 0) };
  }
  const out = { label: `${circuit} ${label}`, circuit, phases, unit: options.unit ?? '' };
  if (options.n) out.n = { name: `${circuit} 3${label}0`, values: channel(times, options.n) };
  return out;
}

// Stages of a balanced three-phase quantity of rms at deg from each phase's voltage angle; a
// phase in changes takes its own stages from the first one's `from` on ({to, rms, deg}, deg
// absolute, the phase's own angle where left out); a last stage without `to` holds to the end,
// else the balanced level comes back.
function three(rms, deg, changes = {}) {
  const out = {};
  for (const p of ['A', 'B', 'C']) {
    const own = { rms, deg: deg + kAngles[p] };
    const c = changes[p];
    if (!c) { out[p] = [own]; continue; }
    const stages = [{ to: c[0].from, ...own }, ...c.map((x) => ({ to: x.to, rms: x.rms, deg: x.deg ?? own.deg }))];
    if (stages[stages.length - 1].to !== undefined) stages.push(own);
    out[p] = stages;
  }
  return out;
}

function summary(times, currentSets, voltageSets, extra = {}) {
  return summarizeFault({ times, frequency: 50, currentSets, voltageSets, digital: [], trigger: 0.1, ...extra });
}

function near(actual, expected, tolerance, what) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual}, expected ${expected} ± ${tolerance}`);
}

// The recordings, each with its answer. Load 400 A at -30° from its phase voltage of 60 kV
// unless said; faults from 0.1 s.
function tenBayBus() {
  const times = sampleTimes(0.4);
  // Line 2: A-G, IA 8000 A at -80°; the supply (Line 1, Line 3) and the coupler feed it in A
  // (3000, 2500, 2500 A in the opposite sense); the other bays keep their load (100 to 600 A).
  const bay = (k, rms, faultA) => set(times, 'I', `Line ${k}`, three(rms, -30,
    faultA ? { A: [{ from: 0.1, to: 0.18, rms: faultA.rms, deg: faultA.deg }] } : {}));
  const currents = [bay(1, 400, { rms: 3000, deg: 100 }), bay(2, 300, { rms: 8000, deg: -80 }),
                    bay(3, 500, { rms: 2500, deg: 100 })];
  for (let k = 4; k <= 9; k++) currents.push(bay(k, 100 * (k - 3), null));
  currents.push(set(times, 'I', 'Coupler', three(200, -30, { A: [{ from: 0.1, to: 0.18, rms: 2500, deg: 100 }] })));
  // Spare inputs: 0.01 A and 3 mV of noise, far below 2 % of 600 A and of 57.7 V.
  currents.push(set(times, 'I', 'Spare 1', three(0, 0), { noise: 0.01 }));
  const bus = set(times, 'U', 'Bus 1', three(57.7, 0, { A: [{ from: 0.1, to: 0.18, rms: 20, deg: 0 }] }));
  const spareU = set(times, 'U', 'Spare 2', three(0, 0), { noise: 0.003 });
  return { times, currentSets: currents, voltageSets: [bus, spareU] };
}

function remoteInfeed() {
  const times = sampleTimes(0.4);
  // IA = 400∠-30 + 2600∠-60; IB = 400∠-150 + 900∠-60; IC = 400∠90 + 900∠-60: ΔB = ΔC, no ΔB-ΔC loop.
  const add = (a, b) => { const z = [polar(...a), polar(...b)]; const re = z[0].re + z[1].re, im = z[0].im + z[1].im;
    return { rms: Math.hypot(re, im), deg: (Math.atan2(im, re) * 180) / Math.PI }; };
  const f = { A: add([400, -30], [2600, -60]), B: add([400, -150], [900, -60]), C: add([400, 90], [900, -60]) };
  const currents = set(times, 'I', 'Line 1', three(400, -30, {
    A: [{ from: 0.1, to: 0.18, ...f.A }], B: [{ from: 0.1, to: 0.18, ...f.B }],
    C: [{ from: 0.1, to: 0.18, ...f.C }] }));
  return { times, currentSets: [currents], voltageSets: [] };
}

function recloseOntoFault() {
  const times = sampleTimes(1.5);
  // A-G 8 kA 0.10-0.18, pole A open to 1.18, reclosed onto the fault (10 kA) until the three-pole
  // trip at 1.26; everything at nothing after.
  const c = three(400, -30, {
    A: [{ from: 0.1, to: 0.18, rms: 8000, deg: -80 }, { to: 1.18, rms: 0 }, { to: 1.26, rms: 10000, deg: -80 },
        { rms: 0 }],
    B: [{ from: 1.26, rms: 0 }], C: [{ from: 1.26, rms: 0 }] });
  return { times, currentSets: [set(times, 'I', 'Line 1', c)], voltageSets: [] };
}

function poleOpen() {
  const times = sampleTimes(0.6);
  // C-G 6 kA 0.10-0.18; pole C open after; A and B then carry 700 A (1.75 × their load).
  const c = three(400, -30, { C: [{ from: 0.1, to: 0.18, rms: 6000, deg: 40 }, { rms: 0 }],
                              A: [{ from: 0.18, rms: 700, deg: -50 }], B: [{ from: 0.18, rms: 700, deg: -170 }] });
  return { times, currentSets: [set(times, 'I', 'Line 1', c)], voltageSets: [] };
}

function voltageOnly() {
  const times = sampleTimes(0.4);
  // UA 60 → 24 kV from 0.10; the trip at 0.18 de-energises the line VT: all three at nothing.
  const v = three(60, 0, { A: [{ from: 0.1, to: 0.18, rms: 24 }, { rms: 0 }], B: [{ from: 0.18, rms: 0 }],
                           C: [{ from: 0.18, rms: 0 }] });
  return { times, currentSets: [], voltageSets: [set(times, 'U', 'Line 1', v)] };
}

function triggerAtStart() {
  const times = sampleTimes(0.4);
  const c = three(400, -30, { A: [{ from: 0.15, to: 0.23, rms: 8000, deg: -80 }] });
  return { times, currentSets: [set(times, 'I', 'Line 1', c)], voltageSets: [], trigger: 0 };
}

// Isolated neutral, 100/√3 V phases: the neutral displaced by d·UA (d 0.05 standing, 0.21 in the
// fault from 0.10 to 0.21): UA' = (1-d)UA, UB' = UB - d·UA, UC' = UC - d·UA; the open delta reads
// 100·d V: 5 V, then 21 V. Line 3's IA carries 6 A more (its capacitive share), the others 2 A less.
function isolatedNeutral(fault = 0.21, standing = 0.05) {
  const times = sampleTimes(0.5);
  const u = 100 / Math.sqrt(3);
  const displaced = (d) => {
    const out = {};
    for (const p of ['A', 'B', 'C']) {
      const z = polar(u, kAngles[p]);
      const re = z.re - d * u, im = z.im;
      out[p] = { rms: Math.hypot(re, im), deg: (Math.atan2(im, re) * 180) / Math.PI };
    }
    return out;
  };
  const [pre, during] = [displaced(standing), displaced(fault)];
  const stages = {};
  for (const p of ['A', 'B', 'C']) stages[p] = [{ to: 0.1, ...pre[p] }, { to: 0.21, ...during[p] }, pre[p]];
  const n = [{ to: 0.1, rms: 100 * standing, deg: 180 }, { to: 0.21, rms: 100 * fault, deg: 180 },
             { rms: 100 * standing, deg: 180 }];
  const voltages = set(times, 'U', 'Bus 1', stages, { n });
  // IA = 400∠-30 + j·extra: 346.41 + j(extra - 200).
  const feeder = (k, extra) => set(times, 'I', `Line ${k}`, three(400, -30, {
    A: [{ from: 0.1, to: 0.21, rms: Math.hypot(346.41, extra - 200),
          deg: (Math.atan2(extra - 200, 346.41) * 180) / Math.PI }] }));
  return { times, currentSets: [feeder(2, -2), feeder(3, 6), feeder(4, -2)], voltageSets: [voltages] };
}

function twoCurrentSets() {
  const times = sampleTimes(0.4);
  // Set 1 steps from 400 to 700 A at 0.10 (a load change); set 2 carries an 8 kA A-G fault
  // 0.15-0.23.
  const step = three(400, -30, { A: [{ from: 0.1, rms: 700 }], B: [{ from: 0.1, rms: 700 }],
                                 C: [{ from: 0.1, rms: 700 }] });
  const fault = three(400, -30, { A: [{ from: 0.15, to: 0.23, rms: 8000, deg: -80 }] });
  return { times, currentSets: [set(times, 'I', 'Line 1', step), set(times, 'I', 'Line 2', fault)], voltageSets: [] };
}

// Line 2 in kA (load 0.4, an 8 kA A-G fault 0.10-0.18 s) beside a transformer's 300 A in A: the
// floor is 5 % of 8000 A, not of 8 "A", and Line 2's 0.4 kA is far from noise beside 300 A.
function kiloamperes() {
  const times = sampleTimes(0.4);
  const line = set(times, 'I', '线路2', three(0.4, -30, { A: [{ from: 0.1, to: 0.18, rms: 8, deg: -80 }] }),
                   { unit: 'KA' });
  const tx = set(times, 'I', 'TX', three(300, -30), { unit: 'Amps' });
  return { times, currentSets: [tx, line], voltageSets: [] };
}

// [recording, verdict, inception s, clearing s (null: none), faulted circuit]
const kCases = [
  ['ten-bay bus recorder', tenBayBus, 'A-G', 0.1, 0.18, 'Line 2'],
  ['remote infeed', remoteInfeed, 'A-G', 0.1, 0.18, 'Line 1'],
  ['reclose onto the fault, three-pole trip', recloseOntoFault, 'A-G', 0.1, 0.18, 'Line 1'],
  ['pole-open healthy-phase current', poleOpen, 'C-G', 0.1, 0.18, 'Line 1'],
  ['voltages only, de-energised by the trip', voltageOnly, 'A-G', 0.1, 0.18, 'Line 1'],
  ['trigger at the first sample', triggerAtStart, 'A-G', 0.15, 0.23, 'Line 1'],
  ['isolated neutral, 3U0 5 → 21 V for 110 ms', isolatedNeutral, 'A-G', 0.1, 0.21, 'Line 3'],
  ['two current sets, a load step beside the fault', twoCurrentSets, 'A-G', 0.15, 0.23, 'Line 2'],
  ['kA beside A', kiloamperes, 'A-G', 0.1, 0.18, '线路2'],
];

test('the table of recordings: verdict, inception, clearing, faulted circuit', () => {
  for (const [what, make, verdict, inception, clearing, circuit] of kCases) {
    const r = make();
    const s = summary(r.times, r.currentSets, r.voltageSets, r.trigger === undefined ? {} : { trigger: r.trigger });
    assert.equal(s.verdict, verdict, `${what}: ${s.notes.join('; ')}`);
    near(s.inception.time, inception, 0.0005, `${what} inception`);
    if (clearing === null) assert.equal(s.clearing, null, what);
    else near(s.clearing.time, clearing, 0.0005, `${what} clearing`);
    assert.equal(s.faultedCircuit, circuit, what);
    assert.equal(s.faults[0].circuit, circuit, what);
  }
});

test('what each recording tells beyond its verdict: noise sets, every fault with its own peaks, the neutral', () => {
  const bus = tenBayBus();
  const s = summary(bus.times, bus.currentSets, bus.voltageSets);
  const status = Object.fromEntries(s.circuits.map((c) => [c.circuit, c.status]));
  assert.equal(status['Spare 1'], 'not judged (noise)');
  assert.equal(status['Spare 2'], 'not judged (noise)');
  assert.equal(status.Coupler, 'healthy');
  assert.equal(status['Line 2'], 'faulted');
  assert.equal(s.circuits.filter((c) => c.status === 'faulted').length, 1);
  assert.ok(s.notes.some((n) => /not judged \(noise\): Spare 1 I, Spare 2 U/.test(n)), s.notes.join('; '));
  // Line 2's I0/I1, not the coupler's: IA 8000∠-80, IB 300∠-150, IC 300∠90 in the cycle of the peak.
  assert.equal(s.judgedSet, 'Line 2 I');
  // Superimposed: 8000∠-80 - 300∠-30 = 7811 A; Line 1: 3000∠100 - 400∠-30 = 3271 A.
  near(s.faults[0].seen.find((x) => x.label === 'Line 2 I').change, 7811, 1, 'Line 2 superimposed');

  const reclose = recloseOntoFault();
  const r = summary(reclose.times, reclose.currentSets, []);
  assert.deepEqual(r.faults.map((f) => [f.kind, +f.inception.time.toFixed(3), +f.clearing.time.toFixed(3)]),
                   [['A-G', 0.1, 0.18], ['A-G', 1.18, 1.26]]);
  // Each fault's largest RMS within its own span: 8000 A, then 10000 A (the old summary took 10 kA for both).
  const ia = (f) => f.phases.find((p) => p.channel === 'Line 1 IA');
  near(ia(r.faults[0]).largest.rms, 8000, 8, 'first fault IA');
  near(ia(r.faults[1]).largest.rms, 10000, 10, 'reclose IA');
  near(Math.abs(ia(r.faults[0]).peak.value), 8000 * Math.SQRT2, 30, 'first fault peak');
  // The steady span: from a cycle after inception (0.12 s) to a cycle before clearing (0.16 s).
  assert.deepEqual(r.faults[0].steady, { first: 0.12 * kRate, last: 0.16 * kRate });
  assert.equal(r.preFault.index, 0.1 * kRate - 1);

  // A-G from 0.10 s joined by B at 0.14 s (IB 7000 A at 160°), both cleared at 0.22 s. Against
  // the pre-fault cycle: ΔA = 8000∠-80 - 400∠-30 = 7749 A, ΔB = 7000∠160 - 400∠-150 = 6750 A,
  // ΔC = 0: loops 12587, 6750, 7749 A (0.54, no single phase), both A and B; IA + IB + IC =
  // 7265 A, I1 = 5087 A: I0/I1 = 0.476, ground.
  const times = sampleTimes(0.4);
  const evolving = set(times, 'I', 'Line 1', three(400, -30, { A: [{ from: 0.1, to: 0.22, rms: 8000, deg: -80 }],
                                                              B: [{ from: 0.14, to: 0.22, rms: 7000, deg: 160 }] }));
  const e = summary(times, [evolving], []);
  assert.deepEqual(e.faults.map((f) => [f.kind, +f.inception.time.toFixed(3), f.clearing && +f.clearing.time.toFixed(3),
                                        f.evolvedAt]), [['A-G', 0.1, null, 0.14 * kRate], ['A-B-G', 0.14, 0.22, null]]);
  near(e.faults[1].groundRatio.ratio, 0.476, 0.002, 'the evolved fault\'s I0/I1');
  assert.ok(e.notes.some((n) => /evolved into fault 2/.test(n)), e.notes.join('; '));

  const open = poleOpen();
  const p = summary(open.times, open.currentSets, []);
  assert.equal(p.faults.length, 1, p.faults.map((f) => f.kind).join(', '));
  assert.deepEqual(p.faulted, ['C']);

  const iso = isolatedNeutral();
  const n = summary(iso.times, iso.currentSets, iso.voltageSets);
  assert.equal(n.faults[0].neutral, 'isolated or compensated');
  assert.equal(n.faults[0].judgedBy, 'residual');
  // 110 ms: 0.10 to 0.21.
  near(n.duration, 0.11, 0.0005, 'isolated-neutral fault duration');
});

test('the rules text is written from the one table of thresholds', () => {
  const text = ruleTexts().join(' ');
  for (const [name, value] of [['currentRise', '1.5 ×'], ['voltageDip', '80 %'], ['noiseShare', '2 %'],
                               ['singlePhaseLoop', '25 %'], ['residualRise', '2 ×'], ['groundRatio', '0.1']]) {
    assert.ok(text.includes(value), `${name} ${value} in the rules`);
  }
  const changed = ruleTexts({ ...kThresholds, voltageDip: 0.7 }).join(' ');
  assert.ok(changed.includes('below 70 % of its'), 'the text follows the table');
});

// Line 1's currents: load 400 A, phase A's stages from 0.10 s; other sets beside it.
function lineWithA(stagesA, others = [], seconds = 0.5) {
  const times = sampleTimes(seconds);
  const main = set(times, 'I', 'Line 1', three(400, -30, { A: stagesA }));
  return { times, currentSets: [main, ...others.map((make) => make(times))] };
}

function voltagesWith(changes) {
  const times = sampleTimes(0.5);
  return { times, voltageSets: [set(times, 'U', 'Line 1', three(60, 0, changes))] };
}

// The sum of two phasors [rms, deg] as a stage {rms, deg}.
function sum(a, b) {
  const z = [polar(...a), polar(...b)];
  const re = z[0].re + z[1].re, im = z[0].im + z[1].im;
  return { rms: Math.hypot(re, im), deg: (Math.atan2(im, re) * 180) / Math.PI };
}

function balancedWithZero(r) {
  const times = sampleTimes(0.4);
  const stages = {};
  for (const p of ['A', 'B', 'C']) {
    const fault = sum([4000, -30 + kAngles[p]], [r * 4000, -30]);
    stages[p] = [{ from: 0.1, to: 0.18, ...fault }];
  }
  return { times, currentSets: [set(times, 'I', 'Line 1', three(400, -30, stages))] };
}

test('every threshold with a case just inside and just outside it', () => {
  const t = kThresholds;
  const run = (r) => summary(r.times, r.currentSets ?? [], r.voltageSets ?? []);
  const faultAt = (s, time) => s.faults.some((f) => Math.abs(f.inception.time - time) < 0.001);
  // [threshold, what, recording, check(summary) true inside]
  const spare = (level) => (times) => set(times, 'I', 'Spare', three(level, -30));
  const dipA = (rms) => [{ from: 0.1, to: 0.18, rms }];
  const cases = [
    // The spare's largest RMS against 2 % of 400 A = 8 A.
    ['noiseShare', 7.9, 8.1, (v) => lineWithA([{ from: 0.1, to: 0.18, rms: 8000, deg: -80 }], [spare(v)]),
     (s) => s.circuits.find((c) => c.circuit === 'Spare').status === 'not judged (noise)'],
    // 1.5 × 400 = 600 A (the floor 400 + 5 % of about 600 is lower).
    ['currentRise', 610, 590, (v) => lineWithA([{ from: 0.1, to: 0.18, rms: v }]), (s) => faultAt(s, 0.1)],
    // With 20 kA on Line 2 at 0.3 s: 400 + 5 % of 20000 = 1400 A.
    ['currentFloor', 1410, 1390, (v) => lineWithA([{ from: 0.1, to: 0.18, rms: v }],
      [(times) => set(times, 'I', 'Line 2', three(400, -30, { A: [{ from: 0.3, to: 0.38, rms: 20000 }] }))]),
     (s) => faultAt(s, 0.1)],
    // After 8 kA, phase A at 1.25 × 400 = 500 A or less is back.
    ['currentBackToLoad', 490, 510, (v) => lineWithA([{ from: 0.1, to: 0.18, rms: 8000, deg: -80 }, { rms: v }]),
     (s) => s.clearing !== null],
    // An unloaded line: back at 5 % of the 8000 A fault level, 400 A.
    ['currentBackToZero', 390, 410, (v) => {
      const times = sampleTimes(0.5);
      return { times, currentSets: [set(times, 'I', 'Line 1', three(0, -30, {
        A: [{ from: 0.1, to: 0.18, rms: 8000, deg: -80 }, { rms: v, deg: -80 }] }))] };
    }, (s) => s.clearing !== null],
    // 80 % of 60 kV = 48 kV.
    ['voltageDip', 47.9, 48.1, (v) => voltagesWith({ A: dipA(v) }), (s) => faultAt(s, 0.1)],
    // Back above 90 % of 60 kV = 54 kV.
    ['voltageBack', 54.3, 53.7, (v) => voltagesWith({ A: [{ from: 0.1, to: 0.18, rms: 24 }, { rms: v }] }),
     (s) => s.clearing !== null],
    // All three below 10 % of 60 kV = 6 kV after the dip: de-energised, so cleared.
    ['voltageDead', 5.9, 6.1, (v) => voltagesWith({ A: [{ from: 0.1, to: 0.18, rms: 24 }, { rms: v }],
                                                    B: [{ from: 0.18, rms: v }], C: [{ from: 0.18, rms: v }] }),
     (s) => s.clearing !== null],
    // I0/I1 = r exactly: 0.1.
    ['groundRatio', 0.11, 0.09, (v) => balancedWithZero(v), (s) => s.verdict === 'A-B-C-G'],
    // 3U0 standing 5 V: the onset is 2 × 5 = 10 V (above 10 % of the phases, 5.78 V).
    ['residualRise', 0.101, 0.099, (v) => isolatedNeutral(v, 0.05), (s) => faultAt(s, 0.1)],
    // 3U0 standing 1 V: the onset is 10 % of the phases' mean level before, 5.774 V (above 2 V).
    ['residualShare', 0.0587, 0.0567, (v) => isolatedNeutral(v, 0.01), (s) => faultAt(s, 0.1)],
  ];
  for (const [name, inside, outside, make, check] of cases) {
    assert.ok(name in t, name);
    assert.equal(check(run(make(inside))), true, `${name}: ${inside} is inside`);
    assert.equal(check(run(make(outside))), false, `${name}: ${outside} is outside`);
  }
  // Phase selection on superimposed changes (real numbers as phasors at 0°).
  const signed = (v) => polar(Math.abs(v), v < 0 ? 180 : 0);
  const real = (a, b, c) => ({ A: signed(a), B: signed(b), C: signed(c) });
  // ΔA 1, ΔB x, ΔC -x: loops 1 - x, 2x, 1 + x; 2x/(1 + x) = 0.25 at x = 1/7.
  assert.equal(selectPhases(real(1, 0.1364, -0.1364)).single, 'A', 'singlePhaseLoop inside (0.24)');
  assert.equal(selectPhases(real(1, 0.1494, -0.1494)).single, '', 'singlePhaseLoop outside (0.26)');
  // ΔA 0, ΔB 1, ΔC -y: loop ratio y/(1 + y) > 0.25; C faulted from y = 0.5 of B's change.
  assert.deepEqual(selectPhases(real(0, 1, -0.51)).phases, ['B', 'C'], 'phaseShare inside');
  assert.deepEqual(selectPhases(real(0, 1, -0.49)).phases, ['B'], 'phaseShare outside');
  // U0 = 1, U1 = p: the neutral's change while p < 0.25.
  const zeroPlus = (p) => ({ A: { re: 1 + p, im: 0 }, B: { re: 1 + polar(p, -120).re, im: polar(p, -120).im },
                             C: { re: 1 + polar(p, 120).re, im: polar(p, 120).im } });
  assert.equal(residualOnly(zeroPlus(0.24)), true, 'residualOnly inside');
  assert.equal(residualOnly(zeroPlus(0.26)), false, 'residualOnly outside');
});

test('the recognised spellings: units, name patterns, digital kinds, each with its row', () => {
  for (const [quantity, spellings] of Object.entries(kUnitSpellings)) {
    for (const unit of spellings) assert.equal(quantityOfUnit(unit.toUpperCase()), quantity, unit);
  }
  assert.deepEqual(['Amps', 'ampere', 'KA', 'volt', 'p.u.', '%', ''].map(quantityOfUnit),
                   ['current', 'current', 'current', 'voltage', '', '', '']);
  // [name, quantity, phase, circuit]
  const rows = [['FDR2 SUM IL1', 'current', 'A', 'FDR2 SUM'], ['TX IR', 'current', 'A', 'TX'],
    ['TX IS', 'current', 'B', 'TX'],
    ['TX IT', 'current', 'C', 'TX'], ['I_Q7_B', 'current', 'B', 'Q7'], ['IFDRB2', 'current', 'B', 'FDR2'],
    ['B相电流', 'current', 'B', ''], ['母线C相电压', 'voltage', 'C', '母线'],
    ['Line 2 phase B current', 'current', 'B', 'Line 2'],
    ['3I0', 'current', 'N', ''], ['U2', 'voltage', 'B', ''], ['Ua_2', 'voltage', 'A', '2']];
  for (const [name, quantity, phase, circuit] of rows) {
    const parts = nameParts(name);
    assert.deepEqual([parts?.quantity, parts?.phase, parts?.circuit], [quantity, phase, circuit], name);
  }
  for (const entry of kNamePatterns) assert.equal(nameParts(entry.example)?.pattern, entry.what, entry.example);
  for (const name of ['IBus', 'VAB', 'Trip', 'AUX7']) assert.equal(nameParts(name), null, name);
  for (const k of kDigitalKinds) for (const name of k.examples) assert.equal(digitalKind(name), k.kind, name);
  assert.deepEqual(['重合闸', '跳闸位置', '保护动作', 'CBR', 'Spare 7'].map(digitalKind), ['reclose', 'breaker', 'trip', '', '']);
});

test('sets from real recorders\' names; sets labelled alike are told apart; the operator says current', () => {
  const ch = (name, unit = '', phase = '', circuit = '') => ({ name, unit, phase, circuit });
  const channels = [ch('TX IR', 'Amps'), ch('TX IS', 'Amps'), ch('TX IT', 'Amps'),
                    ch('A相电流', 'KA'), ch('B相电流', 'KA'), ch('C相电流', 'KA'),
                    ch('母线A相电压', 'volt'), ch('母线B相电压', 'volt'), ch('母线C相电压', 'volt'),
                    ch('I_Q7_A', 'p.u.'), ch('I_Q7_B', 'p.u.'), ch('I_Q7_C', 'p.u.'),
                    ch('IFDRA2'), ch('IFDRB2'), ch('IFDRC2'),
                    ch('X1', 'A', 'R', 'Bay'), ch('X2', 'A', 'S', 'Bay'), ch('X3', 'A', 'T', 'Bay'),
                    ch('Y1', 'kA', 'A', 'Bay'), ch('Y2', 'kA', 'B', 'Bay'), ch('Y3', 'kA', 'C', 'Bay')];
  const sets = findPhaseSets(channels).map((s) => [s.label, s.quantity, s.a]);
  assert.deepEqual(sets, [['Bay I (X1/X2/X3)', 'current', 'X1'], ['Bay I (Y1/Y2/Y3)', 'current', 'Y1'],
                          ['TX I', 'current', 'TX IR'], ['A相电流/B相电流/C相电流', 'current', 'A相电流'],
                          ['母线 U', 'voltage', '母线A相电压'], ['Q7 I', 'current', 'I_Q7_A'],
                          ['FDR2 I', 'current', 'IFDRA2']]);
  const plain = [ch('P1'), ch('P2'), ch('P3')];
  assert.equal(checkSet(plain, ['P1', 'P2', 'P3'], 'current').set.quantity, 'current');
  assert.match(checkSet(plain, ['P1', 'P2', 'P3']).reason, /currents or of voltages/);
});
