// The viewer's fault analysis in Debian's chromium over the real frserver, frhost --stay and the
// plug-in, on recordings with known answers (fr_fault_recordings): the summary of each fault,
// the sequence components and the phasor diagram at a cursor, THD, overlaid strips, two
// recordings compared, and the exports carrying the diagrams.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { LiveStack, requireEnv } from './live_stack.mjs';
import { launchChromium } from './browser.mjs';
import { clickRecording, drawAndWait, holdNext, hookCount, openViewerPage, waitForHookCount } from './page_steps.mjs';

const kGroup = 'FR03';
const kCycleMs = 20;

let stack, browser, page;
const consoleErrors = [];
const artifacts = requireEnv('FR_ARTIFACTS');

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  stack = await new LiveStack().start();
  // frserver lists a group's folder at every request: recordings written now are listed.
  execFileSync(requireEnv('FR_FAULTGEN'), [join(stack.root, 'data', kGroup)], { stdio: 'inherit' });
  browser = await launchChromium({ width: 1400, height: 1000 });
  page = await openViewerPage(browser, stack.url, consoleErrors);
});

after(async () => {
  await browser?.close();
  await stack?.stop();
});

// Opens a recording of the group and draws every channel (all are picked when it opens).
async function openAndDraw(name) {
  await page.click(`#groups button[data-code="${kGroup}"]`);
  await clickRecording(page, `${name}.cfg`);
  await page.waitForSelector('#channels-section:not([hidden])');
  await drawAndWait(page);
  await page.waitForSelector('#analysis:not([hidden])');
}

function near(actual, expected, relative, what) {
  assert.ok(Math.abs(actual - expected) <= Math.abs(expected) * relative, `${what}: ${actual}, expected ${expected}`);
}

function within(actual, expected, tolerance, what) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual}, expected ${expected} ± ${tolerance}`);
}

async function number(selector, attribute = 'data-value') {
  const text = await page.locator(selector).first().getAttribute(attribute);
  assert.ok(text !== null, `${selector} has no ${attribute}`);
  return Number(text);
}

// Clicks the first strip where the axis reads ms; the active cursor lands on the nearest sample.
async function placeCursorAt(ms, shift = false) {
  const [min, max] = [await number('#range-info', 'data-min'), await number('#range-info', 'data-max')];
  const box = await page.locator('.strip .u-over').first().boundingBox();
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.click(box.x + (box.width * (ms - min)) / (max - min), box.y + box.height / 2);
  if (shift) await page.keyboard.up('Shift');
}

// Hand-worked in analysis_logic.test.mjs: phase currents at -30° from their voltages of 60 kV.
const kSummaries = [
  { name: 'FLT_AG', verdict: 'A-G', phase: 'IA', largest: 8000, clearingMs: 80, groundRatio: 0.8636 },
  { name: 'FLT_BC', verdict: 'B-C', phase: 'IB', largest: 5350.15, clearingMs: 80, groundRatio: 0 },
  { name: 'FLT_BCG', verdict: 'B-C-G', phase: 'IB', largest: 5400, clearingMs: 80, groundRatio: 0.4464 },
  { name: 'FLT_ABC', verdict: 'A-B-C', phase: 'IC', largest: 7000, clearingMs: 80, groundRatio: 0 },
  { name: 'BRK_60MS', verdict: 'A-G', phase: 'IA', largest: 8000, clearingMs: 60, groundRatio: 0.8636 },
  // The far end: 3000 A, I1 = 3800/3, I0 = 2600/3; its fault began 3 ms before its trigger.
  { name: 'END_B', verdict: 'A-G', phase: 'IA', largest: 3000, inceptionMs: -3, clearingMs: 77, groundRatio: 0.6842 },
];

test('each fault recording opens with its summary: phases, ground, inception, clearing, peaks', async () => {
  for (const c of kSummaries) {
    await openAndDraw(c.name);
    assert.equal(await page.getAttribute('#fault-summary', 'data-verdict'), c.verdict, c.name);
    // Time zero is the trigger, at the fault's inception but at the far end's.
    const inception = c.inceptionMs ?? 0;
    within(await number('#fault-verdict', 'data-inception'), inception, kCycleMs, `${c.name} inception`);
    within(await number('#fault-verdict', 'data-clearing'), c.clearingMs, kCycleMs, `${c.name} clearing`);
    within(await number('#fault-verdict', 'data-inception'), inception, 0.5, `${c.name} inception, to two samples`);
    within(await number('#fault-verdict', 'data-clearing'), c.clearingMs, 0.5, `${c.name} clearing, to two samples`);
    within(await number('#fault-verdict', 'data-ground-ratio'), c.groundRatio, 0.005, `${c.name} I0/I1`);
    const row = `#summary-phases tr[data-channel="${c.phase}"]`;
    near(await number(`${row} td.pre`), 400, 0.005, `${c.name} ${c.phase} pre-fault`);
    near(await number(`${row} td.largest`), c.largest, 0.005, `${c.name} ${c.phase} largest RMS`);
    near(Math.abs(await number(`${row} td.peak`)), c.largest * Math.SQRT2, 0.005, `${c.name} ${c.phase} peak`);
    const peakAt = await number(`${row} td.peak-at`);
    assert.ok(peakAt >= inception && peakAt < c.clearingMs, `${c.name} peak inside the fault: ${peakAt} ms`);
  }
  // BRK_60MS: the breaker's, the trip's and the start's changes, from inception; each a link.
  await openAndDraw('BRK_60MS');
  const relative = async (channel) => number(`#summary-events tr[data-channel="${channel}"] td.relative`);
  within(await relative('CB 52a'), 60, 0.5, 'breaker after inception');
  within(await relative('Trip'), 20, 0.5, 'trip after inception');
  within(await relative('Start'), 5, 0.5, 'start after inception');
  await page.click('#summary-events tr[data-channel="CB 52a"] button.jump');
  within(await number('#cursor-1-time'), 60, 1.01, 'the breaker link puts the cursor at its change');
  assert.deepEqual(consoleErrors, []);
});

