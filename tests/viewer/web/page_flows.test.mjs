// The pure parts of the page's flows without a browser: which channels a Draw and a Compare ask
// for and how rows pair with them, the strips of an overlay, the one-flow-at-a-time gate, the
// texts about a recording, primary and secondary values, the cursors placed on a fault, the
// value axes' ticks and the folding of long notes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { compareChannels, pairRows, setChannelNames, withExtra } from '../../../viewer/web/analysis/channel_pick.js';
import { joinGroups, overlayOf, setsOverlay, splitGroup, stripGroups }
  from '../../../viewer/web/analysis/strip_groups.js';
import { RunGate } from '../../../viewer/web/analysis/run_gate.js';
import { bothSides, notOnSide, primaryScale, scaledValues, shownScale }
  from '../../../viewer/web/analysis/channel_scale.js';
import { faultCursors, firstInception } from '../../../viewer/web/analysis/fault_cursors.js';
import { niceTicks, tickTexts, valueTicks } from '../../../viewer/web/analysis/axis_ticks.js';
import { foldList, kFoldBeyond } from '../../../viewer/web/analysis/fold_list.js';
import { detailsNote, exportHeading, exportName, formatRange, recordingInfo, recordingTitle }
  from '../../../viewer/web/analysis/recording_text.js';

const named = (...names) => names.map((name) => ({ name }));

test('a Draw asks for the picked channels first, then the extra ones, and nothing more without a pick', () => {
  const all = named('UA', 'UB', 'IA', 'IB', 'TRIP');
  const names = (list) => list.map((c) => c.name);
  assert.deepEqual(names(withExtra(named('IB', 'UA'), all, new Set(['UA', 'UB', 'IA']))), ['IB', 'UA', 'UB', 'IA']);
  assert.deepEqual(withExtra([], all, new Set(['UA'])), []);
  assert.deepEqual([...setChannelNames([{ a: 'IA', b: 'IB', c: 'IC', n: '' }, { a: 'UA', b: 'UB', c: 'UC', n: 'UN' }])],
                   ['IA', 'IB', 'IC', 'UA', 'UB', 'UC', 'UN']);
  // A second recording: the drawn channels it has too, else all of its own.
  assert.deepEqual(names(compareChannels(['IA', 'X'], named('UA', 'IA'))), ['IA']);
  assert.deepEqual(names(compareChannels(['X'], named('UA', 'IA'))), ['UA', 'IA']);
});

test('rows pair with the channels in order as new objects; another number of rows is told', () => {
  const channels = [{ name: 'IA', unit: 'A' }, { name: 'IB', unit: 'A' }];
  const rows = [Float64Array.of(1), Float64Array.of(2)];
  const { paired, note } = pairRows(channels, rows, 'analogue');
  assert.equal(note, '');
  assert.deepEqual(paired.map((c) => [c.name, c.values[0]]), [['IA', 1], ['IB', 2]]);
  assert.ok(paired.every((c, i) => c !== channels[i] && !('values' in channels[i])), 'the callers\' objects stay');
  const short = pairRows(channels, rows.slice(0, 1), 'digital');
  assert.equal(short.paired.length, 1);
  assert.match(short.note, /^The digital reply has 1 rows for 2 channels/);
});

test('an overlay puts its channels in one strip; the rest get one each, in the order of their first', () => {
  const names = ['UA', 'UB', 'UC', 'IA', 'IB', 'IC', 'F'];
  const sets = [{ a: 'IA', b: 'IB', c: 'IC', n: '' }, { a: 'UA', b: 'UB', c: 'UC', n: 'gone' }];
  assert.deepEqual(stripGroups(names, null), names.map((_, i) => [i]));
  assert.deepEqual(stripGroups(names, setsOverlay(sets)), [[0, 1, 2], [3, 4, 5], [6]]);
  // A name given twice, or not drawn, is placed once or not at all.
  assert.deepEqual(stripGroups(names, [['IA', 'IA', 'nothing'], ['nothing']]), [[0], [1], [2], [3], [4], [5], [6]]);
  const joined = joinGroups([[0], [1], [2]], 2, 0);
  assert.deepEqual(joined, [[0, 2], [1]]);
  assert.deepEqual(splitGroup(joined, 0), [[0], [2], [1]]);
  assert.deepEqual(overlayOf(joined, ['a', 'b', 'c']), [['a', 'c'], ['b']]);
});

