// The recordings list over frserver's index, in Debian's chromium over the real frserver, frhost
// --stay and the plug-in: the index's start times, also of names without one.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { LiveStack } from './live_stack.mjs';
import { launchChromium } from './browser.mjs';
import { openViewerPage } from './page_steps.mjs';

const kGroup = 'FR03';
const kCount = 200;  // fr_many_recordings: recording k starts 1013 k s after 2026-01-01 00:00:00

let stack, browser, page;
const consoleErrors = [];

before(async () => {
  stack = await new LiveStack([], { manyRecordings: { group: kGroup, count: kCount } }).start();
  await stack.indexComplete();
  browser = await launchChromium();
  page = await openViewerPage(browser, stack.url, consoleErrors);
  await page.click(`#groups button[data-code="${kGroup}"]`);
  await page.waitForSelector(`#file-count[data-shown="${kCount}"]`);
  // The index's times have come when the first row's time is not the name's.
  await page.waitForFunction(() => {
    const row = document.querySelector('#files .recording-row[data-position="0"]');
    return row && !row.textContent.includes('from the name');
  });
});

after(async () => {
  await browser?.close();
  await stack?.stop();
});

test('the rows give the index\'s start times, also for names without one, and sort by them', async () => {
  // bay_157 (k = 157) is the newest name without a time in it: 157 * 1013 s = 1 d 20:10:41.
  await page.fill('#file-filter', 'bay_157');
  assert.equal(await page.textContent('#files .recording-row .recording-time'), '2026-01-02 20:10:41.000000');
  await page.fill('#file-filter', '');
  await page.$eval('#files', (list) => { list.scrollTop = 0; });
  assert.equal(await page.getAttribute('#files .recording-row[data-position="0"]', 'data-file'),
               `REC_20260103_075947_${kCount - 1}.cfg`);
  assert.deepEqual(consoleErrors, []);
});
