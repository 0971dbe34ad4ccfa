// Fault location without a browser: faults on a line between two sources, solved by sequence
// networks in the test (line_network.mjs), sampled at both ends; every expected distance comes
// from the network: the true one, and each reactance-type method's known error Im(Vf ref*)/Im(ZL I ref*).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { kMethods, locateFault } from '../../../viewer/web/analysis/fault_location.js';
import { loopsOfKind } from '../../../viewer/web/analysis/loop_impedance.js';
import { faultsForLocation, primaryFactor, remoteCandidate, sameFault, writtenTimeMs } from
  '../../../viewer/web/analysis/location_input.js';
import { complexOps, loopNegative, loopOf, reactanceFraction, sampleEnd, solveLine } from './line_network.mjs';

const { add, sub, div } = complexOps;
const kRate = 4000, kFault = 0.1, kClearing = 0.2;
const kLine = { length_km: 100, r1: 0.03, x1: 0.3, r0: 0.1, x0: 1.0 };

// A line of 100 km between a strong source at S and a weaker one at R, not homogeneous.
function lineCase(kind, m, rf, loadDegrees) {
  return { length: 100, z1: [0.03, 0.3], z0: [0.1, 1.0], zs1: [1, 10], zs0: [2, 20], zr1: [2, 15], zr0: [3, 30],
    volts: 132e3 / Math.sqrt(3), loadDegrees, m, rf, kind };
}

// The summary's fault for these samples: inception at kFault, steady from a cycle after it to a
// cycle before clearing, the pre-fault cycle ending just before inception.
function endInput(end, kind, clearing = kClearing) {
  const sampled = sampleEnd(end, { rate: kRate, seconds: 0.3, fault: kFault, clearing });
  const at = (t) => Math.round(t * kRate);
  const fault = { n: 1, kind, inception: { index: at(kFault), time: kFault },
    clearing: { index: at(clearing), time: clearing },
    steady: { first: at(kFault + 0.02), last: at(clearing - 0.02) } };
  return { ...sampled, frequency: 50, fault, preFault: { index: at(kFault) - 1 } };
}

function locate(p, { remote = true, line = kLine, clearing } = {}) {
  const network = solveLine(p);
  const input = { ...endInput(network.S, p.kind, clearing), line };
  if (remote) input.remote = endInput(network.R, p.kind, clearing);
  return { network, result: locateFault(input) };
}

function method(result, name) {
  const found = result.methods.find((x) => x.name === name);
  assert.ok(found, `${name} gave no distance: ${result.refusals.join('; ')}`);
  return found;
}

function within(actual, expected, relative, what) {
  assert.ok(Math.abs(actual - expected) <= Math.abs(expected) * relative,
    `${what}: ${actual} km, expected ${expected} km`);
}

// The methods each kind gives a value by, beside the two-ended one.
const kExpectedMethods = {
  'A-G': kMethods,
  'B-C': kMethods.filter((n) => n !== 'modified Takagi'),
  'B-C-G': kMethods,
  'A-B-C': kMethods.filter((n) => n !== 'modified Takagi' && n !== 'negative-sequence Takagi'),
  'A-B-C-G': kMethods.filter((n) => n !== 'modified Takagi' && n !== 'negative-sequence Takagi'),
};

test('without fault resistance or load every method gives the true distance within 0.1 %', () => {
  for (const kind of Object.keys(kExpectedMethods)) {
    for (const m of [0.25, 0.8]) {
      for (const remote of [true, false]) {
        const { result } = locate(lineCase(kind, m, 0, 0), { remote });
        const names = kExpectedMethods[kind].filter((n) => remote || n !== 'two-ended negative-sequence');
        assert.deepEqual(result.methods.map((x) => x.name), names, `${kind} at ${m}`);
        for (const name of names) {
          const found = method(result, name);
          within(found.km, m * 100, 0.001, `${kind} at ${m * 100} km, ${name}`);
          within(found.spread.min, m * 100, 0.001, `${kind} ${name} spread`);
          within(found.spread.max, m * 100, 0.001, `${kind} ${name} spread`);
        }
        assert.equal(result.loop, loopsOfKind(kind)[0]);
      }
    }
  }
});

