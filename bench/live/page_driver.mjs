// Drives the live viewer in chromium for bench_live: each input line "GROUP FILE" opens that
// recording (its channel list, with the recording's details the library asks the server for) and
// draws every analogue channel; it answers on one output line, in milliseconds, the page's time
// from its channel request to the waveform drawn, the part of the drawing until the replies were
// read, the channel request's own time, the fault analysis' own part and the fault location's
// distance computation (-1 when none ran) ("error: ..." when it failed). "LIST" and "SEARCH" lines
// time the recordings list and the search of every group (below).
import { createInterface } from 'node:readline';
import { launchChromium } from '../../tests/viewer/web/browser.mjs';
import { drawAndWait } from '../../tests/viewer/web/page_steps.mjs';

const url = process.argv[2];
const serverPort = process.argv[3];  // frserver's, for its own answer to the page's search
const browser = await launchChromium();
const page = await browser.context.newPage();
await page.goto(url);
await page.waitForFunction(() => window.viewerTestHook?.ready === true);

let group = '';
async function drawAll(wantedGroup, file) {
  if (group !== wantedGroup) {
    await page.click(`#groups button[data-code="${wantedGroup}"]`);
    await page.waitForSelector(`#files button[data-file="${file}"]`);
    group = wantedGroup;
  }
  await page.evaluate(() => performance.clearResourceTimings());
  await page.click(`#files button[data-file="${file}"]`);
  await page.waitForSelector('#channels-section:not([hidden])');
  await page.evaluate(() => {
    for (const box of document.querySelectorAll('#analog-list input')) box.checked = true;
    for (const box of document.querySelectorAll('#digital-list input')) box.checked = false;
  });
  await drawAndWait(page, { timeout: 120000 });
  const message = await page.locator('#message').textContent();
  if (message) throw new Error(message);
  await page.waitForSelector('#fault-location[data-state="done"]', { timeout: 120000 });
  const [drawMs, fetchMs, channelsMs, analysisMs, locationMs] = await page.evaluate(() => {
    const channels = performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/api/channels')).pop();
    const { drawMs, fetchMs, analysisMs } = window.viewerTestHook.lastDraw;
    return [drawMs, fetchMs, channels ? channels.duration : NaN, analysisMs, window.viewerTestHook.locationMs ?? -1];
  });
  if (!Number.isFinite(channelsMs)) throw new Error('no channel request was timed');
  return `${channelsMs + drawMs} ${fetchMs} ${channelsMs} ${analysisMs} ${locationMs}`;
}

// "LIST GROUP OTHER": opens OTHER, then GROUP, whose list is large; answers in milliseconds the
// page's time from the library's answer to the rows painted, the time from a click on a row to
// the list's answer painted, and the library's own time for the list.
async function listTimes(listGroup, otherGroup) {
  await page.click(`#groups button[data-code="${otherGroup}"]`);
  await page.waitForSelector('#files .recording-row');
  const before = await page.evaluate(() => {
    performance.clearResourceTimings();
    return window.viewerTestHook.listShown?.at ?? -1;
  });
  await page.click(`#groups button[data-code="${listGroup}"]`);
  await page.waitForFunction((at) => {
    const shown = window.viewerTestHook.listShown;
    return shown && shown.at > at && shown.count > 1000;
  }, before, { timeout: 120000 });
  const [shownAt, answeredAt, libraryMs, clickedBefore] = await page.evaluate(() => {
    const files = performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/api/files')).pop();
    const hook = window.viewerTestHook;
    return [hook.listShown.at, files.responseEnd, files.duration, hook.listClick?.at ?? -1];
  });
  await page.click('#files .recording-row[data-position="3"]');
  await page.waitForFunction((at) => window.viewerTestHook.listClick?.at > at, clickedBefore);
  const clickMs = await page.evaluate(() => window.viewerTestHook.listClick.ms);
  await page.waitForSelector('#channels-section:not([hidden])');
  group = listGroup;
  return `${shownAt - answeredAt} ${clickMs} ${libraryMs}`;
}

// frserver's own findRecordings for body, in milliseconds; NaN while its index cannot answer.
async function findDirect(body) {
  const start = performance.now();
  const res = await fetch(`http://127.0.0.1:${serverPort}/findRecordings`, { method: 'POST', body });
  await res.text();
  return res.status === 200 ? performance.now() - start : NaN;
}

// Clicks the search's button and waits for its page painted: milliseconds on the page's clock.
function clickAndPaint(selector) {
  return page.evaluate((sel) => new Promise((resolve, reject) => {
    const status = document.getElementById('search-status');
    const start = performance.now();
    const observer = new MutationObserver(() => {
      if (status.dataset.phase === 'searching') return;
      observer.disconnect();
      if (status.dataset.phase === 'failed') reject(new Error(status.textContent));
      else requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
    });
    observer.observe(status, { attributes: true, attributeFilter: ['data-phase'] });
    document.querySelector(sel).click();
  }), selector);
}

// "SEARCH TEXT": the search of every group for TEXT, once frserver's index answers; answers in
// milliseconds frserver's own first page, the library's (api/search), the page from the click to
// the first page painted, and from More to the second painted.
async function searchTimes(text) {
  const body = JSON.stringify({ text, limit: 100 });
  let directMs = await findDirect(body);
  for (let tries = 0; !Number.isFinite(directMs) && tries < 1200; ++tries) {
    await new Promise((resolve) => setTimeout(resolve, 500));  // the index is being built
    directMs = await findDirect(body);
  }
  if (!Number.isFinite(directMs)) throw new Error('frserver\'s index did not answer within 10 minutes');
  if (await page.locator('#search').isHidden()) await page.click('#search-toggle');
  await page.fill('#search-text', text);
  await page.evaluate(() => performance.clearResourceTimings());
  const firstMs = await clickAndPaint('#search-go');
  const moreMs = await clickAndPaint('#search-more');
  const libraryMs = await page.evaluate(
    () => performance.getEntriesByType('resource').find((e) => e.name.endsWith('/api/search')).duration);
  return `${directMs} ${libraryMs} ${firstMs} ${moreMs}`;
}

for await (const line of createInterface({ input: process.stdin })) {
  const [group, file, other] = line.trim().split(/\s+/);
  try {
    const answer = group === 'LIST' ? listTimes(file, other)
      : group === 'SEARCH' ? searchTimes(file) : drawAll(group, file);
    console.log(await answer);
  } catch (e) {
    console.log(`error: ${e.message.split('\n')[0]}`);
  }
}
await browser.close();
