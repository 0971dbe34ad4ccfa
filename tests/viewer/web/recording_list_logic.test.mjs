// The recordings list's computations without a browser: a recording's time from its name or the
// index, and the order and filter over the whole list.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dayStart, indexTime, nameTime } from '../../../viewer/web/analysis/recording_names.js';
import { RecordingCatalogue } from '../../../viewer/web/analysis/recording_catalogue.js';

test('a name of the common form or of C37.232 gives its date and time; others give none', () => {
  const cases = [
    ['FR01_20260314_092653_AG.cfg', '2026-03-14 09:26:53'],
    ['BAY3-20251231-235959.CFG', '2025-12-31 23:59:59'],
    ['rec_20260101T000000.123_x.cff', '2026-01-01 00:00:00.123'],
    ['STATION_A_20240229_120000', '2024-02-29 12:00:00'],  // a leap day
    // C37.232: start date, start time, time code, station, device, company...
    ['050317,134502123,-5h,Riverside,REL670,Utility.cfg', '2005-03-17 13:45:02.123 (-5h)'],
    ['990101,000000,0t,S,D,C.cfg', '1999-01-01 00:00:00 (0t)'],
    ['20260314,092653.589793,+1h,S,D,C,1.cfg', '2026-03-14 09:26:53.589793 (+1h)'],
    // Out of range, too few digits, too many, part of a longer number, no time at all.
    ['FR01_20250229_120000.cfg', null],
    ['FR01_20261301_120000.cfg', null],
    ['FR01_20260314_246000.cfg', null],
    ['FR01_2026031_092653.cfg', null],
    ['FR01_120260314_092653.cfg', null],
    ['FR01_20260314_0926531.cfg', null],
    ['KNOWN_3RATE_60HZ.cfg', null],
    ['050317,1345,-5h,S,D.cfg', null],
    ['050317,134502,-5h.cfg', null],  // too few fields for C37.232
    ['', null],
  ];
  for (const [name, expected] of cases) assert.equal(nameTime(name)?.text ?? null, expected, name);
  assert.ok(nameTime('A_20260314_092653_B').key < nameTime('A_20260314_092654_B').key);
  assert.equal(nameTime('050317,134502123,-5h,S,D,C').key, Date.UTC(2005, 2, 17, 13, 45, 2) + 123);
});

test('the index\'s start time reads at its precision; "" and odd texts give none', () => {
  assert.equal(indexTime('2026-03-14 09:26:53.589793').text, '2026-03-14 09:26:53.589793');
  assert.equal(indexTime('2026-03-14 09:26:53').key, Date.UTC(2026, 2, 14, 9, 26, 53));
  for (const bad of ['', '2026-02-30 00:00:00', '2026-03-14', 'yesterday', null, undefined]) {
    assert.equal(indexTime(bad), null, String(bad));
  }
  assert.equal(dayStart('2026-03-14'), Date.UTC(2026, 2, 14));
  assert.ok(Number.isNaN(dayStart('')));
});

// Names in the server's order; three with times from their names, one from the index, one without.
function sample() {
  const c = new RecordingCatalogue(['B_20260102_000000.cfg', 'a_20260103_000000.cfg', 'plain.cfg',
                                    'C_20260101_120000.cfg', 'idx.cfg']);
  c.applyTimes(['idx.cfg', 'plain.cfg', 'unknown.cfg'], ['2026-01-02 12:00:00', '', '2026-01-05 00:00:00']);
  return c;
}

const namesOf = (c, order) => [...order].map((i) => c.names[i]);