test('with 10 ohms and load: the reactance methods show their known errors, the two-ended stays true', () => {
  for (const kind of Object.keys(kExpectedMethods)) {
    const p = lineCase(kind, 0.4, 10, 15);
    const { network, result } = locate(p);
    const S = network.S.fault, pre = network.S.pre;
    const loop = result.loop;
    const at = loopOf(loop, S, network);
    const expected = {
      'simple reactance': reactanceFraction(0.4, at, network.lineZ1, at.i),
      'Takagi': reactanceFraction(0.4, at, network.lineZ1, sub(at.plain, loopOf(loop, pre, network).plain)),
      'modified Takagi': reactanceFraction(0.4, at, network.lineZ1, add(S.I.A, S.I.B, S.I.C)),
      'negative-sequence Takagi': reactanceFraction(0.4, at, network.lineZ1, loopNegative(loop, S.I)),
      'Eriksson': 0.4,  // the remote source from the other end's recording: exact
      'two-ended negative-sequence': 0.4,
    };
    for (const name of kExpectedMethods[kind]) {
      within(method(result, name).km, expected[name] * 100, 0.001, `${kind} through 10 ohms, ${name}`);
    }
    // The error of the simple reactance method is real where the loop sees the resistance.
    if (kind !== 'B-C-G') {
      const error = Math.abs(expected['simple reactance'] - 0.4) / 0.4;
      assert.ok(error > 0.01, `${kind}: the simple reactance error is ${error}`);
    }
    assert.equal(result.quoted.name, 'two-ended negative-sequence', kind);
  }
});

test('the quoted method follows the stated rule', () => {
  const quoted = (kind, remote) => locate(lineCase(kind, 0.5, 5, 10), { remote }).result.quoted;
  assert.equal(quoted('A-G', true).name, 'two-ended negative-sequence');
  assert.equal(quoted('A-G', false).name, 'negative-sequence Takagi');
  assert.equal(quoted('B-C', false).name, 'negative-sequence Takagi');
  assert.equal(quoted('A-B-C', false).name, 'Takagi');
  assert.match(quoted('A-G', false).rule, /two-ended .* negative-sequence Takagi .* Takagi for a three-phase/);
});

test('per cycle across the fault: a value every quarter cycle from a cycle after inception to clearing', () => {
  const { result } = locate(lineCase('A-G', 0.6, 0, 0));
  for (const found of result.methods) {
    const times = found.perCycle.map((x) => x.time);
    assert.ok(times.length >= 13 && times.length <= 17, `${found.name}: ${times.length} values`);
    assert.ok(Math.abs(times[0] - (kFault + 0.02)) < 0.5 / kRate, `${found.name} starts at ${times[0]}`);
    assert.ok(times[times.length - 1] <= kClearing + 1e-9);
    for (const { km } of found.perCycle) within(km, 60, 0.001, `${found.name} per cycle`);
  }
});

test('without line data: the apparent impedance of every loop, no distance', () => {
  const p = lineCase('A-G', 0.3, 0, 10);
  const { network, result } = locate(p, { line: null, remote: false });
  assert.deepEqual(result.methods, []);
  assert.ok(result.refusals.some((r) => /no line data/.test(r)), result.refusals.join('; '));
  // Uncompensated, the A-G loop reads VA/IA of the network.
  const z = div(network.S.fault.V.A, network.S.fault.I.A);
  const steady = result.apparent.filter((x) => x.time > kFault + 0.02 && x.time < kClearing);
  assert.ok(steady.length > 8);
  for (const x of steady) {
    within(x.r, z.re, 1e-6, 'R of the A-G loop');
    within(x.x, z.im, 1e-6, 'X of the A-G loop');
  }
  assert.deepEqual(Object.keys(result.apparentLoops), ['A-G', 'B-G', 'C-G', 'A-B', 'B-C', 'C-A']);
  // The trajectory starts a cycle before inception, at the load's impedance.
  assert.ok(result.apparent[0].time < kFault);
});