// Recordings as real recorders write them; their answers are worked by hand in
// fault_cases.test.mjs on the same shapes. Time zero is the trigger, 100 ms in, at inception.
const kRealFiles = [
  { name: 'BUS_10BAY', verdict: 'A-G', circuit: 'Line 2', faults: [[0, 80]],
    status: { 'Line 2': 'faulted', Coupler: 'healthy', 'Spare 1': 'not judged (noise)',
              'Spare 2': 'not judged (noise)' } },
  { name: 'RECLOSE_3P', verdict: 'A-G', circuit: 'Line 1', faults: [[0, 80], [1080, 1160]], status: {} },
  { name: 'ISOLATED_N', verdict: 'A-G', circuit: 'Line 3', faults: [[0, 110]], status: { 'Line 2': 'healthy' } },
  { name: 'NAMES_CN', verdict: 'A-G', circuit: '线路2', faults: [[0, 80]], status: { TX: 'healthy' } },
  { name: 'REMOTE_INFEED', verdict: 'A-G', circuit: 'Line 1', faults: [[0, 80]], status: {} },
  { name: 'POLE_OPEN', verdict: 'C-G', circuit: 'Line 1', faults: [[0, 80]], status: {} },
  { name: 'VOLT_ONLY', verdict: 'A-G', circuit: 'Line 1', faults: [[0, 80]], status: {} },
  // The trigger at the first sample: the fault 150 ms after it.
  { name: 'TRIG_FIRST', verdict: 'A-G', circuit: 'Line 1', faults: [[150, 230]], status: {} },
  { name: 'TWO_SETS', verdict: 'A-G', circuit: 'Line 2', faults: [[50, 130]], status: { 'Line 1': 'healthy' } },
];

