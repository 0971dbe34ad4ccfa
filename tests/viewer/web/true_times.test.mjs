// The live viewer in Debian's chromium over the real frserver, frhost --stay and the plug-in,
// on recordings whose details and sample times are known (fr_known_recordings): every sample
// at its true time at the cursors and in the CSV export, the recording's power frequency,
// units, phases, station and trigger, RMS of known sines in each rate segment, the refusal at
// a low rate, Shift+click, the exports, the demo's two-rate recording at its true length, and
// a late answer dropped.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { LiveStack, requireEnv } from './live_stack.mjs';
import { launchChromium } from './browser.mjs';
import { close, holdNext, hookCount, openViewerPage, PageSteps, waitForHookCount } from './page_steps.mjs';

const kGroup = 'FR03';
const kStart = { ns: 123456789n, text: '2026-04-01 12:00:00.' };  // of KNOWN_3RATE_60HZ

// Time of sample n (1-based) of KNOWN_3RATE_60HZ in ms from its first sample: 1200 Hz to
// sample 121, 4800 Hz to 601, 600 Hz to 781.
function threeRateMs(n) {
  if (n <= 121) return ((n - 1) * 1000) / 1200;
  if (n <= 601) return 100 + ((n - 121) * 1000) / 4800;
  return 200 + ((n - 601) * 1000) / 600;
}

// Its date and time, at the nanoseconds the file gives.
function threeRateStamp(n) {
  const ns = kStart.ns + BigInt(Math.round(threeRateMs(n) * 1e6));
  return `${kStart.text}${String(ns).padStart(9, '0')}`;
}

let stack, browser, page, steps;
const consoleErrors = [];
const artifacts = requireEnv('FR_ARTIFACTS');

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  // The operator's unit table overrides the recording's own "A" of IN.
  stack = await new LiveStack([], { knownRecordings: kGroup, units: 'VA=kV,IN=mA' }).start();
  browser = await launchChromium();
  page = await openViewerPage(browser, stack.url, consoleErrors);
  steps = new PageSteps(page);
});

after(async () => {
  await browser?.close();
  await stack?.stop();
});

test('a recording of three rates: its units, phases, 60 Hz, station, start and trigger are shown', async () => {
  await steps.openRecording(kGroup, 'KNOWN_3RATE_60HZ.cfg');
  assert.equal(await page.inputValue('#frequency'), '60');
  const details = await page.locator('#analog-list .channel-detail').allTextContents();
  assert.match(details[0], /kV · phase A, circuit Bus 1$/);
  assert.match(details[1], / A · phase A, circuit Feeder 2$/);
  assert.match(details[2], / mA · phase N, circuit Feeder 2$/);
  const rates = '1200 Hz to sample 121, 4800 Hz to sample 601, 600 Hz to sample 781 · line 60 Hz';
  assert.match(await page.textContent('#recording-info'), new RegExp(`Lakeside 345kV · DFR-7 · .*${rates}`));
  assert.ok(await page.isHidden('#details-note'));
  await steps.draw();
  assert.deepEqual(await page.locator('.strip-head .channel-name').allTextContents(), ['VA', 'IA', 'IN']);
  assert.deepEqual(await page.locator('.strip-head .channel-unit').allTextContents(), ['(kV)', '(A)', '(mA)']);
  assert.deepEqual(await page.locator('.strip-head .channel-phase').allTextContents(),
    ['phase A, circuit Bus 1', 'phase A, circuit Feeder 2', 'phase N, circuit Feeder 2']);
  assert.equal(await page.textContent('#recording-title'), 'FR03 / KNOWN_3RATE_60HZ.cfg — Lakeside 345kV · DFR-7');
  assert.equal(await page.textContent('#recording-times .time-start .stamp'), '2026-04-01 12:00:00.123456789');
  assert.equal(await page.textContent('#recording-times .time-trigger .stamp'), '2026-04-01 12:00:00.173456789');
  // Time from the trigger by default: the recording runs from -50 ms to 450 ms.
  assert.equal(await page.inputValue('#time-zero'), 'trigger');
  const [min, max] = await steps.range();
  close(min, -50, 1e-9, 'start of the axis');
  close(max, 450, 1e-9, 'end of the axis');
  assert.deepEqual(consoleErrors, []);
});

