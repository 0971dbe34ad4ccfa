// The page's computations without a browser: the reply's binary form, the samples' times, the
// per-pixel reduction, the cursor values, times of day, the channels' units and phases, the CSV
// export, the cursors, stale answers, the colours and the units.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { decodeWaveform, FormatError } from '../../../viewer/web/analysis/waveform_format.js';
import { planColumns, reduceSeries, visibleSpan } from '../../../viewer/web/analysis/reduce.js';
import { cycleWindow, foldAngle, kMinSamplesPerCycle, nextChange, phasorOver, rmsOver }
  from '../../../viewer/web/analysis/signal.js';
import { chartColour, parseRgb } from '../../../viewer/web/ui/colours.js';
import { channelLabel, channelUnit } from '../../../viewer/web/analysis/units.js';
import { nearestIndex, sampleTimes } from '../../../viewer/web/analysis/timebase.js';
import { axisUnit, defaultZero, makeTimeline, setZero, timestampAt, triggerOnAxis }
  from '../../../viewer/web/analysis/timeline.js';
import { formatTimestamp, parseTimestamp, timestampAfter } from '../../../viewer/web/analysis/time_of_day.js';
import { channelsOf, phaseText, powerFrequencyOf } from '../../../viewer/web/analysis/channel_meta.js';
import { csvText, samplesCsv } from '../../../viewer/web/ui/export.js';
import { CursorState } from '../../../viewer/web/analysis/cursor_state.js';
import { PickSequence } from '../../../viewer/web/analysis/pick_sequence.js';
import { visibleText, xmlText } from '../../../viewer/web/analysis/shown_text.js';

// "FRW1", interval, rows, 0, the counts, padding to 8, then the values.
function frw1(interval, rows) {
  const head = 16 + 4 * rows.length;
  const start = Math.ceil(head / 8) * 8;
  const buffer = new ArrayBuffer(start + 8 * rows.reduce((n, r) => n + r.length, 0));
  const view = new DataView(buffer);
  [...'FRW1'].forEach((ch, i) => view.setUint8(i, ch.charCodeAt(0)));
  view.setInt32(4, interval, true);
  view.setUint32(8, rows.length, true);
  rows.forEach((r, i) => view.setUint32(16 + 4 * i, r.length, true));
  let offset = start;
  for (const r of rows) for (const v of r) { view.setFloat64(offset, v, true); offset += 8; }
  return buffer;
}

test('the waveform reply is read row by row; a cut or foreign reply is refused', () => {
  const reply = decodeWaveform(frw1(250, [[1.5, NaN, -2], [], [7]]));
  assert.equal(reply.interval, 250);
  assert.deepEqual(reply.rows.map((r) => [...r]), [[1.5, NaN, -2], [], [7]]);
  const whole = frw1(250, [[1, 2, 3]]);
  const foreign = new TextEncoder().encode('{"delivered":false}').buffer;
  for (const bad of [whole.slice(0, whole.byteLength - 8), whole.slice(0, 12), foreign]) {
    assert.throws(() => decodeWaveform(bad), FormatError);
  }
});

const uniform = (n, stepMs) => Float64Array.from({ length: n }, (_, i) => i * stepMs);

test('a long span is drawn from each pixel column\'s lowest and highest value, a short one whole', () => {
  const values = Float64Array.from({ length: 1000 }, (_, i) => (i === 500 ? 99 : i % 2));
  const times = uniform(1000, 1);
  const wide = planColumns(visibleSpan(0, 999, times), times, 100);
  assert.equal(wide.full, false);
  const y = reduceSeries(values, wide);
  assert.equal(y.length, 200);
  assert.equal(y.length, wide.x.length);
  assert.equal(Math.max(...y), 99);
  assert.equal(Math.min(...y), 0);
  const narrow = planColumns(visibleSpan(10, 20, times), times, 100);
  assert.equal(narrow.full, true);
  assert.deepEqual(narrow.x, [9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21]);
  assert.deepEqual(reduceSeries(values, narrow).slice(0, 3), [1, 0, 1]);
  const whole3 = planColumns({ first: 0, last: 2 }, uniform(3, 1), 100);
  assert.deepEqual(reduceSeries(Float64Array.of(1, NaN, 3), whole3), [1, null, 3]);
});