test('real recorders\' files: the verdict names the circuit; every fault listed; noise sets not judged', async () => {
  for (const c of kRealFiles) {
    await openAndDraw(c.name);
    assert.equal(await page.getAttribute('#fault-summary', 'data-verdict'), c.verdict, c.name);
    assert.equal(await page.getAttribute('#fault-verdict', 'data-circuit'), c.circuit, c.name);
    assert.match(await page.textContent('#fault-verdict .fault-kind'),
                 new RegExp(`${c.verdict} fault on ${c.circuit}`));
    within(await number('#fault-verdict', 'data-inception'), c.faults[0][0], 0.5, `${c.name} inception`);
    within(await number('#fault-verdict', 'data-clearing'), c.faults[0][1], 0.5, `${c.name} clearing`);
    if (c.faults.length > 1) {
      const items = page.locator('#summary-faults li');
      assert.equal(await items.count(), c.faults.length, `${c.name} faults`);
      for (const [k, [inception, clearing]] of c.faults.entries()) {
        within(Number(await items.nth(k).getAttribute('data-inception')), inception, 0.5, `${c.name} fault ${k + 1}`);
        within(Number(await items.nth(k).getAttribute('data-clearing')), clearing, 0.5, `${c.name} fault ${k + 1}`);
      }
    }
    for (const [circuit, status] of Object.entries(c.status)) {
      assert.equal(await page.getAttribute(`#summary-circuits li[data-circuit="${circuit}"]`, 'data-status'), status,
                   `${c.name} ${circuit}`);
    }
  }
  await page.locator('#fault-summary').scrollIntoViewIfNeeded();
  await page.screenshot({ path: join(artifacts, 'fault_analysis_names_cn.png') });
  assert.deepEqual(consoleErrors, []);
});

test('after Draw the cursors stand a cycle into the fault and a cycle before it; every strip has a scale', async () => {
  await openAndDraw('FLT_AG');
  within(await number('#cursor-1-time'), kCycleMs, 0.5, 'cursor 1 a cycle after the inception');
  within(await number('#cursor-2-time'), -kCycleMs, 0.5, 'cursor 2 a cycle before it');
  assert.ok(await page.isChecked('input[name="cursor"][value="0"]'), 'cursor 1 active');
  // The analysis shows the fault at once: the fault's I2 at cursor 1, the load at cursor 2.
  const sequence = (k, cls) => number(`#sequence-body tr[data-set="Line 1 I"][data-cursor="${k}"] td.${cls}`);
  near(await sequence(1, 'seq-negative'), 2533.33, 0.005, 'I2');
  near(await sequence(2, 'seq-positive'), 400, 0.005, 'I1 before');
  near(await number('#phasors svg[data-cursor="1"] .phasor-arrow[data-channel="IA"]', 'data-magnitude'), 8000, 0.005,
       'IA in the phasor diagram');
  assert.match(await page.textContent('#harmonic-summary'), /ending at cursor 1|THD/);
  // Compact strips: each value axis carries at least two round values, the fault current's too.
  assert.equal(await page.inputValue('#strip-height'), 'compact');
  const strips = page.locator('.strip:not(.digital)');
  const ticks = await strips.evaluateAll((list) => list.map((s) => s.dataset.ticks));
  assert.ok(ticks.length > 0);
  for (const list of ticks) assert.ok(list.split('|').length >= 2, `ticks ${list}`);
  const ia = (await page.getAttribute('.strip[data-channels="IA"]', 'data-ticks')).split('|').map(Number);
  assert.ok(Math.max(...ia) >= 5000 && Math.min(...ia) <= -5000, `IA's scale reaches the fault: ${ia}`);
});

test('digital names: the whole name on hover, a wider column on choice', async () => {
  await openAndDraw('BRK_60MS');
  const band = page.locator('.strip.digital .plot');
  const names = await page.locator('.strip.digital').evaluate((b) => b.dataset.traces);
  assert.ok(Number(names) >= 3);
  const over = await page.locator('.strip.digital .u-over').boundingBox();
  const rows = Number(names);
  const seen = [];
  for (let k = 0; k < rows; k++) {
    // Row k's middle, on the names' side of the plot, where the cut name is drawn.
    await page.mouse.move(over.x - 20, over.y + over.height * (k + 0.5) / rows);
    seen.push(await band.getAttribute('title'));
  }
  assert.deepEqual(new Set(seen).size, rows, `one name a row: ${seen}`);
  assert.ok(seen.includes('CB 52a') && seen.includes('Trip'), `${seen}`);
  const before = (await page.locator('.strip .u-over').first().boundingBox()).x;
  await page.selectOption('#axis-width', 'wide');
  const after = (await page.locator('.strip .u-over').first().boundingBox()).x;
  within(after - before, 116, 1, 'every plot starts further right');
  within((await page.locator('.strip.digital .u-over').boundingBox()).x, after, 0.5, 'the digital band aligned');
  await page.selectOption('#axis-width', 'narrow');
});