test('the trigger is marked where the axis reads 0', async () => {
  // The flag band above the time axis: the trigger's flag is orange, at the pixel of 0 ms.
  const colour = await page.evaluate(() => {
    const plots = document.querySelectorAll('.time-axis .u-over');
    const canvas = document.querySelector('.time-axis canvas');
    const over = plots[0].getBoundingClientRect();
    const info = document.getElementById('range-info').dataset;
    const [min, max] = [Number(info.min), Number(info.max)];
    const canvasBox = canvas.getBoundingClientRect();
    const ratio = canvas.width / canvasBox.width;
    const x = (over.left - canvasBox.left + (over.width * (0 - min)) / (max - min) + 4) * ratio;
    const y = (over.top - canvasBox.top + 2) * ratio;
    return [...canvas.getContext('2d').getImageData(Math.round(x), Math.round(y), 1, 1).data].slice(0, 3);
  });
  assert.deepEqual(colour, [255, 140, 0]);
});

test('each segment\'s samples at their true times at the cursors, with RMS and phasor of known sines', async () => {
  // [sample (1-based), its time from the trigger, the IA RMS of that segment]
  const cases = [[61, 0, 1000], [301, 87.5, 5000], [361, 100, 5000], [691, 300, 2000], [781, 450, 2000]];
  for (const [n, fromTrigger, iaRms] of cases) {
    await steps.clickAtMs(fromTrigger);
    await steps.cursorTo(1, n - 1);
    const cursor = await steps.cursor(1);
    close(cursor.ms, fromTrigger, 1e-9, `sample ${n} from the trigger`);
    close(cursor.ms, threeRateMs(n) - 50, 1e-9, `sample ${n}`);
    assert.equal(cursor.timestamp, threeRateStamp(n), `sample ${n}'s time of day`);
    assert.equal(await page.textContent('#cursor-1-time .time-of-day'), threeRateStamp(n).slice(11));
    close(await steps.cellValue('VA', 'c1-rms'), 127, 0.002, `VA RMS at sample ${n}`);
    close(await steps.cellValue('VA', 'c1-magnitude'), 127, 0.002, `VA phasor at sample ${n}`);
    close(await steps.cellValue('IA', 'c1-rms'), iaRms, 0.002, `IA RMS at sample ${n}`);
    close(await steps.cellValue('IA', 'c1-magnitude'), iaRms, 0.002, `IA phasor at sample ${n}`);
    close(await steps.cellValue('IA', 'c1-angle'), -30, 0.01, `IA against VA at sample ${n}`);
    // IN is stored on the secondary side (2000/5): primary by default, 10 A x 400.
    close(await steps.cellValue('IN', 'c1-rms'), 4000, 0.002, `IN RMS at sample ${n}`);
  }
});

test('primary values by default, secondary on the switch, from each channel\'s ratings and P/S flag', async () => {
  assert.equal(await page.inputValue('#value-scale'), 'primary');
  assert.ok(await page.isEnabled('#value-scale'));
  await steps.clickAtMs(0);
  await steps.cursorTo(1, 60);
  // [channel, primary, secondary]: VA 345000/115 and IA 2000/5 stored primary, IN 2000/5 secondary.
  const cases = [['VA', 127, 127 * 115 / 345000], ['IA', 1000, 2.5], ['IN', 4000, 10]];
  for (const [side, k] of [['secondary', 2], ['primary', 1]]) {
    await page.selectOption('#value-scale', side);
    assert.equal(await page.getAttribute('#scale-note', 'data-side'), side);
    for (const row of cases) close(await steps.cellValue(row[0], 'c1-rms'), row[k], 0.002, `${row[0]} ${side}`);
    assert.equal((await steps.cursor(1)).index, 60, 'the cursor stays');
    close(await steps.cellValue('IA', 'c1-angle'), -30, 0.01, `IA against VA, ${side}`);
  }
  assert.equal(await page.textContent('#scale-note'), '', 'every channel follows the switch');
});

test('Shift+click places the other cursor and the active one stays', async () => {
  await page.click('input[name="cursor"][value="0"]');
  await steps.clickAtMs(100);
  const first = await steps.cursor(1);
  await steps.clickAtMs(300, true);
  const second = await steps.cursor(2);
  assert.ok(second.index > first.index, `cursor 2 at ${second.index}, cursor 1 at ${first.index}`);
  assert.equal(await page.isChecked('input[name="cursor"][value="0"]'), true);
  assert.deepEqual(await steps.cursor(1), first);
  // The next click and the arrow keys move cursor 1, not the one Shift placed.
  await steps.clickAtMs(200);
  const moved = await steps.cursor(1);
  assert.notEqual(moved.index, first.index);
  assert.deepEqual(await steps.cursor(2), second);
  await page.keyboard.press('ArrowRight');
  assert.equal((await steps.cursor(1)).index, moved.index + 1);
  assert.deepEqual(await steps.cursor(2), second);
});

