// Drives the live viewer in chromium for bench_live: each input line "GROUP FILE" draws every
// analogue channel of that recording and answers the page's own time from request to drawn, in
// milliseconds, the part of it until the replies were read and the part the fault analysis took,
// on one output line ("error: ..." when it failed).
import { createInterface } from 'node:readline';
import { launchChromium } from '../../tests/browser/browser.mjs';

const url = process.argv[2];
const browser = await launchChromium();
const page = await browser.context.newPage();
await page.goto(url);
await page.waitForSelector('body[data-ready="true"]');

let shown = '';
async function drawAll(group, file) {
  if (shown !== `${group}/${file}`) {
    await page.click(`#groups button[data-code="${group}"]`);
    await page.click(`#files button[data-file="${file}"]`);
    await page.waitForSelector('#channels-section:not([hidden])');
    await page.evaluate(() => {
      for (const box of document.querySelectorAll('#analog-list input')) box.checked = true;
      for (const box of document.querySelectorAll('#digital-list input')) box.checked = false;
    });
    shown = `${group}/${file}`;
  }
  const count = Number(await page.getAttribute('body', 'data-draw-count') ?? 0);
  await page.click('#draw');
  await page.waitForSelector(`body[data-draw-count="${count + 1}"]`, { timeout: 120000 });
  const message = await page.locator('#message').textContent();
  if (message) throw new Error(message);
  const times = await page.evaluate(() => [document.body.dataset.drawMs, document.body.dataset.fetchMs,
                                             document.body.dataset.analysisMs]);
  return times.join(' ');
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