test('a note naming many channels folds to their count and opens on "show"', async () => {
  const notes = await page.evaluate(async () => {
    const { foldedNote } = await import('./ui/folded_note.js');
    const names = (n) => Array.from({ length: n }, (_, i) => `CH${i + 1}`);
    const few = foldedNote('li', 'not fetched, draw again', 'channels not fetched', names(3));
    const many = foldedNote('li', 'not fetched, draw again', 'channels not drawn', names(90));
    document.body.append(many);
    const closed = many.querySelector('.folded-names').checkVisibility();
    many.querySelector('summary').click();
    const opened = many.querySelector('.folded-names').checkVisibility();
    many.remove();
    return { few: few.textContent, summary: many.querySelector('summary').textContent,
             names: many.querySelector('.folded-names').textContent, closed, opened };
  });
  assert.equal(notes.few, 'not fetched, draw again: CH1, CH2, CH3');
  assert.equal(notes.summary, '90 channels not drawn: show');
  assert.ok(notes.names.startsWith('CH1, CH2') && notes.names.endsWith('CH90'));
  assert.equal(notes.closed, false, 'the names hidden until asked for');
  assert.equal(notes.opened, true, 'and shown on "show"');
});

test('sequence components and the phasor diagram at a cursor of the A-G fault', async () => {
  await openAndDraw('FLT_AG');
  await placeCursorAt(50);
  within(await number('#cursor-1-time'), 50, 0.5, 'cursor inside the fault');
  const row = '#sequence-body tr[data-set="Line 1 I"][data-cursor="1"]';
  near(await number(`${row} td.seq-positive`), 2933.33, 0.005, 'I1');
  near(await number(`${row} td.seq-negative`), 2533.33, 0.005, 'I2');
  near(await number(`${row} td.seq-zero`), 2533.33, 0.005, 'I0');
  near(await number(`${row} td.seq-residual`), 7600, 0.005, '3I0 without a neutral channel');
  near(await number(`${row} td.seq-ratio-zero`), 0.8636, 0.005, 'I0/I1');
  // Against UA at 0°: the load at -30° and the fault current in phase with A's load.
  within(await number(`${row} td.seq-positive`, 'data-angle'), -30, 0.5, 'I1 angle');
  assert.match(await page.textContent('#sequence-convention'), /a = 1∠120°.*RMS/);
  const diagram = '#phasors svg[data-cursor="1"]';
  assert.equal(await page.locator(`${diagram} .phasor-arrow`).count(), 6);
  const angles = { UA: 0, UB: -120, UC: 120, IA: -30, IB: -150, IC: 90 };
  for (const [channel, expected] of Object.entries(angles)) {
    const arrow = `${diagram} .phasor-arrow[data-channel="${channel}"]`;
    within(await number(arrow, 'data-angle'), expected, 0.5, `${channel} angle`);
  }
  near(await number(`${diagram} .phasor-arrow[data-channel="UA"]`, 'data-magnitude'), 24, 0.005, 'UA during the fault');
  // The other cursor, before the fault, gets the second diagram.
  await placeCursorAt(-40, true);
  const before = '#phasors svg[data-cursor="2"] .phasor-arrow[data-channel="IA"]';
  near(await number(before, 'data-magnitude'), 400, 0.005, 'IA before the fault');
  near(await number('#sequence-body tr[data-set="Line 1 I"][data-cursor="2"] td.seq-positive'), 400, 0.005,
       'I1 of the load');
  await page.locator('#analysis').scrollIntoViewIfNeeded();
  await page.screenshot({ path: join(artifacts, 'fault_analysis_AG.png'), fullPage: true });

  // The operator drops the current set, so only the voltages decide; then makes it again.
  await page.click('#sets summary');
  await page.click('#set-list li[data-set="Line 1 I"] button.set-drop');
  // UA 24 kV, UB and UC 60 kV: U0/U1 = 12/48 = 0.25, ground.
  assert.equal(await page.getAttribute('#fault-summary', 'data-verdict'), 'A-G');
  assert.match(await page.textContent('#fault-summary'), /no three-phase current set: phases and ground from the volt/);
  for (const [id, name] of [['#set-a', 'IA'], ['#set-b', 'IB'], ['#set-c', 'IC']]) await page.selectOption(id, name);
  await page.click('#set-add');
  assert.equal(await page.getAttribute('#fault-summary', 'data-verdict'), 'A-G');
  near(await number('#sequence-body tr[data-set="IA/IB/IC"][data-cursor="1"] td.seq-negative'), 2533.33, 0.005,
       'I2 of the operator\'s set');
});