test('the CSV export: a byte-order mark, then every row\'s time from the trigger and its date and time', async () => {
  await page.keyboard.press('0');
  const bytes = await steps.exported('#export-csv');
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  const lines = bytes.toString('utf8').slice(1).trimEnd().split('\r\n');
  assert.equal(lines[0], 'time (ms) from the trigger,date and time,VA (kV),IA (A),IN (mA),TRIP,CB_52A');
  assert.equal(lines.length, 1 + 781);
  for (let n = 1; n <= 781; n++) {
    const [ms, stamp, , , , trip, breaker] = lines[n].split(',');
    assert.ok(Math.abs(Number(ms) - (threeRateMs(n) - 50)) < 1e-6, `row ${n}: ${ms} ms`);
    assert.equal(stamp, threeRateStamp(n), `row ${n}`);
    assert.deepEqual([trip, breaker], [n >= 61 ? '1' : '0', n < 361 ? '1' : '0'], `row ${n}'s digital states`);
  }
});

test('the SVG export carries the recording, its station and start, both cursors and the trigger', async () => {
  const svg = (await steps.exported('#export-svg')).toString('utf8');
  const headings = [...svg.matchAll(/<text class="heading"[^>]*>([^<]*)<\/text>/g)].map((m) => m[1]);
  assert.deepEqual(headings, ['KNOWN_3RATE_60HZ.cfg (FR03)', 'Station Lakeside 345kV · device DFR-7',
                              'Start 2026-04-01 12:00:00.123456789 · trigger 2026-04-01 12:00:00.173456789']);
  // One line of each marker in each of the three strips and the digital band, and a flag of
  // each above the axis.
  for (const marker of ['T', '1', '2']) {
    assert.equal((svg.match(new RegExp(`<line class="marker-${marker}"`, 'g')) ?? []).length, 4, `marker ${marker}`);
    assert.ok(svg.includes(`>${marker}</text>`), `flag ${marker}`);
  }
  assert.ok(svg.includes('>time (ms) from the trigger</text>'));
  await page.screenshot({ path: join(artifacts, 'true_times_three_rates_1280x800.png') });
});

test('time from the first sample: the same samples, shifted by the trigger\'s 50 ms', async () => {
  const before = await steps.cursor(1);
  await page.selectOption('#time-zero', 'first');
  const [min, max] = await steps.range();
  close(max - min, 500, 1e-9, 'shown span');
  assert.ok(Math.abs(min) < 1e-9, `start ${min}`);
  const after = await steps.cursor(1);
  assert.equal(after.index, before.index);
  close(after.ms, before.ms + 50, 1e-9, 'cursor from the first sample');
  assert.equal(after.timestamp, before.timestamp);
  await page.selectOption('#time-zero', 'trigger');
});

test('samples by their stamps only, a rate of 100 Hz refused for RMS, seconds on a 20 s axis', async () => {
  await steps.openRecording(kGroup, 'KNOWN_STAMPS.cff');
  await steps.draw();
  const [min, max] = await steps.range();
  close(min, -50, 1e-9, 'start of the stamped recording');
  close(max, 49.75, 1e-9, 'end of the stamped recording (sample 250, stamp 10075)');
  await steps.clickAtMs(0);
  await steps.cursorTo(1, 100);  // sample 101, stamp 2675: 1 ms after sample 100
  close((await steps.cursor(1)).ms, 25.75 - 50, 1e-9, 'sample 101');
  assert.equal((await steps.cursor(1)).timestamp, '2026-04-02 08:30:00.275750');

  await steps.openRecording(kGroup, 'KNOWN_100HZ.cfg');
  assert.equal(await page.inputValue('#frequency'), '50');
  await steps.draw();
  const [start, end] = await steps.range();
  close(end - start, 19990, 1e-9, 'a 20 s recording');
  await steps.clickAt(0.5);
  for (const part of ['rms', 'magnitude', 'angle']) {
    const cell = steps.cell('VA', `c1-${part}`);
    assert.equal(await cell.textContent(), '—');
    assert.match(await cell.getAttribute('title'),
                 /^2 samples in one 50 Hz cycle here \(100 Hz sampling\): RMS and phasor need at least 8$/);
  }
  const svg = (await steps.exported('#export-svg')).toString('utf8');
  assert.ok(svg.includes('>time (s) from the trigger</text>'), 'seconds on the axis');
  await page.screenshot({ path: join(artifacts, 'true_times_100hz_1280x800.png') });
});

