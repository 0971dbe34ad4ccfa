// The search of every group in Debian's chromium, over the real frserver with its index, frhost
// --stay and the plug-in: a station's recordings of two groups newest first, page after page,
// a hostile name shown as the list shows it, and a click that opens a recording of another group.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { LiveStack, requireEnv } from './live_stack.mjs';
import { launchChromium } from './browser.mjs';
import { drawAndWait, openViewerPage } from './page_steps.mjs';

// fr_many_recordings: recording k starts 1013 k s after 2026-01-01 00:00:00 (those of the C37.232
// form k mod 1000 ms later), of station "Many".
const kMany = [{ group: 'FR03', count: 150 }, { group: 'FR01', count: 60 }];
const kHostile = 'MANY\u202Egnp.exe.cfg';

const two = (n) => String(n).padStart(2, '0');

function manyRow(group, k) {
  const t = new Date(Date.UTC(2026, 0, 1) + k * 1013000);
  const [y, mo, d, h, mi, s] = [t.getUTCFullYear(), two(t.getUTCMonth() + 1), two(t.getUTCDate()), two(t.getUTCHours()),
                                two(t.getUTCMinutes()), two(t.getUTCSeconds())];
  const ms = String(k % 1000).padStart(3, '0');
  const name = k % 50 === 7 ? `bay_${k}.cfg`
    : k % 10 === 3 ? `${String(y).slice(2)}${mo}${d},${h}${mi}${s}${ms},+1h,Station ${k},Dev,Co.cfg`
      : `REC_${y}${mo}${d}_${h}${mi}${s}_${k}.cfg`;
  const fraction = k % 10 === 3 && k % 50 !== 7 ? `${ms}000` : '000000';
  return { group, name, time: `${y}-${mo}-${d} ${h}:${mi}:${s}.${fraction}`, place: 'Many · LIST' };
}

// Newest first; at one start time the group in descending order, as the server orders them.
function expectedRows() {
  const rows = [];
  for (let k = 149; k >= 0; --k) for (const { group, count } of kMany) if (k < count) rows.push(manyRow(group, k));
  rows.push({ group: 'FR01', name: kHostile.replace('\u202E', '⟦RLO⟧'), time: '1998-06-07 08:15:00.000000',
              place: 'Many␁Bay · Dev⟦RLO⟧1' });
  return rows;
}

// A recording whose name, station and device hold control characters; it starts in 1998.
function writeHostileRecording(folder) {
  const lines = ['Many\u0001Bay,Dev\u202E1,1999', '1,1A,0D', '1,UA,A,,kV,1,0,0,-32767,32767,1,1,P', '50', '1',
                 '1000,4', '07/06/1998,08:15:00.000000', '07/06/1998,08:15:00.010000', 'ASCII', '1'];
  const base = join(folder, kHostile.slice(0, -4));
  writeFileSync(`${base}.cfg`, `${lines.join('\r\n')}\r\n`);
  writeFileSync(`${base}.dat`, '1,0,1\r\n2,1000,2\r\n3,2000,3\r\n4,3000,4\r\n');
}

async function startStack(options) {
  return new LiveStack([], options).start();
}

async function search(page, text) {
  if (await page.locator('#search').isHidden()) await page.click('#search-toggle');
  await page.fill('#search-text', text);
  await page.click('#search-go');
}

const shownRows = (page) => page.$$eval('#search-results .search-row', (rows) => rows.map((r) => ({
  group: r.querySelector('.search-group').textContent, name: r.querySelector('.search-name').textContent,
  time: r.querySelector('.search-time').textContent, place: r.querySelector('.search-place').textContent,
})));

let stack, browser, page;
const consoleErrors = [];
const artifacts = requireEnv('FR_ARTIFACTS');

before(async () => {
  stack = await startStack({ manyRecordings: kMany, writeData: (data) => writeHostileRecording(join(data, 'FR01')) });
  await stack.indexComplete();
  browser = await launchChromium();
  page = await openViewerPage(browser, stack.url, consoleErrors);
});

after(async () => {
  await browser?.close();
  await stack?.stop();
});

test('a station\'s recordings of two groups are listed newest first, a page at a time', async () => {
  const expected = expectedRows();
  await search(page, 'many');
  await page.waitForSelector('#search-status[data-phase="more"][data-count="100"]');
  assert.deepEqual(await shownRows(page), expected.slice(0, 100));
  assert.match(await page.textContent('#search-status'), /^100 recordings, newest first; "More" gives the next 100\./);
  await page.click('#search-more');
  await page.waitForSelector('#search-status[data-phase="more"][data-count="200"]');
  await page.click('#search-more');
  await page.waitForSelector('#search-status[data-phase="done"][data-count="211"]');
  assert.ok(await page.locator('#search-more').isHidden());
  // The hostile name, station and device shown with their controls seen, as the list shows names.
  assert.deepEqual(await shownRows(page), expected);
  const name = page.locator('#search-results .search-row >> nth=-1').locator('.search-name');
  assert.equal(await name.evaluate((e) => getComputedStyle(e).unicodeBidi), 'isolate');
  assert.equal(await name.getAttribute('title'), 'MANY⟦RLO⟧gnp.exe.cfg');
  mkdirSync(artifacts, { recursive: true });
  await page.screenshot({ path: join(artifacts, 'recording_search_1280x800.png') });
  assert.deepEqual(consoleErrors, []);
});

test('a click on a recording of another group opens it there, selected, and it draws', async () => {
  assert.equal(await page.getAttribute('#groups button[aria-current="true"]', 'data-code'), 'FR02');
  await page.click('#search-results .search-row[data-group="FR01"][data-file="bay_57.cfg"]');
  await page.waitForSelector('#groups button[data-code="FR01"][aria-current="true"]');
  await page.waitForSelector('#files .recording-row[aria-current="true"][data-file="bay_57.cfg"]');
  await page.waitForSelector('#channels-section:not([hidden])');
  assert.equal(await page.$$eval('#groups button[aria-current="true"]', (b) => b.length), 1);
  assert.equal(await page.getAttribute('#search-results .search-row[aria-current="true"]', 'data-file'), 'bay_57.cfg');
  await drawAndWait(page);
  await page.screenshot({ path: join(artifacts, 'recording_search_opened_1280x800.png') });
  assert.ok(await page.locator('#message').isHidden(), await page.textContent('#message'));
  // A recording of the group now shown is picked within its list, the list's filter cleared.
  await page.fill('#file-filter', 'no such name');
  const next = manyRow('FR01', 56).name;
  await page.click(`#search-results .search-row[data-group="FR01"][data-file="${next}"]`);
  await page.waitForSelector(`#files .recording-row[aria-current="true"][data-file="${next}"]`);
  assert.equal(await page.inputValue('#file-filter'), '');
  assert.deepEqual(consoleErrors, []);
});

test('a server without an index: the search says in words that it cannot search now', async () => {
  const bare = await startStack({ serverArgs: ['--no-index'] });
  const other = await openViewerPage(browser, bare.url, consoleErrors);
  try {
    await search(other, 'hillside');
    await other.waitForSelector('#search-status[data-phase="failed"]');
    const said = await other.textContent('#search-status');
    assert.match(said, /^The groups cannot be searched now: the server at 127\.0\.0\.1:\d+ cannot answer from/);
    assert.match(said, /keeps no index.*The server's index is being built or is unavailable; search again in a/);
    assert.ok(await other.locator('#search-results').isHidden());
  } finally {
    await other.close();
    await bare.stop();
  }
});