test('THD and DC of the harmonic voltage over 1, 3 and 10 cycles', async () => {
  await openAndDraw('HARM_U');
  await placeCursorAt(150);  // 250 ms after the first sample: ten whole cycles lie before it
  assert.match(await page.textContent('#fault-summary'), /no three-phase current set/);
  for (const cycles of ['1', '3', '10']) {
    await page.fill('#harmonic-cycles', cycles);
    await page.dispatchEvent('#harmonic-cycles', 'change');
    near(await number('#harmonic-summary', 'data-thd'), 22.3607, 0.005, `THD over ${cycles} cycles`);
    near(await number('#harmonic-summary', 'data-dc'), 2, 0.005, 'DC');
    near(await number('#harmonic-body tr[data-order="3"] td.percent'), 20, 0.005, 'third');
    near(await number('#harmonic-body tr[data-order="5"] td.percent'), 10, 0.005, 'fifth');
  }
  assert.equal(await page.locator('#harmonic-body tr').count(), 50);
  assert.equal(await page.locator('.harmonic-chart .harmonic-bar').count(), 50);
});

test('the sets overlaid: one strip per set with one value axis per unit; a strip joins the one above', async () => {
  await openAndDraw('FLT_BCG');
  const traces = () => page.locator('.strip:not(.digital)').evaluateAll((ss) => ss.map((s) => s.dataset.channels));
  assert.equal((await traces()).length, 7);
  await page.keyboard.press('o');
  assert.deepEqual(await traces(), ['UA|UB|UC', 'IA|IB|IC|IN']);
  await page.keyboard.press('o');
  assert.equal((await traces()).length, 7);
  await page.click('.strip[data-channels="IA"] button[aria-label^="Draw IA in the strip above"]');
  assert.deepEqual((await traces()).slice(2, 4), ['UC|IA', 'IB']);
  assert.equal(await page.getAttribute('.strip[data-channels="UC|IA"]', 'data-units'), 'kV|A');
  await page.screenshot({ path: join(artifacts, 'fault_analysis_overlay.png') });
});

// Seconds of the day of a timestamp "YYYY-MM-DD HH:MM:SS.fffffffff".
function secondsOfDay(text) {
  const [, h, m, sec] = /(\d{2}):(\d{2}):(\d{2}(?:\.\d+)?)$/.exec(text);
  return Number(h) * 3600 + Number(m) * 60 + Number(sec);
}

async function clocks(k) {
  return [secondsOfDay(await page.getAttribute(`#cursor-${k}-time`, 'data-timestamp')),
          secondsOfDay(await page.getAttribute(`#cursor-${k}-time-b`, 'data-timestamp'))];
}

