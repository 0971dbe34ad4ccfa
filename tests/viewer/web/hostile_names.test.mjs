// The live viewer in Debian's chromium over a recording whose names are hostile: a channel
// padded with zero bytes, control characters in the station and a channel, bidirectional
// controls that would reorder the text around them, and a name of 10,000 characters.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { LiveStack } from './live_stack.mjs';
import { launchChromium } from './browser.mjs';
import { openViewerPage, PageSteps } from './page_steps.mjs';

const kLong = `U${'x'.repeat(9999)}`;
const kAnalogue = ['IA\0\0\0', 'IB\u202Egnp.exe', 'UC\u0001', kLong];

// An ASCII 1999 recording of four analogue channels and one digital, 1 kHz, 40 samples.
function writeHostileRecording(folder) {
  const lines = ['Sta\u0001tion,Dev\u202E1,1999', `${kAnalogue.length + 1},${kAnalogue.length}A,1D`];
  kAnalogue.forEach((name, i) => lines.push(`${i + 1},${name},A,,A,1,0,0,-32767,32767,1,1,P`));
  lines.push('1,Trip\u0007,,,0', '50', '1', '1000,40', '07/06/1998,08:15:00.000000', '07/06/1998,08:15:00.010000',
             'ASCII', '1');
  writeFileSync(join(folder, 'HOSTILE.cfg'), `${lines.join('\r\n')}\r\n`);
  const rows = [];
  for (let n = 0; n < 40; ++n) rows.push([n + 1, n * 1000, n, -n, 2 * n, 3 * n, n >= 20 ? 1 : 0].join(','));
  writeFileSync(join(folder, 'HOSTILE.dat'), `${rows.join('\r\n')}\r\n`);
}

let stack, browser, page, steps;
const consoleErrors = [];

before(async () => {
  stack = await new LiveStack().start();
  writeHostileRecording(join(stack.root, 'data', 'FR01'));
  browser = await launchChromium();
  page = await openViewerPage(browser, stack.url, consoleErrors);
  steps = new PageSteps(page);
  await steps.openRecording('FR01', 'HOSTILE.cfg');
});

after(async () => {
  await browser?.close();
  await stack?.stop();
});

test('a name padded with zero bytes is listed and drawn as the name it pads', async () => {
  const listed = await page.$$eval('#analog-list li', (items) => items.map((li) => li.dataset.name));
  assert.deepEqual(listed.slice(0, 3), ['IA', 'IB\u202Egnp.exe', 'UC\u0001']);
  await steps.draw();
  assert.ok(await page.locator('#message').isHidden(), await page.textContent('#message'));
  const drawn = await page.$$eval('.strip', (strips) => strips.map((s) => s.dataset.channels));
  assert.ok(drawn.some((c) => c.split('|').includes('IA')), drawn.join(' / '));
  assert.deepEqual(consoleErrors, []);
});

test('bidirectional and control characters are shown, each name isolated', async () => {
  const name = page.locator('#analog-list li[data-name="IB\u202Egnp.exe"] .channel-name');
  assert.equal(await name.textContent(), 'IB⟦RLO⟧gnp.exe');
  assert.equal(await name.evaluate((e) => getComputedStyle(e).unicodeBidi), 'isolate');
  assert.equal(await page.textContent('#analog-list li[data-name="UC\u0001"] .channel-name'), 'UC␁');
  const row = page.locator('#readout-body tr[data-channel="IB\u202Egnp.exe"] th');
  assert.match(await row.textContent(), /^IB⟦RLO⟧gnp\.exe/);
  assert.equal(await row.evaluate((e) => getComputedStyle(e).unicodeBidi), 'isolate');
  const title = await page.textContent('#recording-title');
  assert.ok(title.includes('Sta␁tion') && title.includes('Dev⟦RLO⟧1'), title);
  const texts = await page.evaluate(() => document.body.innerText);
  assert.doesNotMatch(texts, /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u202A-\u202E\u2066-\u2069]/);
});

test('a name of 10,000 characters is cut in the layout and whole on hover', async () => {
  const width = page.viewportSize().width;
  const listed = page.locator(`#analog-list li[data-name="${kLong}"] .channel-name`);
  assert.equal(await listed.getAttribute('title'), kLong);
  assert.ok((await listed.boundingBox()).width < 600);
  const strip = page.locator('.strip').filter({ has: page.locator(`.channel-name[title="${kLong}"]`) });
  for (const button of await strip.locator('.strip-head button').all()) {
    const box = await button.boundingBox();
    assert.ok(box && box.x + box.width <= width, `a strip button out of view at ${box?.x}`);
  }
  const row = page.locator(`#readout-body tr[data-channel="${kLong}"] th`);
  assert.ok((await row.boundingBox()).width < 400, 'the readout keeps its width');
  assert.ok((await row.getAttribute('title')).startsWith(kLong));
  assert.ok((await page.locator('#readout').boundingBox()).width <= width);
});

test('the SVG opens in a strict XML parser and no export holds a control character', async () => {
  const svg = (await steps.exported('#export-svg')).toString('utf8');
  const errors = await page.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    return [...doc.getElementsByTagName('parsererror')].map((e) => e.textContent);
  }, svg);
  assert.deepEqual(errors, []);
  const csv = (await steps.exported('#export-csv')).toString('utf8');
  for (const [what, text] of [['SVG', svg], ['CSV', csv.replace(/\r\n/g, '')]]) {
    assert.doesNotMatch(text, /[\u0000-\u0008\u000A-\u001F\u202A-\u202E\u2066-\u2069]/, what);
  }
  assert.ok(csv.includes('UC␁') && csv.includes('IB⟦RLO⟧gnp.exe'), csv.split('\r\n')[0].slice(0, 200));
  assert.deepEqual(consoleErrors, []);
});