test('one flow at a time: a Draw waits behind a Compare, a Compare behind a Draw is refused', () => {
  const cases = [
    // running, asked, answer, what runs after the running one ends
    [null, 'draw', 'run', null],
    ['compare', 'draw', 'queue', 'draw'],
    ['draw', 'compare', 'refuse', null],
    ['draw', 'draw', 'refuse', null],
    ['compare', 'compare', 'refuse', null],
  ];
  for (const [running, asked, answer, next] of cases) {
    const gate = new RunGate();
    if (running) assert.equal(gate.ask(running), 'run');
    assert.equal(gate.ask(asked), answer, `${asked} while ${running}`);
    if (running) assert.equal(gate.finish(), next, `after ${running}`);
    assert.equal(gate.finish(), null, 'then nothing');
    assert.equal(gate.ask('compare'), 'run', 'free again');
  }
  // Two Draws clicked during one Compare run once.
  const gate = new RunGate();
  gate.ask('compare');
  gate.ask('draw');
  gate.ask('draw');
  assert.equal(gate.finish(), 'draw');
  assert.equal(gate.finish(), null);
});

test('the texts about a recording: details, their absence, title, export heading and name', () => {
  assert.equal(formatRange(-1234.56789, NaN), '-1234.57 … ?');
  const bare = { sampleCount: 10, ai: [{}], di: [], startTime: '2026-01-01 00:00:00', detailsMessage: '',
                 detailsCause: 'refused' };
  assert.equal(recordingInfo(bare), 'Start 2026-01-01 00:00:00 · 10 samples · 1 analogue, 0 digital');
  assert.equal(detailsNote(bare), 'no recording details from the server: times from the reply\'s interval (refused)');
  const details = { station: 'North', device: 'R1', start: '2026-01-01 00:00:00.5', lineFrequency: 50,
                    rates: [{ rate: 1000, lastSample: 10 }] };
  assert.equal(recordingInfo({ ...bare, details }),
               'North · R1 · Start 2026-01-01 00:00:00.5 · 10 samples · 1 analogue, 0 digital · ' +
               '1000 Hz to sample 10 · line 50 Hz');
  assert.equal(detailsNote({ ...bare, details }), '');
  const data = { group: 'FR01', file: 'a.b.cfg', details, timeline: { startText: '', triggerText: 'T' } };
  assert.equal(recordingTitle(data), 'FR01 / a.b.cfg — North · R1');
  assert.equal(recordingTitle({ ...data, details: null }), 'FR01 / a.b.cfg');
  assert.deepEqual(exportHeading(data, 'S'), ['a.b.cfg (FR01)', 'Station North · device R1', 'Start S · trigger T']);
  assert.equal(exportName('a.b.cfg', 'svg'), 'a.b.svg');
  assert.equal(exportName(null, 'png'), 'waveform.png');
});

test('primaryScale: the factors from the file\'s values to primary and secondary, none guessed', () => {
  const cases = [
    // detail, stored, toPrimary, toSecondary
    [{ primary: 345000, secondary: 115, ps: 'P' }, 'P', 1, 115 / 345000],
    [{ primary: 2000, secondary: 5, ps: 'S' }, 'S', 400, 1],
    [{ primary: 2000, secondary: 0, ps: 'S' }, 'S', null, 1],
    [{ primary: null, secondary: 5, ps: 'P' }, 'P', 1, null],
    [{ primary: -2000, secondary: 5, ps: 'P' }, 'P', 1, null],
    [{ primary: Infinity, secondary: 5, ps: 'S' }, 'S', null, 1],
    [{ primary: '2000', secondary: 5, ps: 'S' }, 'S', null, 1],
    [{ primary: 2000, secondary: 5 }, null, null, null],
    [null, null, null, null],
  ];
  for (const [detail, stored, toPrimary, toSecondary] of cases) {
    assert.deepEqual(primaryScale(detail), { stored, toPrimary, toSecondary }, JSON.stringify(detail));
  }
  // Shown on the side asked for where the ratings allow, else as stored and said so.
  assert.deepEqual(shownScale(cases[1][0], 'primary'), { factor: 400, side: 'primary' });
  assert.deepEqual(shownScale(cases[2][0], 'primary'), { factor: 1, side: 'secondary' });
  assert.deepEqual(shownScale(null, 'secondary'), { factor: 1, side: '' });
  assert.equal(bothSides([null, cases[2][0]]), false);
  assert.equal(bothSides([null, cases[0][0]]), true);
  assert.deepEqual(notOnSide([{ name: 'IA', side: 'primary' }, { name: 'IN', side: 'secondary' }], 'primary'), ['IN']);
  const values = Float64Array.of(1, NaN, -2);
  assert.equal(scaledValues(values, 1), values, 'no copy for 1');
  assert.deepEqual([...scaledValues(values, 400)], [400, NaN, -800]);
  assert.deepEqual([...values], [1, NaN, -2], 'the values as recorded stay');
});

