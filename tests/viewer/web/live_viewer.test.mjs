// The live viewer in Debian's chromium over the real frserver, frhost --stay and the plug-in:
// browsing, drawing, cursor values against the server's samples, RMS and phasor of known
// sinusoids, digital change jumps, refused requests, a server that is down, and Close.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { LiveStack, requireEnv } from './live_stack.mjs';
import { launchChromium } from './browser.mjs';
import { close, openViewerPage, PageSteps } from './page_steps.mjs';

// 80 samples a 50 Hz cycle; "Pulse" changes at samples 1000 and 2000.
const kSine = { group: 'FR03', name: 'SINE_50HZ', channels: 3, samples: 4000, rate: 4000 };
// The demo's recordings trigger 100 ms after their first sample, and the axis counts from the trigger.
const kFault = { group: 'FR01', file: 'FR01_20260314_092653_AG.cfg', samples: 1600, intervalMs: 0.25, triggerMs: 100 };
const kWhole = [-kFault.triggerMs, (kFault.samples - 1) * kFault.intervalMs - kFault.triggerMs];

let stack, browser, page;
const queries = [];  // the page's query requests: files, channels, waveform
const consoleErrors = [];  // a refused script, style or request of the page shows here
const artifacts = requireEnv('FR_ARTIFACTS');

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  stack = await new LiveStack([kSine]).start();
  browser = await launchChromium();
  page = await openViewerPage(browser, stack.url, consoleErrors, (opened) => opened.on('request', (r) => {
    const m = /\/api\/(files|channels|waveform)$/.exec(new URL(r.url()).pathname);
    if (m) queries.push(m[1]);
  }));
  steps = new PageSteps(page);
});

after(async () => {
  await browser?.close();
  await stack?.stop();
});

let steps;
const openRecording = (group, file) => steps.openRecording(group, file);
const draw = () => steps.draw();
const pickChannels = (filters) => steps.pickChannels(filters);
const clickAt = (fraction, shift) => steps.clickAt(fraction, shift);
const cellValue = (channel, cls) => steps.cellValue(channel, cls);
const range = () => steps.range();
const exported = (button) => steps.exported(button);

// The server's own samples of channels, as the plug-in asks for them.
async function serverSamples(group, file, channels) {
  const response = await fetch(`http://127.0.0.1:${stack.serverPort}/getFileInfo`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ fileName: file, groupName: group, type: 'ALL', channeltype: 0, channelList: channels }),
  });
  const reply = await response.json();
  assert.equal(reply.result, 200);
  return reply.comDataList.map((row) => row.map(Number));
}

test('the groups of the table and the first group\'s files are listed', async () => {
  const codes = await page.locator('#groups button').evaluateAll((bs) => bs.map((b) => b.dataset.code));
  assert.deepEqual(codes, ['FR02', 'FR01', 'FR03']);
  assert.match(await page.locator('#groups button').first().textContent(), /^1FR02.*Transformer T1 recorder$/);
  assert.ok(await page.locator('#files button').count() > 0);
});