test('the demo\'s recording of 5 kHz then 1 kHz is drawn at its true length of about 1000 ms', async () => {
  await steps.openRecording('FR02', 'FR02_20260310_141230_BCG.cfg');
  await steps.pickChannels(['UA', 'UB', 'UC', 'IA', 'IB', 'IC', 'Trip']);
  await steps.draw();
  const [min, max] = await steps.range();
  close(min, -100, 1e-9, 'start');
  close(max, 899.8, 1e-9, 'end: sample 2200 at 999.8 ms');
  await steps.clickAtMs(700);
  await steps.cursorTo(1, 2000);
  const cursor = await steps.cursor(1);
  close(cursor.ms, 700.8, 1e-9, 'sample 2001 from the trigger');
  assert.equal(cursor.timestamp, '2026-03-10 14:12:31.050800');
  close(await steps.cellValue('UA', 'c1-magnitude'), 127, 0.02, 'UA phasor after the fault');
  await page.screenshot({ path: join(artifacts, 'true_times_demo_two_rates_1280x800.png') });
});

test('at 1280 x 800 every strip of the demo\'s recording and the time values below them are in sight', async () => {
  const viewport = page.viewportSize();
  const boxes = await page.locator('.strip, .time-axis')
    .evaluateAll((nodes) => nodes.map((n) => n.getBoundingClientRect().toJSON()));
  assert.equal(boxes.length, 6 + 1 + 1);
  for (const box of boxes) assert.ok(box.top >= 0 && box.bottom <= viewport.height, `${JSON.stringify(box)} in sight`);
});

test('a channel list that arrives after the operator picked another group is dropped', async () => {
  const dropped = await hookCount(page, 'staleAnswers');
  await page.click(`#groups button[data-code="${kGroup}"]`);
  const held = holdNext(page, 'channels');
  await page.click('#files button[data-file="KNOWN_3RATE_60HZ.cfg"]');
  await held.seen;
  await page.click('#groups button[data-code="FR01"]');
  await page.waitForSelector('#files button[data-file="FR01_20260314_092653_AG.cfg"]');
  held.release();
  await held.answered();
  await waitForHookCount(page, 'staleAnswers', dropped + 1);
  assert.ok(await page.isHidden('#channels-section'), 'no channel list under FR01');
  assert.ok(await page.isHidden('#message'), await page.textContent('#message'));
  assert.equal(await page.textContent('#group-title'), 'of FR01');
  // The operator clicks on: FR01's recording opens and draws with its own channels.
  await page.click('#files button[data-file="FR01_20260314_092653_AG.cfg"]');
  await page.waitForSelector('#channels-section:not([hidden])');
  assert.ok((await page.locator('#analog-list li').evaluateAll((ls) => ls.map((l) => l.dataset.name))).includes('UA'));
  await steps.pickChannels(['UA']);
  await steps.draw();
  assert.match(await page.textContent('#recording-title'), /^FR01 \/ FR01_20260314_092653_AG.cfg/);
  assert.deepEqual(consoleErrors, []);
});

test('while the waveform is on its way Draw is disabled and the wait is counted in seconds', async () => {
  const waveforms = [];
  const count = (r) => { if (r.url().endsWith('/api/waveform')) waveforms.push(r.url()); };
  page.on('request', count);
  const drawn = await hookCount(page, 'draws');
  const held = holdNext(page, 'waveform');
  await page.click('#draw');
  await held.seen;
  assert.ok(await page.isDisabled('#draw'));
  await page.waitForSelector('#busy[data-seconds="1"]');
  assert.match(await page.textContent('#busy'), /^Waiting for the waveform of FR01_20260314_092653_AG.cfg… 1 s$/);
  // A second Draw, by the button or from the keyboard, asks for nothing more.
  await page.locator('#draw').dispatchEvent('click');
  await page.focus('#draw');
  await page.keyboard.press('Enter');
  held.release();
  await held.answered();
  await waitForHookCount(page, 'draws', drawn + 1);
  await page.waitForSelector('#busy', { state: 'hidden' });
  assert.ok(await page.isEnabled('#draw'));
  assert.equal(waveforms.length, 1);
  page.off('request', count);
});

test('at 640 wide Draw brings the chart into sight', async () => {
  await page.setViewportSize({ width: 640, height: 800 });
  await page.evaluate(() => window.scrollTo(0, 0));
  await steps.draw();
  await page.screenshot({ path: join(artifacts, 'true_times_640_after_draw.png') });
  // The viewer's top comes to the window's top, or as near as the page's end lets it.
  const { top, scrolled, room } = await page.locator('#viewer').evaluate((v) => ({
    top: v.getBoundingClientRect().top, scrolled: window.scrollY,
    room: document.documentElement.scrollHeight - window.innerHeight }));
  assert.ok(scrolled > 0, 'the page scrolled');
  assert.ok(Math.abs(top) < 2 || Math.abs(scrolled - room) < 2,
            `the viewer's top at ${top}, scrolled ${scrolled} of ${room}`);
  await page.setViewportSize({ width: 1280, height: 800 });
});
