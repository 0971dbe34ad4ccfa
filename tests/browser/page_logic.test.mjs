// The page's computations without a browser: the reply's binary form, the per-pixel reduction,
// the cursor values, the colours and the units.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { decodeWaveform, FormatError } from '../../tools/uilib/web/waveform_format.js';
import { planColumns, reduceSeries, visibleSpan } from '../../tools/uilib/web/reduce.js';
import { foldAngle, nextChange, phasorAt, rmsAt, samplesPerCycle } from '../../tools/uilib/web/signal.js';
import { chartColour, parseRgb } from '../../tools/uilib/web/colours.js';
import { channelLabel, channelUnit } from '../../tools/uilib/web/units.js';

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
  for (const bad of [whole.slice(0, whole.byteLength - 8), whole.slice(0, 12), new TextEncoder().encode('{"delivered":false}').buffer]) {
    assert.throws(() => decodeWaveform(bad), FormatError);
  }
});

test('a long span is drawn from each pixel column\'s lowest and highest value, a short one whole', () => {
  const values = Float64Array.from({ length: 1000 }, (_, i) => (i === 500 ? 99 : i % 2));
  const wide = planColumns(visibleSpan(0, 999, 1, values.length), 1, 100);
  assert.equal(wide.full, false);
  const y = reduceSeries(values, wide);
  assert.equal(y.length, 200);
  assert.equal(Math.max(...y), 99);
  assert.equal(Math.min(...y), 0);
  const narrow = planColumns(visibleSpan(10, 20, 1, values.length), 1, 100);
  assert.equal(narrow.full, true);
  assert.deepEqual(narrow.x, [9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21]);
  assert.deepEqual(reduceSeries(values, narrow).slice(0, 3), [1, 0, 1]);
  assert.deepEqual(reduceSeries(Float64Array.of(1, NaN, 3), planColumns({ first: 0, last: 2 }, 1, 100)), [1, null, 3]);
});

test('RMS and phasor over one cycle ending at the cursor; none before a whole cycle', () => {
  const n = samplesPerCycle(0.25, 50);
  assert.equal(n, 80);
  assert.equal(samplesPerCycle(0.25, 60), 67);
  const wave = (amplitude, degrees) => Float64Array.from({ length: 400 },
    (_, i) => amplitude * Math.cos((2 * Math.PI * i) / n + (degrees * Math.PI) / 180));
  const a = wave(100, 0), b = wave(50, -120);
  assert.ok(Math.abs(rmsAt(a, 300, n) - 100 / Math.SQRT2) < 1e-9);
  const pa = phasorAt(a, 300, n), pb = phasorAt(b, 300, n);
  assert.ok(Math.abs(pb.magnitude - 50 / Math.SQRT2) < 1e-9);
  assert.ok(Math.abs(foldAngle(pb.angle - pa.angle) + 120) < 1e-9);
  assert.ok(Number.isNaN(rmsAt(a, 78, n)));
  assert.ok(Number.isNaN(phasorAt(Float64Array.of(...a.slice(0, 100), NaN), 100, n).magnitude));
  assert.deepEqual([foldAngle(190), foldAngle(-180), foldAngle(540)], [-170, 180, 180]);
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