test('picked channels are drawn on one time axis over the whole recording', async () => {
  await openRecording(kFault.group, kFault.file);
  assert.match(await page.textContent('#recording-info'), /1600 samples · 8 analogue, 8 digital/);
  await pickChannels(['UA', 'IA', 'Trip']);
  await draw();
  const names = await page.locator('.strip-head .channel-name').allTextContents();
  assert.deepEqual(names, ['UA', 'IA']);
  assert.deepEqual(await page.locator('.strip-head .channel-unit').allTextContents(), ['(kV)', '(A)']);
  const traces = await page.locator('.strip').evaluateAll((ss) => ss.map((s) => Number(s.dataset.traces)));
  assert.deepEqual(traces, [1, 1, 3]);
  assert.deepEqual(await range(), kWhole);
  const shown = await page.locator('#readout-body tr').evaluateAll((rs) => rs.map((r) => r.dataset.channel));
  assert.deepEqual(shown, ['UA', 'IA', 'Trip A', 'Trip B', 'Trip C']);
  assert.deepEqual(consoleErrors, []);

  // Dragging across a quarter of the strip zooms to that span; the wheel zooms out; 0 resets.
  const box = await page.locator('.strip .u-over').first().boundingBox();
  await page.mouse.move(box.x + box.width * 0.25, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.5, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  const [min, max] = await range();
  assert.ok(Math.abs(min - (99.94 - kFault.triggerMs)) < 2, `zoomed start: ${min}`);
  close(max, 99.9, 0.02, 'zoomed end');
  await page.mouse.wheel(0, 100);
  const [outMin, outMax] = await range();
  assert.ok(outMin < min && outMax > max, `the wheel zooms out: ${outMin}..${outMax}`);
  await page.keyboard.press('0');
  assert.deepEqual(await range(), kWhole);
});

test('the values at the cursors are the samples the server holds', async () => {
  const [ua, ia] = await serverSamples(kFault.group, kFault.file, ['UA', 'IA']);
  await clickAt(0.3);
  await clickAt(0.6, true);
  await page.keyboard.press('ArrowRight');  // cursor 1 stays the active one
  const c1 = await steps.cursor(1), c2 = await steps.cursor(2);
  const i1 = c1.index, i2 = c2.index;
  assert.ok(i1 > 0 && i2 > i1, `cursors at samples ${i1} and ${i2}`);
  close(c1.ms, i1 * kFault.intervalMs - kFault.triggerMs, 1e-9, 'cursor 1 time');
  close(c2.ms, i2 * kFault.intervalMs - kFault.triggerMs, 1e-9, 'cursor 2 time');
  close(await page.getAttribute('#cursor-delta', 'data-value') * 1, c2.ms - c1.ms, 1e-9, 'cursor difference');
  assert.equal(await cellValue('UA', 'c1-value'), ua[i1]);
  assert.equal(await cellValue('IA', 'c1-value'), ia[i1]);
  assert.equal(await cellValue('UA', 'c2-value'), ua[i2]);
  assert.equal(await cellValue('IA', 'c2-value'), ia[i2]);
  await page.screenshot({ path: join(artifacts, 'live_viewer_fault_1280x800.png') });
});

test('RMS and phasor of known sinusoids at 50 Hz, angles against the chosen channel', async () => {
  await openRecording(kSine.group, `${kSine.name}.cfg`);
  await pickChannels(['S', 'Pulse']);
  await draw();
  await clickAt(0.5);
  for (const k of [1, 2, 3]) {
    const name = `S${k} (V)`;
    close(await cellValue(name, 'c1-rms'), (100 * k) / Math.SQRT2, 0.005, `${name} RMS`);
    close(await cellValue(name, 'c1-magnitude'), (100 * k) / Math.SQRT2, 0.005, `${name} phasor magnitude`);
  }
  assert.equal(await cellValue('S1 (V)', 'c1-angle'), 0);
  close(await cellValue('S2 (V)', 'c1-angle'), -30, 0.005, 'S2 against S1');
  close(await cellValue('S3 (V)', 'c1-angle'), -60, 0.005, 'S3 against S1');
  await page.selectOption('#reference', 'S3 (V)');
  close(await cellValue('S1 (V)', 'c1-angle'), 60, 0.005, 'S1 against S3');
  // One 60 Hz cycle is 5/6 of a 50 Hz one: the window and so the RMS change.
  const rms50 = await cellValue('S1 (V)', 'c1-rms');
  await page.selectOption('#frequency', '60');
  assert.notEqual(await cellValue('S1 (V)', 'c1-rms'), rms50);
  await page.selectOption('#frequency', '50');
});

test('the cursor jumps to the next and previous change of a digital channel', async () => {
  await page.selectOption('#digital-jump', 'Pulse');
  await page.click('input[name="cursor"][value="0"]');
  await clickAt(0.1);
  const expectMs = async (index) => assert.equal((await steps.cursor(1)).index, index, `cursor at sample ${index}`);
  await page.keyboard.press('n');
  await expectMs(1000);
  assert.equal(await page.textContent('#readout-body tr[data-channel="Pulse"] td.c1-value'), 'on');
  await page.keyboard.press('n');
  await expectMs(2000);
  await page.click('#prev-change');
  await expectMs(1000);
  await page.keyboard.press('p');
  assert.match(await page.textContent('#message'), /does not change before the cursor/);
});

test('what is shown exports as CSV samples, an SVG drawing and a PNG picture', async () => {
  await page.keyboard.press('0');
  const lines = (await exported('#export-csv')).toString('utf8').trimEnd().split('\r\n');
  assert.equal(lines[0], '\uFEFFtime (ms) from the trigger,date and time,S1 (V),S2 (V),S3 (V),Pulse');
  assert.equal(lines.length, 1 + kSine.samples);
  assert.deepEqual(lines[1001].split(',').slice(0, 2), ['250', '2026-01-02 03:04:05.250000']);
  assert.equal(lines[1001].split(',')[5], '1');
  const svg = (await exported('#export-svg')).toString('utf8');
  assert.match(svg, /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg"/);
  assert.equal((svg.match(/<polyline /g) ?? []).length, 4);
  for (const name of ['S1 (V)', 'S3 (V)', 'Pulse']) assert.ok(svg.includes(`>${name}</text>`), name);
  const png = await exported('#export-png');
  assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  await page.screenshot({ path: join(artifacts, 'live_viewer_sine_1280x800.png') });
  await page.setViewportSize({ width: 640, height: 800 });
  await page.screenshot({ path: join(artifacts, 'live_viewer_640.png'), fullPage: true });
  await page.setViewportSize({ width: 1280, height: 800 });
});

// A raw request, so that the Host header can be anything.
function get(path, host) {
  const { port } = new URL(stack.url);
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path, headers: { Host: host ?? `127.0.0.1:${port}` } }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', reject);
    req.end();
  });
}