test('pixel columns follow the samples\' times: a slow stretch keeps each of its samples at its time', () => {
  // 0.2 ms steps up to 300 ms, then 1 ms steps to about 1000 ms: at 1 ms a column the slow
  // stretch holds a sample or two a column, each drawn at its own time.
  const rates = [{ rate: 5000, lastSample: 1500 }, { rate: 1000, lastSample: 2200 }];
  const times = sampleTimes({ rates }, 2200, 200).times;
  const values = Float64Array.from(times, (t) => Math.sin(t));
  const plan = planColumns(visibleSpan(times[0], times[2199], times), times, 1000);
  assert.equal(plan.full, false);
  const y = reduceSeries(values, plan);
  assert.equal(y.length, plan.x.length);
  for (let i = 1; i < plan.x.length; i++) assert.ok(plan.x[i] >= plan.x[i - 1], `x ascends at ${i}`);
  // Every x value is a sample's own time, and a slow sample's value stands at it.
  for (const [k, x] of plan.x.entries()) {
    const i = nearestIndex(times, x);
    assert.equal(times[i], x);
    if (x > 400) assert.equal(y[k], values[i]);
  }
  assert.equal(plan.x[plan.x.length - 1], times[2199]);
});

test('each sample at its true time: rate segments, stamps, and the reply\'s interval as the fallback', () => {
  const twoRates = { rates: [{ rate: 5000, lastSample: 1500 }, { rate: 1000, lastSample: 2200 }] };
  const threeRates = {
    rates: [{ rate: 4000, lastSample: 400 }, { rate: 12000, lastSample: 1600 }, { rate: 1200, lastSample: 1840 }] };
  const stamps = { rates: [{ rate: 0, lastSample: 5 }],
                   stamps: { unit: 1e-6, first: 1000, runs: [[250, 2], [500, 2]] } };
  // [what, details, samples, interval (µs), {index: ms}, source]
  const cases = [
    ['two rates', twoRates, 2200, 200, { 0: 0, 1: 0.2, 1499: 299.8, 1500: 300.8, 1999: 799.8, 2199: 999.8 }, 'rates'],
    ['three rates', threeRates, 1840, 250,
     { 399: 99.75, 400: 99.75 + 1 / 12, 1599: 199.75, 1600: 199.75 + 1000 / 1200, 1839: 399.75 }, 'rates'],
    ['past the last segment', { rates: [{ rate: 1000, lastSample: 3 }] }, 5, 1000, { 4: 4 }, 'rates'],
    ['stamps', stamps, 5, 250, { 0: 0, 1: 0.25, 2: 0.5, 3: 1, 4: 1.5 }, 'stamps'],
    ['stamps that stop short', { rates: [], stamps: { unit: 1e-3, first: 0, runs: [[2, 2]] } }, 5, 0, { 2: 4, 4: 8 },
     'stamps'],
    ['no details', null, 4, 250, { 3: 0.75 }, 'interval'],
    ['no usable rate nor stamps', { rates: [{ rate: 0, lastSample: 4 }], stamps: null }, 4, 500, { 3: 1.5 },
     'interval'],
    ['stamps with unreadable ones',
     { rates: [{ rate: 0, lastSample: 6 }], stamps: { unit: 1e-3, first: 0, runs: [[1, 1], [null, 2], [4, 2]] } },
      6, 1000, { 1: 1, 2: 1, 3: 1, 4: 5, 5: 9 }, 'stamps'],
    ['stamps running backwards', { rates: [], stamps: { unit: 1e-6, first: 0, runs: [[10, 1], [-20, 1]] } }, 3, 100,
     { 2: 0.2 }, 'interval'],
    // Every stamp the same (a recorder that writes 0 in the stamp column): no span to draw on.
    ['stamps that never advance',
     { rates: [{ rate: 0, lastSample: 6 }], stamps: { unit: 1e-6, first: 0, runs: [[0, 5]] } },
      6, 0, { 1: 1, 5: 5 }, 'interval'],
    ['nothing at all', null, 3, 0, { 2: 2 }, 'interval'],
  ];
  for (const [what, details, n, interval, expected, source] of cases) {
    const base = sampleTimes(details, n, interval, 'fallback');
    assert.equal(base.source, source, what);
    assert.equal(base.times.length, n, what);
    for (const [i, ms] of Object.entries(expected)) {
      assert.ok(Math.abs(base.times[i] - ms) < 1e-9, `${what}: sample ${i} at ${base.times[i]}, expected ${ms}`);
    }
    const noted = source === 'interval' || /stop short|unreadable/.test(what);
    assert.equal(base.note !== '', noted, `${what}: ${base.note}`);
  }
  assert.deepEqual(sampleTimes(cases.find((c) => /unreadable/.test(c[0]))[1], 6, 1000).unstamped, [2, 3]);
  assert.equal(sampleTimes(null, 2, 100, 'the reason').note, 'the reason');
  assert.equal(sampleTimes(cases.find((c) => /never advance/.test(c[0]))[1], 6, 0).note,
    'the recording\'s time stamps do not advance; the reply gives no sampling interval either: ' +
    'the axis counts samples as milliseconds');
  // Counted samples are no times of day: none is made up from the start.
  const flat = { ...cases.find((c) => /never advance/.test(c[0]))[1], start: '2026-02-01 03:04:05.000000' };
  assert.deepEqual([0, 3].map((i) => timestampAt(makeTimeline(flat, 6, 0, '', 'first'), i)), ['', '']);
  assert.equal(timestampAt(makeTimeline(flat, 6, 250, '', 'first'), 3), '2026-02-01 03:04:05.000750');
});

