// The live viewer in Debian's chromium over a fault-record server that does not know the
// details request (a real server in front of frserver that answers it with 404, as another or
// an older server does): the page says so and draws on the reply's interval, as before.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { LiveStack, requireEnv } from './live_stack.mjs';
import { launchChromium } from './browser.mjs';
import { close, openViewerPage, PageSteps } from './page_steps.mjs';

const kNoDetails = 'no recording details from the server: times from the reply\'s interval';

let stack, browser, page, steps;
const consoleErrors = [];
const artifacts = requireEnv('FR_ARTIFACTS');

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  stack = await new LiveStack([], { knownRecordings: 'FR03', olderServer: true }).start();
  browser = await launchChromium();
  page = await openViewerPage(browser, stack.url, consoleErrors);
  steps = new PageSteps(page);
});

after(async () => {
  await browser?.close();
  await stack?.stop();
});

test('without the details the page says so and times the samples by the reply\'s interval', async () => {
  await steps.openRecording('FR03', 'KNOWN_STAMPS.cff');
  const note = await page.textContent('#details-note');
  assert.ok(note.startsWith(kNoDetails), note);
  assert.match(note, /\(.+\)$/, 'the note gives the reason');
  // No line frequency known: 50 Hz, the operator's to change.
  assert.equal(await page.inputValue('#frequency'), '50');
  await steps.draw();
  assert.ok((await page.textContent('#time-note')).startsWith(kNoDetails));
  assert.equal(await page.inputValue('#time-zero'), 'first');
  const triggerZero = page.locator('#time-zero option[value="trigger"]');
  assert.ok(await triggerZero.evaluate((o) => o.disabled), 'no trigger to count from');
  // 250 samples 0.25 ms apart, as the reply's one interval says (the stamps would say 99.75 ms).
  const [min, max] = await steps.range();
  assert.deepEqual([min, max], [0, 62.25]);
  assert.equal(await page.textContent('#recording-title'), 'FR03 / KNOWN_STAMPS.cff');
  assert.match(await page.textContent('#recording-times'), /^Start 2026-04-02 08:30:00\.250000$/);
  await steps.clickAtMs(25);
  const cursor = await steps.cursor(1);
  close(cursor.ms, cursor.index * 0.25, 1e-9, 'cursor on the interval');
  assert.equal(cursor.timestamp, null, 'no time of day without the details');
  assert.deepEqual(consoleErrors, []);
  await page.screenshot({ path: join(artifacts, 'older_server_1280x800.png') });
});