test('the cursors on a fault: one cycle after its inception and one cycle before, within the recording', () => {
  const axis = Float64Array.from({ length: 201 }, (_, i) => i - 100); // 1 ms steps, -100 to 100 ms
  assert.deepEqual(faultCursors(axis, 100, 50), [120, 80]);
  assert.deepEqual(faultCursors(axis, 100, 60), [117, 83], '16.67 ms: the first sample after, the last before');
  assert.deepEqual(faultCursors(axis, 5, 50), [25, 0], 'a fault in the first cycle: cursor 2 on the first sample');
  assert.deepEqual(faultCursors(axis, 195, 50), [200, 175], 'near the end: cursor 1 on the last sample');
  // A slow stretch: 5 ms steps after 0 ms.
  const mixed = Float64Array.from([...Array(50).keys()].map((i) => i - 50).concat([0, 5, 10, 15, 20, 25]));
  assert.deepEqual(faultCursors(mixed, 50, 50), [54, 30]);
  for (const bad of [null, -1, 201, 1.5]) assert.equal(faultCursors(axis, bad, 50), null, `inception ${bad}`);
  assert.equal(faultCursors(axis, 100, 0), null);
  assert.equal(firstInception({ faults: [{ inception: { index: 7 } }], inception: { index: 9 } }), 7);
  assert.equal(firstInception({ faults: [], inception: { index: 9 } }), 9);
  assert.equal(firstInception({ inception: null }), null);
});

test('every value axis gets round values, at least two where they fit, however low the strip', () => {
  // A compact strip, 40 px: uPlot's own choice left a lone "0" for +-11 kA.
  assert.deepEqual(valueTicks(-11000, 11000, 40), [-10000, 10000]);
  assert.deepEqual(tickTexts(valueTicks(-11000, 11000, 40)), ['-10000', '10000']);
  assert.deepEqual(valueTicks(-1.2, 1.2, 96), [-1, -0.5, 0, 0.5, 1]);
  assert.deepEqual(tickTexts([-0.5, 0, 0.5]), ['-0.5', '0', '0.5']);
  assert.deepEqual(tickTexts([0.0001, 0.0002]), ['0.0001', '0.0002']);
  for (const [low, high, height] of [[0, 1, 40], [-0.03, 0.04, 40], [99.5, 100.5, 40], [-5e6, 5e6, 40], [1, 7, 160]]) {
    const ticks = valueTicks(low, high, height);
    assert.ok(ticks.length >= 2 && ticks.length <= Math.max(2, Math.floor(height / 14)), `${low}..${high}: ${ticks}`);
    assert.ok(ticks.every((v) => v >= low && v <= high), `${low}..${high} inside: ${ticks}`);
  }
  assert.deepEqual(niceTicks(1, 1, 4), [], 'no span, no ticks');
  assert.deepEqual(niceTicks(-0.3, 0.3, 6), [-0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3]);
});

test('a note folds its names beyond a few of them or a line of text', () => {
  const names = (n, length = 3) => Array.from({ length: n }, (_, i) => `C${i}`.padEnd(length, 'x'));
  assert.equal(foldList(names(kFoldBeyond.names)).folded, false);
  assert.equal(foldList(names(kFoldBeyond.names + 1)).folded, true);
  assert.equal(foldList(names(2, 60)).folded, true, 'two long names');
  assert.deepEqual(foldList(names(90)).count, 90);
  assert.ok(foldList(names(90)).text.startsWith('C0x, C1x'));
});