test('the time zero is the trigger where the recording gives one; time of day at full precision', () => {
  const details = { rates: [{ rate: 5000, lastSample: 1500 }, { rate: 1000, lastSample: 2200 }],
                    start: '2026-03-10 14:12:30.250000', trigger: '2026-03-10 14:12:30.350000', triggerOffset: 0.1 };
  assert.equal(defaultZero(details), 'trigger');
  assert.equal(defaultZero({ ...details, triggerOffset: null }), 'first');
  assert.equal(defaultZero(null), 'first');
  const timeline = makeTimeline(details, 2200, 200, '', defaultZero(details));
  assert.equal(triggerOnAxis(timeline), 0);
  assert.ok(Math.abs(timeline.axis[0] + 100) < 1e-9);
  assert.ok(Math.abs(timeline.axis[1999] - 699.8) < 1e-9);
  assert.equal(timestampAt(timeline, 1999), '2026-03-10 14:12:31.049800');
  setZero(timeline, 'first');
  assert.ok(Math.abs(timeline.axis[1999] - 799.8) < 1e-9);
  assert.equal(triggerOnAxis(timeline), 100);
  assert.equal(setZero(makeTimeline(null, 3, 100, '', 'trigger'), 'trigger').zero, 'first');
  // Without the operator's choice, a trigger further from the recording than its length (an
  // unset trigger clock: 1970) is no zero to read the recording by; chosen, it still is one.
  // [trigger offset (s), default zero]; the recording runs from 0 to 0.9998 s.
  for (const [offset, zero] of [[0.1, 'trigger'], [0.9998, 'trigger'], [-0.9, 'trigger'], [1.9, 'trigger'],
                                [-1.1, 'first'], [2.1, 'first'], [-1773151950.25, 'first']]) {
    assert.equal(makeTimeline({ ...details, triggerOffset: offset }, 2200, 200, '', null).zero, zero, String(offset));
  }
  assert.equal(makeTimeline({ ...details, triggerOffset: -1773151950.25 }, 2200, 200, '', 'trigger').zero, 'trigger');
  // 1e308 s is a number, yet no time in ms: no trigger, not an axis at minus infinity.
  for (const offset of [1e308, -1e308, null]) {
    const beyond = makeTimeline({ ...details, triggerOffset: offset }, 2200, 200, '', 'trigger');
    assert.deepEqual([beyond.zero, triggerOnAxis(beyond), beyond.axis[1999]], ['first', null, beyond.times[1999]]);
  }
  assert.deepEqual([axisUnit(2500).unit, axisUnit(18000).unit, axisUnit(18000).scale], ['ms', 's', 1000]);
});