test('one fault seen from both ends: aligned on the triggers the cursor\'s clocks differ by 3 ms', async () => {
  await openAndDraw('END_A');
  await page.selectOption('#compare-group', kGroup);
  await page.waitForSelector('#compare-file option[value="END_B.cfg"]', { state: 'attached' });
  await page.selectOption('#compare-file', 'END_B.cfg');
  await page.selectOption('#compare-align', 'trigger');
  await page.click('#compare');
  await page.waitForSelector('.strip[data-compare="B"]');
  assert.equal(await page.locator('.strip[data-compare="B"]').count(), 6);
  await placeCursorAt(50);
  let [a, b] = await clocks(1);
  within((b - a) * 1000, 3, 0.01, 'B\'s clock against A\'s at one cursor, aligned on triggers');
  within(await number('#cursor-1-time-b'), await number('#cursor-1-time'), 1e-6, 'the same time from each trigger');
  // 50 ms after B's trigger its fault current still flows: 3000 A from that end.
  near(await number('#readout-body tr[data-channel="B IA"] td.c1-rms'), 3000, 0.005, 'B IA at the cursor');
  near(await number('#readout-body tr[data-channel="IA"] td.c1-rms'), 8000, 0.005, 'A IA at the cursor');

  await page.selectOption('#compare-align', 'start');
  within(await number('#compare-tools', 'data-shift'), -20, 1e-6, 'first samples aligned: B\'s trigger 20 ms later');
  [a, b] = await clocks(1);
  within((b - a) * 1000, 23, 0.01, 'B started 23 ms after A');
  within(await number('#cursor-1-time-b') - await number('#cursor-1-time'), 20, 0.3, 'B\'s own time');

  // Cursor 1 on A's inception, cursor 2 on B's (3 ms before its trigger, 20 ms earlier on this
  // axis): aligned on them, B's inception lies under A's.
  await placeCursorAt(0);
  await placeCursorAt(-23, true);
  const [t1, t2] = [await number('#cursor-1-time'), await number('#cursor-2-time')];
  await page.selectOption('#compare-align', 'cursors');
  const shift = await number('#compare-tools', 'data-shift');
  within(shift, -20 + t1 - t2, 1e-6, 'moved by the cursors\' difference');
  within(shift, 3, 0.7, 'aligned on the inceptions, to the samples clicked');
  [a, b] = await clocks(1);
  within((b - a) * 1000, 3 - shift, 0.13, 'B\'s clock where A\'s inception lies');
  await page.locator('#readout').scrollIntoViewIfNeeded();
  await page.screenshot({ path: join(artifacts, 'fault_analysis_compare.png'), fullPage: true });
  const svg = (await exported('#export-svg')).toString('utf8');
  assert.ok(svg.includes('>B: IA (A)</text>'), 'the compared strips in the SVG export');
  await page.click('#compare-drop');
  assert.equal(await page.locator('.strip[data-compare="B"]').count(), 0);
});

test('a Draw clicked during a Compare waits, then runs; a Compare clicked during a Draw is refused', async () => {
  await openAndDraw('END_A');
  await page.selectOption('#compare-group', kGroup);
  await page.waitForSelector('#compare-file option[value="END_B.cfg"]', { state: 'attached' });
  await page.selectOption('#compare-file', 'END_B.cfg');
  const drawn = await hookCount(page, 'draws');
  let held = holdNext(page, 'waveform');
  await page.click('#compare');
  await held.seen;
  await page.click('#draw');
  assert.equal(await page.textContent('#message .text'),
               'Draw waits for the comparison under way and runs once it is drawn.');
  assert.equal(await hookCount(page, 'draws'), drawn, 'not yet drawn');
  held.release();
  await waitForHookCount(page, 'draws', drawn + 1);
  assert.equal(await page.locator('.strip[data-compare="B"]').count(), 6, 'the comparison stays below the new Draw');
  assert.ok(await page.isHidden('#message'), await page.textContent('#message'));

  held = holdNext(page, 'waveform');
  await page.click('#draw');
  await held.seen;
  await page.click('#compare');
  assert.equal(await page.textContent('#message .text'), 'A Draw is under way: compare once it is drawn.');
  held.release();
  await waitForHookCount(page, 'draws', drawn + 2);
  await page.click('#compare-drop');
});

async function exported(button) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  return readFileSync(await download.path());
}

test('the SVG and PNG exports carry the phasor diagrams and the harmonic bars', async () => {
  await openAndDraw('FLT_AG');
  await placeCursorAt(50);
  await placeCursorAt(-40, true);
  const svg = (await exported('#export-svg')).toString('utf8');
  assert.equal((svg.match(/<g class="phasor-diagram"/g) ?? []).length, 2);
  assert.equal((svg.match(/<g class="phasor-arrow"/g) ?? []).length, 12);
  assert.match(svg, /<g class="harmonic-chart"/);
  assert.match(svg, /data-channel="IA" data-angle="-30/);
  const png = await exported('#export-png');
  assert.deepEqual([...png.subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
  // Height from the IHDR chunk: the charts and, below them, the diagrams.
  const height = png.readUInt32BE(20);
  const charts = await page.locator('#charts').boundingBox();
  assert.ok(height > charts.height + 200, `PNG ${height} px high, the charts ${charts.height}`);
});
