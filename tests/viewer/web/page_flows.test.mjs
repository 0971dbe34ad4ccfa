// The pure parts of the page's flows without a browser: which channels a Draw and a Compare ask
// for and how rows pair with them, the strips of an overlay, the one-flow-at-a-time gate, and
// the texts about a recording.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { compareChannels, pairRows, setChannelNames, withExtra } from '../../../viewer/web/analysis/channel_pick.js';
import { joinGroups, overlayOf, setsOverlay, splitGroup, stripGroups }
  from '../../../viewer/web/analysis/strip_groups.js';
import { RunGate } from '../../../viewer/web/analysis/run_gate.js';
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