test('dates and times of day keep every digit the file gives and cross midnight and years', () => {
  // [start, offset ms, expected]
  const cases = [
    ['2026-03-12 06:30:15.123456789', 0.000001, '2026-03-12 06:30:15.123456790'],
    ['2026-03-12 06:30:15.123456789', 1000.5, '2026-03-12 06:30:16.123956789'],
    ['2026-12-31 23:59:59.999000', 2, '2027-01-01 00:00:00.001000'],
    ['2026-03-10 14:12:30.25', -300, '2026-03-10 14:12:29.950000'],
    ['1998-06-07 08:15:00', 0.25, '1998-06-07 08:15:00.000250'],
    ['1969-12-31 23:59:59.5', 1000, '1970-01-01 00:00:00.500000'],
  ];
  for (const [start, ms, expected] of cases) assert.equal(timestampAfter(parseTimestamp(start), ms), expected, start);
  for (const bad of ['', '2026-13-01 00:00:00', '10/03/2026,14:12:30.25', '2026-03-10 14:12:30.1234567890', null]) {
    assert.equal(parseTimestamp(bad), null, String(bad));
  }
  assert.equal(formatTimestamp(parseTimestamp('2026-03-10 14:12:30.999999999').ns, 6), '2026-03-10 14:12:31.000000');
});

test('a sample time beyond the calendar has no time of day, and the readout and CSV still have it', () => {
  // A rate of 1e-300 Hz puts the next sample 1e303 ms on: finite, yet no date.
  const details = { start: '2026-02-01 03:04:05.000000', trigger: null, triggerOffset: null,
                    rates: [{ rate: 1000, lastSample: 3 }, { rate: 1e-300, lastSample: 6 }], stamps: null };
  const timeline = makeTimeline(details, 6, 1000, '', 'first');
  assert.equal(timestampAt(timeline, 2), '2026-02-01 03:04:05.002000');
  const start = parseTimestamp(details.start);
  for (const ms of [timeline.times[3], 1e20, -1e20, 8.64e15]) assert.equal(timestampAfter(start, ms), '', String(ms));
  const rows = samplesCsv(timeline, [{ label: 'VA', values: [1, 2, 3, 4, 5, 6] }], 0, 5).split('\r\n');
  assert.equal(rows[3], '2,2026-02-01 03:04:05.002000,3');
  assert.equal(rows[4], '1e+303,,4');
});

test('RMS and phasor over one cycle ending at the cursor; none before a whole cycle', () => {
  const times = uniform(400, 0.25);
  const n = cycleWindow(times, 300, 50).count;
  assert.equal(n, 80);
  assert.equal(cycleWindow(times, 300, 60).count, 67);
  const wave = (amplitude, degrees) => Float64Array.from({ length: 400 },
    (_, i) => amplitude * Math.cos((2 * Math.PI * i) / n + (degrees * Math.PI) / 180));
  const a = wave(100, 0), b = wave(50, -120);
  const window = cycleWindow(times, 300, 50);
  assert.ok(Math.abs(rmsOver(a, times, window) - 100 / Math.SQRT2) < 1e-9);
  const pa = phasorOver(a, times, window), pb = phasorOver(b, times, window);
  assert.ok(Math.abs(pb.magnitude - 50 / Math.SQRT2) < 1e-9);
  assert.ok(Math.abs(foldAngle(pb.angle - pa.angle) + 120) < 1e-9);
  assert.ok(Number.isNaN(rmsOver(a, times, cycleWindow(times, 78, 50))));
  // The cycle must reach back to the first sample: 20 ms at 0.25 ms steps is sample 80.
  assert.match(cycleWindow(times, 79, 50).refusal, /less than one cycle/);
  assert.equal(cycleWindow(times, 80, 50).refusal, '');
  const gap = Float64Array.of(...a.slice(0, 100), NaN);
  assert.ok(Number.isNaN(phasorOver(gap, times, cycleWindow(times, 100, 50)).magnitude));
  assert.deepEqual([foldAngle(190), foldAngle(-180), foldAngle(540)], [-170, 180, 180]);
});

