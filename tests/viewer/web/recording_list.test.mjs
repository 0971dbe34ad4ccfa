// The recordings list in Debian's chromium over the real frserver, frhost --stay and the plug-in,
// with a group of 3,000 recordings of fr_many_recordings (recording k starts 1013 k seconds after
// 2026-01-01 00:00:00; every tenth from k = 3 has a C37.232 name, every fiftieth from k = 7 a name
// without a time): only the rows in sight are in the document; keys, order, filter, date range.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { LiveStack } from './live_stack.mjs';
import { launchChromium } from './browser.mjs';
import { openViewerPage } from './page_steps.mjs';

const kGroup = 'FR03';
const kCount = 3000;
const kStep = 1013;  // seconds between recordings
const two = (n) => String(n).padStart(2, '0');

// The name and the start time of recording k, worked out here as the usage of the writer says.
function recording(k) {
  const t = new Date(Date.UTC(2026, 0, 1) + k * kStep * 1000);
  const [y, mo, d, h, mi, s] = [t.getUTCFullYear(), t.getUTCMonth() + 1, t.getUTCDate(), t.getUTCHours(),
    t.getUTCMinutes(), t.getUTCSeconds()];
  const time = `${y}-${two(mo)}-${two(d)} ${two(h)}:${two(mi)}:${two(s)}`;
  if (k % 50 === 7) return { name: `bay_${k}.cfg`, time: null };
  if (k % 10 === 3) {
    const millis = String(k % 1000).padStart(3, '0');
    return { name: `${two(y % 100)}${two(mo)}${two(d)},${two(h)}${two(mi)}${two(s)}${millis},` +
      `+1h,Station ${k},Dev,Co.cfg`, time };
  }
  return { name: `REC_${y}${two(mo)}${two(d)}_${two(h)}${two(mi)}${two(s)}_${k}.cfg`, time };
}

// The recordings with a time in their names, newest first.
function newestFirst() {
  return [...Array(kCount).keys()].reverse().map(recording).filter((r) => r.time);
}

let stack, browser, page;
const consoleErrors = [];

before(async () => {
  // Without the server's index: every time comes from the name.
  const options = { manyRecordings: { group: kGroup, count: kCount }, serverArgs: ['--no-index'] };
  stack = await new LiveStack([], options).start();
  browser = await launchChromium();
  page = await openViewerPage(browser, stack.url, consoleErrors);
  await page.click(`#groups button[data-code="${kGroup}"]`);
  await page.waitForSelector(`#file-count[data-shown="${kCount}"]`);
});

after(async () => {
  await browser?.close();
  await stack?.stop();
});

// The rows in the document, top to bottom: [name, time text].
async function rows() {
  return page.$$eval('#files .recording-row', (nodes) => nodes
    .sort((a, b) => Number(a.dataset.position) - Number(b.dataset.position))
    .map((n) => [n.dataset.file, n.querySelector('.recording-time').textContent]));
}

// The first row of the order (the list scrolled to its top).
async function firstRow() {
  await page.$eval('#files', (list) => { list.scrollTop = 0; });
  await page.waitForSelector('#files .recording-row[data-position="0"]');
  return page.getAttribute('#files .recording-row[data-position="0"]', 'data-file');
}

async function activeName() {
  return page.$eval('#files .recording-row.active', (n) => n.dataset.file);
}

// The rows wholly in sight of the list, top to bottom.
async function rowsInSight() {
  return page.$eval('#files', (list) => {
    const box = list.getBoundingClientRect();
    return [...list.querySelectorAll('.recording-row')].filter((n) => {
      const r = n.getBoundingClientRect();
      return r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5;
    }).sort((a, b) => Number(a.dataset.position) - Number(b.dataset.position)).map((n) => n.dataset.file);
  });
}

async function choose({ text = '', sort = 'time-desc', from = '', to = '' } = {}) {
  await page.fill('#file-filter', text);
  await page.selectOption('#file-sort', sort);
  if (await page.isHidden('#file-range')) await page.click('#file-dates');
  await page.fill('#file-from', from);
  await page.fill('#file-to', to);
}

test('3,000 recordings: a few dozen rows in the document, newest first, each with its time', async () => {
  await choose();
  const shown = await rows();
  assert.ok(shown.length > 3 && shown.length < 40, `${shown.length} rows in the document`);
  assert.equal(await page.textContent('#file-count'), String(kCount));
  const newest = recording(kCount - 1);
  assert.equal(shown[0][0], newest.name);
  assert.ok(shown[0][1].startsWith(newest.time), shown[0][1]);
  // The C37.232 name of k = 2993 gives its milliseconds and time code.
  const c37 = shown.find(([name]) => name === recording(2993).name);
  assert.ok(c37, 'k = 2993 is among the first rows');
  assert.ok(c37[1].startsWith(`${recording(2993).time}.993`), c37[1]);
  assert.match(c37[1], /\(\+1h\)/);
  // Scrolled to the middle: the rows there are in the document, those at the top are not.
  await page.$eval('#files', (list) => { list.scrollTop = list.scrollHeight / 2; });
  await page.waitForFunction(() => !document.querySelector('#files .recording-row[data-position="0"]'));
  const middle = await rows();
  assert.ok(middle.length < 40);
  assert.ok(!middle.some(([name]) => name === newest.name));
  assert.deepEqual(consoleErrors, []);
});

