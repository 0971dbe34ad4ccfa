// The search of every group without a browser: the request from what was typed, the pages and
// their continuation, the answer read, and the words for a search that failed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readSearchAnswer, searchFailureText, searchQuery, searchRowTexts, SearchPaging }
  from '../../../viewer/web/analysis/recording_search.js';

test('the typed search becomes the request, or is refused in words', () => {
  const cases = [
    [{}, { query: {} }],
    [{ text: '  Hillside ' }, { query: { text: 'Hillside' } }],
    [{ text: 'x', from: '2026-03-01', to: '2026-03-31' },
     { query: { text: 'x', from: '2026-03-01', to: '2026-03-31' } }],
    [{ from: '2026-03-01', to: '2026-03-01' }, { query: { from: '2026-03-01', to: '2026-03-01' } }],
    [{ to: '2026-03-01' }, { query: { to: '2026-03-01' } }],
    [{ text: 'é'.repeat(128) }, { query: { text: 'é'.repeat(128) } }],  // 256 bytes
    [{ text: 'é'.repeat(129) }, { error: 'The search text may have at most 256 bytes.' }],
    [{ from: '2026-03-02', to: '2026-03-01' }, { error: 'The first day of the search comes after its last day.' }],
    [{ from: '1.3.2026' }, { error: 'The first day is not a date (YYYY-MM-DD).' }],
    [{ to: '2026-3-1' }, { error: 'The last day is not a date (YYYY-MM-DD).' }],
  ];
  for (const [typed, expected] of cases) assert.deepEqual(searchQuery(typed), expected, JSON.stringify(typed));
});

const row = (group, fileName, startTime = '2026-03-14 09:26:53.589793') =>
  ({ group, fileName, startTime, triggerTime: '', station: 'Hillside 220kV', device: group });

test('the answer\'s rows are read member by member; an answer without a list is none', () => {
  const read = readSearchAnswer({
    recordings: [
      { group: 'FR01', fileName: 'a.cfg', startTime: '2026-03-14 09:26:53', station: 'S', device: 5, extra: 1 },
      { group: 'FR01' }, { fileName: 'b.cfg' }, { group: '', fileName: 'c.cfg' }, null, 'd.cfg',
    ],
    next: 'tok',
  });
  assert.deepEqual(read, {
    rows: [{ group: 'FR01', fileName: 'a.cfg', startTime: '2026-03-14 09:26:53', triggerTime: '', station: 'S',
             device: '' }],
    next: 'tok',
  });
  assert.equal(readSearchAnswer({ recordings: [], next: '' }).next, null);
  assert.equal(readSearchAnswer({ recordings: [], next: 7 }).next, null);
  for (const odd of [null, {}, { recordings: 'a' }, []]) assert.equal(readSearchAnswer(odd), null, JSON.stringify(odd));
  assert.deepEqual(searchRowTexts(row('FR02', 'x.cfg', '')),
                   { group: 'FR02', name: 'x.cfg', time: 'time unknown', place: 'Hillside 220kV · FR02' });
  assert.equal(searchRowTexts({ ...row('G', 'y.cfg'), station: '', device: '' }).place, '');
});

test('pages follow one another by the continuation; "more" waits for the page on its way', () => {
  const paging = new SearchPaging(2);
  assert.equal(paging.phase, 'idle');
  assert.equal(paging.more(), null, 'nothing to continue');
  const first = paging.begin({ text: 'hill' });
  assert.deepEqual(first.body, { text: 'hill', limit: 2 });
  assert.equal(paging.phase, 'searching');
  assert.equal(paging.statusText(), 'Searching all groups…');
  assert.equal(paging.more(), null, 'the first page is on its way');
  assert.deepEqual(paging.accept(first.ticket, { recordings: [row('B', '2.cfg'), row('A', '2.cfg')], next: 't1' }),
                   [row('B', '2.cfg'), row('A', '2.cfg')]);
  assert.equal(paging.phase, 'more');
  assert.equal(paging.statusText(), '2 recordings, newest first; "More" gives the next 2.');
  const second = paging.more();
  assert.deepEqual(second.body, { text: 'hill', limit: 2, after: 't1' });
  assert.equal(paging.statusText(), '2 recordings, newest first; asking for more…');
  // A row the page before already gave is not listed twice.
  assert.deepEqual(paging.accept(second.ticket, { recordings: [row('A', '2.cfg'), row('A', '1.cfg')], next: null }),
                   [row('A', '1.cfg')]);
  assert.equal(paging.rows.length, 3);
  assert.equal(paging.phase, 'done');
  assert.equal(paging.statusText(), '3 recordings, newest first.');
  assert.equal(paging.more(), null, 'the last page came');
});

test('a new search makes the answers to the one before stale; failures keep what was found', () => {
  const paging = new SearchPaging(2);
  const old = paging.begin({ text: 'a' });
  const latest = paging.begin({ text: 'b' });
  assert.equal(paging.accept(old.ticket, { recordings: [row('A', 'old.cfg')], next: null }), null);
  assert.equal(paging.fail(old.ticket, 'late'), false);
  assert.deepEqual(paging.accept(latest.ticket, { recordings: [row('A', 'new.cfg')], next: 't' }),
                   [row('A', 'new.cfg')]);
  const more = paging.more();
  assert.equal(paging.fail(more.ticket, 'The search failed: the viewer is closing.'), true);
  assert.equal(paging.phase, 'failed');
  assert.equal(paging.statusText(), 'The search failed: the viewer is closing.');
  assert.deepEqual(paging.rows, [row('A', 'new.cfg')]);
  assert.deepEqual(paging.more().body, { text: 'b', limit: 2, after: 't' }, '"More" may be asked again');
  // An answer without a list of recordings is a failure in words, not a crash.
  const odd = paging.begin({});
  assert.deepEqual(paging.accept(odd.ticket, { delivered: true }), []);
  assert.equal(paging.phase, 'failed');
  assert.match(paging.statusText(), /holds no list of recordings/);
  // A search refused before it was asked: its words, nothing found, the answer on its way stale.
  const pending = paging.begin({ text: 'c' });
  paging.refuse('The first day of the search comes after its last day.');
  assert.equal(paging.accept(pending.ticket, { recordings: [row('A', 'x.cfg')], next: null }), null);
  assert.equal(paging.statusText(), 'The first day of the search comes after its last day.');
  assert.equal(paging.more(), null);
  const empty = paging.begin({ text: 'zzz' });
  paging.accept(empty.ticket, { recordings: [], next: null });
  assert.equal(paging.statusText(), 'No recording in any group matches the search.');
});

test('a search that cannot be made says why: the index being built, no index, or the failure', () => {
  assert.equal(searchFailureText('index-unavailable',
    'the server at 127.0.0.1:1 cannot answer from its index now: the index is being built'),
  'The groups cannot be searched now: the server at 127.0.0.1:1 cannot answer from its index now: the index is ' +
    'being built. The server\'s index is being built or is unavailable; search again in a moment.');
  assert.equal(searchFailureText('unsupported', 'the server at 127.0.0.1:1 keeps no index of its recordings'),
    'This server cannot search its recordings: the server at 127.0.0.1:1 keeps no index of its recordings. ' +
    'Each group\'s own list still works.');
  assert.equal(searchFailureText('http', 'The request failed (HTTP 400): "limit" must be a whole number.'),
    'The search failed: The request failed (HTTP 400): "limit" must be a whole number.');
  assert.equal(searchFailureText('', undefined), 'The search failed.');
});