test('a cycle across a change of rate is taken as it is; too few samples a cycle give no value', () => {
  // 60 Hz sine sampled at 3000 Hz, then 600 Hz (10 a cycle), then 300 Hz (5 a cycle).
  const details = {
    rates: [{ rate: 3000, lastSample: 300 }, { rate: 600, lastSample: 400 }, { rate: 300, lastSample: 460 }] };
  const { times } = sampleTimes(details, 460, 333, '');
  const sine = Float64Array.from(times, (t) => 100 * Math.SQRT2 * Math.sin(2 * Math.PI * 60 * t / 1000 + 0.3));
  // [what, cursor index, expected samples in the cycle, refused]
  // Across the change: sample 303 at 99.667 + 4 × 1.667 = 106.333 ms; the cycle starts at
  // 89.667 ms, sample 269 of the fast part: 34 steps. Into the 300 Hz part, sample 402 at 276.333
  // ms: the cycle starts at sample 395: 7 steps.
  const cases = [['fast', 250, 50, false], ['slow', 380, 10, false], ['across the change', 303, 34, false],
                 ['too slow', 450, 5, true], ['into the too slow part', 402, 7, true]];
  for (const [what, index, count, refused] of cases) {
    const window = cycleWindow(times, index, 60);
    assert.equal(window.count, count, what);
    if (refused) {
      const refusal = new RegExp(`${count} samples in one 60 Hz cycle .* at least ${kMinSamplesPerCycle}`);
      assert.match(window.refusal, refusal, what);
      assert.ok(Number.isNaN(rmsOver(sine, times, window)), what);
      continue;
    }
    assert.equal(window.refusal, '', what);
    // Across the change the trapezoid over the slow part's 36° steps errs by about 1 %, the same
    // at the cursor table as at the sequence table.
    const rms = rmsOver(sine, times, window), phasor = phasorOver(sine, times, window);
    const tolerance = what === 'fast' || what === 'slow' ? 1e-6 : 1.5;
    assert.ok(Math.abs(rms - 100) < tolerance, `${what}: RMS ${rms}`);
    assert.ok(Math.abs(phasor.magnitude - 100) < tolerance, `${what}: phasor ${phasor.magnitude}`);
  }
  // 3200 Hz, then 50 Hz: at the last fast sample the cycle holds fast samples only and reads the
  // wave's 60.28 V; at the first slow one it holds a 20 ms step and is refused, not weighted.
  const fastThen = (rate) =>
    sampleTimes({ rates: [{ rate: 3200, lastSample: 640 }, { rate, lastSample: 650 }] }, 650, 0, '').times;
  const mixed = fastThen(50);
  const u = Float64Array.from(mixed, (t) => 60.28 * Math.SQRT2 * Math.cos(2 * Math.PI * 50 * t / 1000 + 0.4));
  const lastFast = cycleWindow(mixed, 639, 50);
  assert.equal(lastFast.refusal, '');
  assert.ok(Math.abs(rmsOver(u, mixed, lastFast) - 60.28) < 1e-6, `last fast sample: ${rmsOver(u, mixed, lastFast)}`);
  assert.ok(Math.abs(phasorOver(u, mixed, lastFast).magnitude - 60.28) < 1e-6, 'its phasor');
  assert.match(cycleWindow(mixed, 640, 50).refusal, /^1 samples in one 50 Hz cycle/);
  // At 100 Hz after it the first slow sample's cycle holds 32 fast steps and one of 10 ms: refused.
  const half = fastThen(100);
  assert.match(cycleWindow(half, 640, 50).refusal, /a step of 50 % of a cycle \(more than 25 %\)/);
  // A step of a quarter cycle (200 Hz, 5 ms) is inside the rule; 190 Hz (5.26 ms) outside it.
  for (const [rate, refused] of [[200, false], [190, true]]) {
    const t = sampleTimes({ rates: [{ rate: 4000, lastSample: 400 }, { rate, lastSample: 410 }] }, 410, 0, '').times;
    assert.equal(cycleWindow(t, 400, 50).refusal !== '', refused, `one step at ${rate} Hz`);
  }
  // A 100 Hz recording holds two samples a 50 Hz cycle.
  assert.match(cycleWindow(uniform(50, 10), 40, 50).refusal, /^2 samples in one 50 Hz cycle here \(100 Hz sampling\)/);
});