test('newest first by default, unknown times last; oldest first; by name either way', () => {
  const c = sample();
  assert.deepEqual(namesOf(c, c.order()), ['a_20260103_000000.cfg', 'idx.cfg', 'B_20260102_000000.cfg',
                                           'C_20260101_120000.cfg', 'plain.cfg']);
  assert.deepEqual(namesOf(c, c.order({ sort: 'time-asc' })), ['C_20260101_120000.cfg', 'B_20260102_000000.cfg',
                                                               'idx.cfg', 'a_20260103_000000.cfg', 'plain.cfg']);
  assert.deepEqual(namesOf(c, c.order({ sort: 'name-asc' })), ['B_20260102_000000.cfg', 'C_20260101_120000.cfg',
                                                               'a_20260103_000000.cfg', 'idx.cfg', 'plain.cfg']);
  const byName = namesOf(c, c.order({ sort: 'name-asc' }));
  assert.deepEqual(namesOf(c, c.order({ sort: 'name-desc' })), [...byName].reverse());
  assert.equal(c.timeText(c.at.get('idx.cfg')), '2026-01-02 12:00:00');
  assert.equal(c.fromIndex[c.at.get('idx.cfg')], true);
  assert.equal(c.fromIndex[c.at.get('B_20260102_000000.cfg')], false);
});

test('the filter looks through names and times, case-insensitive; a day range keeps both ends', () => {
  const c = sample();
  assert.deepEqual(namesOf(c, c.order({ text: ' B_2026' })), ['B_20260102_000000.cfg']);
  assert.deepEqual(namesOf(c, c.order({ text: '2026-01-02' })), ['idx.cfg', 'B_20260102_000000.cfg']);
  assert.deepEqual(namesOf(c, c.order({ text: 'nothing' })), []);
  // 2 January alone: both of that day, neither of the 1st nor the 3rd; no recording without a time.
  assert.deepEqual(namesOf(c, c.order({ from: '2026-01-02', to: '2026-01-02' })), ['idx.cfg', 'B_20260102_000000.cfg']);
  assert.deepEqual(namesOf(c, c.order({ from: '2026-01-03' })), ['a_20260103_000000.cfg']);
  assert.deepEqual(namesOf(c, c.order({ to: '2026-01-01' })), ['C_20260101_120000.cfg']);
  assert.deepEqual(namesOf(c, c.order({ text: 'cfg', to: '2026-01-01', sort: 'name-asc' })), ['C_20260101_120000.cfg']);
});

test('arrivals are marked new and go first to "newest"; changes are not new; removals leave the list', () => {
  const c = sample();
  assert.equal(c.newestOf(c.order()), c.at.get('a_20260103_000000.cfg'));
  c.add('late_20250101_000000.cfg', '', true);            // an old recording copied in late
  c.add('B_20260102_000000.cfg', '2026-01-09 00:00:00', !c.has('B_20260102_000000.cfg'));
  c.remove('plain.cfg');
  const order = c.order();
  assert.deepEqual(namesOf(c, order).slice(0, 2), ['B_20260102_000000.cfg', 'a_20260103_000000.cfg']);
  assert.equal(c.isNew[c.at.get('B_20260102_000000.cfg')], false);
  assert.ok(!namesOf(c, order).includes('plain.cfg'));
  assert.equal(c.newestOf(order), c.at.get('late_20250101_000000.cfg'));
  c.clearNew();
  assert.equal(c.newestOf(order), c.at.get('B_20260102_000000.cfg'));
  c.add('plain.cfg', '', true);
  assert.ok(c.has('plain.cfg') && c.isNew[c.at.get('plain.cfg')]);
  assert.equal(c.newestOf([]), -1);
});

test('a mismatched times answer changes nothing', () => {
  const c = new RecordingCatalogue(['x_20260101_000000.cfg']);
  assert.equal(c.applyTimes(['x_20260101_000000.cfg'], []), 0);
  assert.equal(c.applyTimes(null, null), 0);
  assert.equal(c.timeText(0), '2026-01-01 00:00:00');
});

test('100,000 names are ordered and filtered whole', () => {
  const two = (n) => String(n).padStart(2, '0');
  const names = Array.from({ length: 100000 }, (_, k) =>
    `FR${k % 7}_${20200101 + (k % 28)}_${two((k >> 8) % 24)}${two((k >> 2) % 60)}${two(k % 60)}_${k}.cfg`);
  const c = new RecordingCatalogue(names);
  const order = c.order();
  assert.equal(order.length, 100000);
  assert.equal(c.keys.filter(Number.isNaN).length, 0);
  for (let p = 1; p < order.length; ++p) assert.ok(!(c.keys[order[p]] > c.keys[order[p - 1]]), `order at ${p}`);
  assert.equal(c.order({ text: '_99999.cfg' }).length, 1);
});