test('refusals name their reasons', () => {
  const p = lineCase('A-G', 0.6, 0, 0);
  const network = solveLine(p);
  const base = { ...endInput(network.S, 'A-G'), line: kLine };
  const reasons = (input) => locateFault(input).refusals.join('; ');
  assert.match(reasons({ ...base, voltages: null }), /^no voltages/);
  assert.match(reasons({ ...base, currents: { A: base.currents.A } }), /^no current set/);
  assert.match(reasons({ ...base, loop: 'A-B' }), /the loop A-B is not one the fault kind A-G names \(A-G\)/);
  assert.match(reasons({ ...base, fault: { ...base.fault, kind: 'G' } }), /the fault kind G names no loop/);
  // 60 km on a line said to be 30 km long: 200 %, outside the line for every method.
  const short = locateFault({ ...base, line: { ...kLine, length_km: 30 } });
  assert.equal(short.quoted, null);
  const outside = /^simple reactance: 60\.00 km is outside the line \(0\.\.150 % of 30 km\)/;
  assert.ok(short.refusals.some((r) => outside.test(r)),
    short.refusals.join('; '));
  // Cleared after 2.5 cycles: half a cycle steady.
  const brief = locate(p, { clearing: kFault + 0.05 }).result;
  assert.equal(brief.quoted, null);
  assert.ok(brief.refusals.some((r) => /^fewer than two steady cycles \(0\.50/.test(r)), brief.refusals.join('; '));
  // Exactly two steady cycles are enough.
  assert.ok(locate(p, { clearing: kFault + 0.08 }).result.quoted);
  // No ground: the modified Takagi method says why.
  const bc = locate(lineCase('B-C', 0.6, 0, 0), { remote: false }).result;
  assert.ok(bc.refusals.includes('modified Takagi: no zero-sequence current: the fault has no ground'),
    bc.refusals.join('; '));
});

test('the other end\'s recording from its file list: the time in its name, else the same name', () => {
  const trigger = writtenTimeMs('2026-04-02 10:01:00.100000');
  const files = ['FR02_20260402_095959_AG.cfg', 'FR02_20260402_100100_AG.cfg', 'FR02_20260402_100200_AG.cfg'];
  const cases = [
    { files, own: 'X.cfg', file: 'FR02_20260402_100100_AG.cfg' },
    // Six seconds by the names (whole seconds) is still the fault; seven is not.
    { files: ['R_20260402_100106_AG.cfg'], own: 'X.cfg', file: 'R_20260402_100106_AG.cfg' },
    { files: ['R_20260402_100107_AG.cfg'], own: 'X.cfg', file: null },
    { files: ['A.cfg', 'LINE_AG.cfg'], own: 'LINE_AG.cfg', file: 'LINE_AG.cfg' },
    { files: ['A.cfg'], own: 'LINE_AG.cfg', file: null },
    { files: [], own: 'LINE_AG.cfg', file: null },
  ];
  for (const c of cases) assert.equal(remoteCandidate(c.files, c.own, trigger).file, c.file, c.files.join(' '));
  assert.ok(sameFault('2026-04-02 10:01:00.100000', '2026-04-02 10:01:04.900'));
  assert.ok(!sameFault('2026-04-02 10:01:00.100000', '2026-04-02 10:01:05.200'));
  assert.ok(!sameFault('2026-04-02 10:01:00.1', null));
});

test('primary units from the channel\'s unit and its P/S ratios', () => {
  const cases = [
    ['V', { ps: 'P' }, 1], ['kV', { ps: 'P' }, 1000], ['kA', null, null], ['mA', { ps: 'P' }, 0.001],
    ['V', { ps: 'S', primary: 132000, secondary: 110 }, 1200], ['A', { ps: 'S', primary: 1200, secondary: 1 }, 1200],
    ['A', { ps: 'S', primary: 0, secondary: 1 }, null], ['Hz', { ps: 'P' }, null], ['', null, null],
  ];
  for (const [unit, detail, factor] of cases) {
    assert.equal(primaryFactor(unit, detail), factor, `${unit} ${JSON.stringify(detail)}`);
  }
});

test('a summary of one fault gives that fault, steady a cycle inside its inception and clearing', () => {
  const times = Float64Array.from({ length: 1200 }, (_, k) => k / 4000);
  const summary = { verdict: 'A-G', faulted: ['A'], ground: { involved: true }, inception: { index: 400, time: 0.1 },
                    clearing: { index: 800, time: 0.2 }, judgedSet: 'Line 1 I' };
  const [fault] = faultsForLocation(summary, times, 50);
  assert.equal(fault.kind, 'A-G');
  assert.equal(fault.currentSet, 'Line 1 I');
  assert.deepEqual(fault.steady, { first: 480, last: 720 });
  assert.deepEqual(faultsForLocation({ faults: [{ n: 7 }] }, times, 50), [{ n: 7 }]);
  assert.deepEqual(faultsForLocation({ verdict: null }, times, 50), []);
});