test('the next and previous change of a digital channel', () => {
  const states = Float64Array.of(0, 0, 1, 1, 0, 0);
  const gap = Float64Array.of(0, NaN, NaN, NaN, 1);  // missing samples: one change into the gap, one out
  const cases = [[states, -1, 1, 2], [states, 2, 1, 4], [states, 4, 1, -1], [states, 5, -1, 4], [states, 4, -1, 2],
                 [states, 2, -1, -1], [gap, -1, 1, 1], [gap, 1, 1, 4], [gap, 4, -1, 1], [gap, 3, -1, 1]];
  for (const [values, from, direction, expected] of cases) {
    assert.equal(nextChange(values, from, direction), expected, `${values} ${from} ${direction}`);
  }
});

test('units: the operator\'s table, then the recording, then the name; phases; the power frequency', () => {
  const reply = {
    ai: [{ name: 'UA', min: -1, max: 1 }, { name: 'IA (kA)' }, { name: 'IB' }, { name: 'X' }, { name: 'Y' }],
    aiDetails: [{ unit: 'V', phase: 'A', circuit: '' }, { unit: 'A', phase: 'A' },
                { unit: ' A ', phase: 'B', circuit: 'L1' }, null],
    di: ['Trip A', 'CB'],
    diDetails: [{ phase: 'A', normal: 0 }, { phase: '', normal: 7 }],
  };
  const meta = channelsOf(reply, { UA: 'kV' });
  assert.deepEqual(meta.analog.map((c) => [c.unit, c.unitFrom]),
    [['kV', 'table'], ['A', 'recording'], ['A', 'recording'], ['', ''], ['', '']]);
  assert.deepEqual(meta.analog.map(phaseText), ['phase A', 'phase A', 'phase B, circuit L1', '', '']);
  assert.deepEqual(meta.digital.map((c) => [phaseText(c), c.normal]), [['phase A', 0], ['', null]]);
  assert.equal(channelsOf({ ai: [{ name: 'P[MW]' }] }, {}).analog[0].unit, 'MW');
  const frequencies = [[60, 60], [50, 50], [59.94, 60], [55, 50], [55.01, 60], [16.7, 50], [400, 60], [null, 50],
                       [0, 50], [-60, 50], ['x', 50]];
  for (const [given, expected] of frequencies) assert.equal(powerFrequencyOf(given), expected, String(given));
});

