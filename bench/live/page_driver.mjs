// Drives the live viewer in chromium for bench_live: each input line "GROUP FILE" opens that
// recording (its channel list, with the recording's details the library asks the server for) and
// draws every analogue channel; it answers on one output line, in milliseconds, the page's time
// from its channel request to the waveform drawn, the part of the drawing until the replies were
// read, the channel request's own time, the fault analysis' own part and the fault location's
// distance computation (-1 when none ran) ("error: ..." when it failed).
import { createInterface } from 'node:readline';
import { launchChromium } from '../../tests/viewer/web/browser.mjs';
import { drawAndWait } from '../../tests/viewer/web/page_steps.mjs';

const url = process.argv[2];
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

for await (const line of createInterface({ input: process.stdin })) {
  const [group, file] = line.trim().split(/\s+/);
  try {
    console.log(await drawAll(group, file));
  } catch (e) {
    console.log(`error: ${e.message.split('\n')[0]}`);
  }
}
await browser.close();