test('the wheel scrolls the list, and the rows in sight follow it without a gap', async () => {
  await choose();
  await page.$eval('#files', (list) => { list.scrollTop = 0; });
  const box = await page.locator('#files').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  for (let k = 0; k < 5; ++k) await page.mouse.wheel(0, 400);
  await page.waitForFunction(() => document.querySelector('#files').scrollTop >= 1000);
  await page.waitForFunction(() => !document.querySelector('#files .recording-row[data-position="0"]'));
  const sight = await rowsInSight();
  assert.ok(sight.length >= 2, `${sight.length} rows wholly in sight`);
  const scrollTop = await page.$eval('#files', (l) => l.scrollTop);
  const rowHeight = await page.$eval('#files .recording-row', (n) => n.getBoundingClientRect().height);
  // The row at the top of the view is the one its position gives.
  const firstPosition = Math.ceil(scrollTop / rowHeight - 0.01);
  assert.equal(sight[0], newestFirst()[firstPosition].name);
});

test('up, down, page down, home and end move the keyboard\'s row; Enter opens it', async () => {
  await choose();
  await page.focus('#files');
  await page.keyboard.press('Home');
  assert.equal(await activeName(), recording(kCount - 1).name);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowUp');
  assert.equal(await activeName(), recording(kCount - 2).name);
  const perPage = (await rowsInSight()).length;
  await page.keyboard.press('PageDown');
  const afterPage = await activeName();
  const position = newestFirst().findIndex((r) => r.name === afterPage);
  assert.ok(position > 2 && position <= 1 + perPage, `a page down from the second row went to row ${position}`);
  assert.ok((await rowsInSight()).includes(afterPage), 'the row is in sight');
  // The last: the names without a time, after all others, in name order.
  const undated = [...Array(kCount).keys()].map(recording).filter((r) => !r.time).map((r) => r.name).sort();
  await page.keyboard.press('End');
  assert.equal(await activeName(), undated.at(-1));
  assert.ok((await rowsInSight()).includes(undated.at(-1)));
  await page.keyboard.press('Home');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#channels-section:not([hidden])');
  const picked = await page.getAttribute('#files .recording-row[aria-current="true"]', 'data-file');
  assert.equal(picked, recording(kCount - 1).name);
  // The page's own keys are not taken by the list once the focus is elsewhere.
  assert.deepEqual(consoleErrors, []);
});

test('the order: oldest first, and by name either way', async () => {
  await choose({ sort: 'time-asc' });
  assert.equal(await firstRow(), recording(0).name);
  await choose({ sort: 'name-asc' });
  // Digits before capitals before small letters: the first C37.232 name of 1 January.
  assert.equal(await firstRow(), recording(3).name);
  await choose({ sort: 'name-desc' });
  const undated = [...Array(kCount).keys()].map(recording).filter((r) => !r.time).map((r) => r.name).sort();
  assert.equal(await firstRow(), undated.at(-1));
});

test('the filter goes over the whole list: a text, a day range, both', async () => {
  await choose({ text: 'station 13,' });
  assert.deepEqual((await rows()).map(([n]) => n), [recording(13).name]);
  assert.equal(await page.textContent('#file-count'), `1 of ${kCount}`);
  // 2 January: recordings 86 to 170, less the two of them without a time in the name.
  await choose({ from: '2026-01-02', to: '2026-01-02' });
  assert.equal(await page.getAttribute('#file-count', 'data-shown'), String(170 - 86 + 1 - 2));
  assert.equal(await firstRow(), recording(170).name);
  await choose({ text: 'REC_', from: '2026-01-02', to: '2026-01-02', sort: 'time-asc' });
  const expected = [];
  for (let k = 86; k <= 170; ++k) if (recording(k).name.startsWith('REC_')) expected.push(k);
  assert.equal(await page.getAttribute('#file-count', 'data-shown'), String(expected.length));
  assert.equal(await firstRow(), recording(expected[0]).name);
  await choose({ text: 'no such recording' });
  assert.equal(await page.getAttribute('#files .recording-sizer', 'data-empty'), 'No recording matches the filter.');
  // Closing the day range drops it.
  await choose({ from: '2026-01-02', to: '2026-01-02' });
  await page.focus('#file-filter');  // away from the day's input, whose picker a click would close first
  await page.click('#file-dates');
  assert.equal(await page.getAttribute('#file-count', 'data-shown'), String(kCount));
  assert.deepEqual(consoleErrors, []);
});