test('the CSV carries each row\'s offset and date and time, a byte-order mark, and no formula', () => {
  const timeline = makeTimeline({ rates: [{ rate: 1000, lastSample: 2 }, { rate: 250, lastSample: 4 }],
                                  start: '2026-01-02 03:04:05.000000', triggerOffset: 0.001 }, 4, 1000, '', 'trigger');
  const columns = [{ label: '=HYPERLINK("x")', values: [1, -2.5, NaN, 4] }, { label: '电压 UA', values: [0, 1, 0, 1] }];
  const csv = samplesCsv(timeline, columns, 0, 3);
  assert.ok(csv.startsWith('\uFEFF'));
  assert.deepEqual(csv.slice(1).split('\r\n'), [
    'time (ms) from the trigger,date and time,"\'=HYPERLINK(""x"")",电压 UA',
    '-1,2026-01-02 03:04:05.000000,1,0',
    '0,2026-01-02 03:04:05.001000,-2.5,1',
    '4,2026-01-02 03:04:05.005000,,0',
    '8,2026-01-02 03:04:05.009000,4,1',
    '']);
  const cells = [['+1', "'+1"], ['-A', "'-A"], ['@x', "'@x"], ['\tx', "'\tx"], ['a,b', '"a,b"'], ['UA', 'UA']];
  for (const [text, expected] of cells) {
    assert.equal(csvText(text), expected, text);
  }
});

test('Shift places the other cursor and leaves the active one; a late answer is stale', () => {
  const cursors = new CursorState();
  assert.equal(cursors.placeByClick(10, false, 100), 0);
  assert.equal(cursors.placeByClick(20, true, 100), 1);
  assert.equal(cursors.active, 0);
  assert.equal(cursors.placeByClick(30, false, 100), 0);
  assert.deepEqual(cursors.indices, [30, 20]);
  cursors.activate(1);
  assert.equal(cursors.placeByClick(500, true, 100), 0);
  assert.deepEqual([cursors.indices, cursors.active], [[99, 20], 1]);
  const picks = new PickSequence();
  const first = picks.next();
  assert.ok(picks.isCurrent(first));
  const second = picks.next();
  assert.ok(!picks.isCurrent(first) && picks.isCurrent(second));
});

test('chart colours cycle through the settings; units come from the table or the name', () => {
  assert.deepEqual(chartColour(['1,2,3', '4,5,6'], 3), [4, 5, 6]);
  assert.deepEqual(chartColour([], 0), parseRgb('255,200,40'));
  assert.deepEqual(chartColour(['bad'], 1), parseRgb('80,220,100'));
  assert.equal(parseRgb('256,0,0'), null);
  assert.deepEqual(parseRgb(' 7 , 54 ,80 '), [7, 54, 80]);
  assert.equal(channelUnit('UA', { UA: 'kV' }), 'kV');
  assert.equal(channelUnit('IA (kA)', {}), 'kA');
  assert.equal(channelUnit('P[MW]', undefined), 'MW');
  assert.equal(channelUnit('toString', {}), '');
  assert.equal(channelLabel('IA (kA)', 'kA'), 'IA (kA)');
  assert.equal(channelLabel('UA', 'kV'), 'UA (kV)');
});

test('names are shown with every control seen and written as XML a strict parser takes', () => {
  const cases = [
    ['IA\u202Egnp.exe', 'IA⟦RLO⟧gnp.exe', 'IA⟦RLO⟧gnp.exe'],
    ['a\u2066b\u2069c\u202Ad\u202C', 'a⟦LRI⟧b⟦PDI⟧c⟦LRE⟧d⟦PDF⟧', 'a⟦LRI⟧b⟦PDI⟧c⟦LRE⟧d⟦PDF⟧'],
    ['U\u0001\u0000\u001F', 'U␁␀␟', 'U␁␀␟'],
    ['tab\there', 'tab\there', 'tab\there'],
    ['line\r\nend', 'line␍␊end', 'line␍␊end'],
    ['<a & "b">', '<a & "b">', '&#60;a &#38; &#34;b&#34;&#62;'],
    ['lone \uD800 and \uDC00, \uFFFE', 'lone \uD800 and \uDC00, \uFFFE', 'lone \uFFFD and \uFFFD, \uFFFD'],
    ['pair \uD83D\uDE00', 'pair \uD83D\uDE00', 'pair \uD83D\uDE00'],
  ];
  for (const [name, shown, xml] of cases) {
    assert.equal(visibleText(name), shown, JSON.stringify(name));
    assert.equal(xmlText(name), xml, JSON.stringify(name));
  }
});