test('requests without the secret or with a foreign Host are refused', async () => {
  const { pathname, port } = new URL(stack.url);
  assert.equal(await get(`${pathname}api/session`), 200);
  assert.equal(await get('/api/session'), 403);
  assert.equal(await get(`/${'0'.repeat(32)}/api/session`), 403);
  assert.equal(await get(`${pathname}api/session`, `evil.example:${port}`), 403);
  assert.equal(await get(`${pathname}api/session`, `localhost:${port}`), 403);
});

test('a query while the fault-record server is down shows a message naming the cause, over the page', async () => {
  const layout = async () => page.locator('.layout').evaluate((l) => l.getBoundingClientRect().top);
  const before = await layout();
  await stack.stopServer();
  await page.click('#groups button[data-code="FR02"]');
  await page.waitForSelector('#message:not([hidden])');
  assert.equal(await page.getAttribute('#message', 'data-cause'), 'server-down');
  assert.match(await page.textContent('#message'), /^Fault-record server down or refusing: no file list arrived.*log/);
  assert.equal(await layout(), before, 'the message moves nothing');
});

test('Close ends the host: CloseDialog ran and no query came after it', async () => {
  await page.click('#close');
  assert.deepEqual(await stack.hostExit, { code: 0, signal: null });
  const closed = stack.hostLines.find((l) => /live viewer in window 0x[0-9a-f]+ closed after \d+ queries/.test(l));
  assert.ok(closed, stack.hostLines.join('\n'));
  // The library ran the page's queries and no other; the plug-in logs each waveform query it ran.
  assert.equal(Number(/after (\d+) queries/.exec(closed)[1]), queries.length);
  const log = readFileSync(stack.pluginLog(), 'utf8');
  const waveformQueries = queries.filter((q) => q === 'waveform').length;
  assert.equal((log.match(/GetFRFileDetail SendReq Begin/g) ?? []).length, waveformQueries);
  assert.ok(stack.hostErrors.some((l) => /plug-in destroyed/.test(l)), stack.hostErrors.join('\n'));
  // The host may end before the page has read the answer it was sent.
  await page.waitForFunction(() => /viewer is closed/.test(document.querySelector('#message').textContent));
});
