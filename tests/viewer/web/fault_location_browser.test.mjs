// Fault location in Debian's chromium over the real frserver, frhost --stay and the plug-in: one
// end's recording of an A-G fault through 10 ohms with load (fr_line_fault_recordings), the line
// data from lines.ini, the other end found by the page itself; every expected distance worked
// out from the network the generator printed (line_network.mjs), never from the page's modules.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { LiveStack, requireEnv } from './live_stack.mjs';
import { launchChromium } from './browser.mjs';
import { clickRecording, drawAndWait, openViewerPage } from './page_steps.mjs';
import { complexOps, loopNegative, loopOf, reactanceFraction, solveLine } from './line_network.mjs';

const kEndS = 'FR01', kEndR = 'FR02';
const kLinesIni = `; the 100 km line of fr_line_fault_recordings, both ends
[${kEndS}/Line 1]
name = S-R
length_km = 100
r1 = 0.03
x1 = 0.3
r0 = 0.1
x0 = 1.0
remote = ${kEndR}/Line 1

[${kEndR}/Line 1]
length_km = 100
r1 = 0.03
x1 = 0.3
r0 = 0.1
x0 = 1.0
remote = ${kEndS}/Line 1
`;

let stack, browser, page, cases;
const consoleErrors = [];
const artifacts = requireEnv('FR_ARTIFACTS');

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  stack = await new LiveStack().start();
  const data = join(stack.root, 'data');
  const printed = execFileSync(requireEnv('FR_LINEGEN'), [join(data, kEndS), join(data, kEndR)], { encoding: 'utf8' });
  cases = printed.trim().split('\n').map((line) => JSON.parse(line));
  writeFileSync(join(data, 'lines.ini'), kLinesIni);
  browser = await launchChromium({ width: 1400, height: 1000 });
  page = await openViewerPage(browser, stack.url, consoleErrors);
});

after(async () => {
  await browser?.close();
  await stack?.stop();
});

async function openAndDraw(group, name) {
  await page.click(`#groups button[data-code="${group}"]`);
  await clickRecording(page, `${name}.cfg`);
  await page.waitForSelector('#channels-section:not([hidden])');
  await drawAndWait(page);
  await page.waitForSelector('#fault-location[data-state="done"]');
}

function within(actual, expected, relative, what) {
  assert.ok(Math.abs(actual - expected) <= Math.abs(expected) * relative, `${what}: ${actual}, expected ${expected}`);
}

async function value(selector, attribute = 'data-value') {
  const text = await page.locator(selector).first().getAttribute(attribute);
  assert.ok(text !== null, `${selector} has no ${attribute}`);
  return Number(text);
}

// Each method's expected km from the network: m + Im(Vf ref*) / Im(ZL I ref*) for the
// reactance-type methods, the true distance for Eriksson (the remote source from the other
// end's recording) and the two-ended method.
function expectedKm(c, loop = 'A-G') {
  const network = solveLine(c);
  const S = network.S.fault, pre = network.S.pre;
  const at = loopOf(loop, S, network);
  const { add, sub } = complexOps;
  const fraction = {
    'simple reactance': reactanceFraction(c.m, at, network.lineZ1, at.i),
    'Takagi': reactanceFraction(c.m, at, network.lineZ1, sub(at.plain, loopOf(loop, pre, network).plain)),
    'modified Takagi': reactanceFraction(c.m, at, network.lineZ1, add(S.I.A, S.I.B, S.I.C)),
    'negative-sequence Takagi': reactanceFraction(c.m, at, network.lineZ1, loopNegative(loop, S.I)),
    'Eriksson': c.m,
    'two-ended negative-sequence': c.m,
  };
  return Object.fromEntries(Object.entries(fraction).map(([k, f]) => [k, f * c.length]));
}

test('A-G through 10 ohms with load: every method, the other end found, chart and impedance view', async () => {
  const c = cases.find((x) => x.kind === 'A-G' && x.rf === 10);
  assert.ok(c && c.loadDegrees > 0, 'the generator wrote the A-G case with resistance and load');
  // The other end's search costs its group's file list, one channel and one waveform query. The
  // recordings list's own follow of the first group (its index times and waits) is not the search's.
  const asked = [];
  const listen = (request) => {
    const body = request.postData();
    const what = new URL(request.url()).pathname.split('/').pop();
    if (body && JSON.parse(body).group === kEndR && !['times', 'wait'].includes(what)) asked.push(what);
  };
  page.on('request', listen);
  await openAndDraw(kEndS, c.name);
  page.off('request', listen);
  assert.deepEqual(asked, ['files', 'channels', 'waveform']);
  assert.equal(await page.getAttribute('#fault-summary', 'data-verdict'), 'A-G');
  const fault = '#fault-location .location-fault[data-fault="1"]';
  assert.equal(await page.getAttribute(fault, 'data-loop'), 'A-G');
  const expected = expectedKm(c);
  for (const [name, km] of Object.entries(expected)) {
    within(await value(`${fault} tr[data-method="${name}"] td.km`), km, 0.001, name);
  }
  // The simple reactance method's known error is there: 10 ohms with load reads several km off.
  assert.ok(Math.abs(expected['simple reactance'] - 40) > 1, `reactance error ${expected['simple reactance'] - 40} km`);
  // The two-ended result, with the other end's recording named and the link to compare.
  assert.equal(await page.getAttribute(`${fault} p.location-quoted`, 'data-method'), 'two-ended negative-sequence');
  within(await value(`${fault} p.location-quoted`), 40, 0.001, 'the quoted distance');
  assert.equal(await page.getAttribute(`${fault} p.location-remote`, 'data-group'), kEndR);
  assert.equal(await page.getAttribute(`${fault} p.location-remote`, 'data-file'), `${c.name}.cfg`);
  // The distance chart: one series per method, each settled on its value at its last cycle.
  const series = page.locator(`${fault} svg.distance-chart g.distance-series`);
  assert.equal(await series.count(), 6);
  for (const [name, km] of Object.entries(expected)) {
    const group = page.locator(`${fault} svg.distance-chart g.distance-series[data-method="${name}"]`);
    assert.ok(Number(await group.getAttribute('data-count')) >= 10, `${name} per cycle`);
    within(Number(await group.getAttribute('data-last')), km, 0.001, `${name} at its last cycle`);
  }
  // The impedance view: the line segment and the trajectory; the cursor in the fault highlights
  // the fault's apparent impedance, V/I of the network.
  within(await value(`${fault} svg.impedance-view g.rx-line`, 'data-x'), 30, 1e-9, 'the line segment X');
  assert.ok(Number(await page.getAttribute(`${fault} svg.impedance-view g.rx-trajectory`, 'data-points')) > 20);
  const box = await page.locator('.strip .u-over').first().boundingBox();
  const [min, max] = [await value('#range-info', 'data-min'), await value('#range-info', 'data-max')];
  await page.mouse.click(box.x + (box.width * (50 - min)) / (max - min), box.y + box.height / 2);
  const network = solveLine(c);
  const at = loopOf('A-G', network.S.fault, network);
  const z = complexOps.div(at.v, at.i);
  await page.waitForSelector(`${fault} svg.impedance-view circle`);
  within(await value(`${fault} svg.impedance-view g.rx-cursor`, 'data-r'), z.re, 0.001, 'R at the cursor');
  within(await value(`${fault} svg.impedance-view g.rx-cursor`, 'data-x'), z.im, 0.001, 'X at the cursor');
  // The SVG export carries both drawings.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#export-svg')]);
  const path = join(artifacts, 'fault_location.svg');
  await download.saveAs(path);
  const svg = readFileSync(path, 'utf8');
  assert.match(svg, /Distance per cycle/);
  assert.match(svg, /Impedance view, loop A-G/);
  // The link opens the other end in the comparison.
  await page.click(`${fault} button.open-compare`);
  await page.waitForSelector('#compare-tools[data-shift]');
  assert.equal(await page.locator('#compare-file').inputValue(), `${c.name}.cfg`);
  assert.deepEqual(consoleErrors, []);
});

test('without fault resistance or load every method and the two-ended one read the true distance', async () => {
  const c = cases.find((x) => x.kind === 'A-G' && x.rf === 0);
  await openAndDraw(kEndS, c.name);
  const fault = '#fault-location .location-fault[data-fault="1"]';
  const rows = page.locator(`${fault} tr[data-method]`);
  assert.equal(await rows.count(), 6, await page.locator(fault).textContent());
  for (let k = 0; k < 6; k++) within(Number(await rows.nth(k).locator('td.km').getAttribute('data-value')), 40, 0.001,
    await rows.nth(k).getAttribute('data-method'));
});

// Every case the generator wrote: each method the page shows against the network's value (the
// modified Takagi method has no value without ground, the negative-sequence ones none in a
// three-phase fault); the page's figures go to the artifacts as a table.
test('each fault kind, with and without resistance and load: the page against the network', async () => {
  const table = ['| case | loop | method | page km | network km |', '|---|---|---|---|---|'];
  for (const c of cases) {
    await openAndDraw(kEndS, c.name);
    const fault = '#fault-location .location-fault[data-fault="1"]';
    const loop = await page.getAttribute(fault, 'data-loop');
    assert.equal(loop, { 'A-G': 'A-G', 'B-C': 'B-C', 'B-C-G': 'B-C', 'A-B-C': 'A-B' }[c.kind], c.name);
    const expected = expectedKm(c, loop);
    const rows = page.locator(`${fault} tr[data-method]`);
    const shown = [];
    for (let k = 0; k < await rows.count(); k++) shown.push(await rows.nth(k).getAttribute('data-method'));
    const absent = { 'B-C': ['modified Takagi'],
                     'A-B-C': ['modified Takagi', 'negative-sequence Takagi'] }[c.kind] ?? [];
    assert.deepEqual(shown, Object.keys(expected).filter((n) => !absent.includes(n)), c.name);
    for (const name of shown) {
      const km = await value(`${fault} tr[data-method="${name}"] td.km`);
      table.push(`| ${c.name} | ${loop} | ${name} | ${km.toFixed(3)} | ${expected[name].toFixed(3)} |`);
      within(km, expected[name], 0.001, `${c.name} ${name}`);
    }
  }
  writeFileSync(join(artifacts, 'fault_location_cases.md'), table.join('\n') + '\n');
  assert.deepEqual(consoleErrors, []);
});

test('a recording whose circuit has no line data shows the apparent impedance only', async () => {
  writeFileSync(join(stack.root, 'data', 'lines.ini'), '[FR01/Line 9]\nlength_km=1\nr1=0\nx1=1\nr0=0\nx0=1\n');
  const c = cases.find((x) => x.kind === 'A-G' && x.rf === 10);
  await openAndDraw(kEndS, c.name);
  const fault = '#fault-location .location-fault[data-fault="1"]';
  assert.match(await page.locator(`${fault} p.location-note`).first().textContent(),
    /^no line data for FR01\/Line 1 in the server's lines\.ini$/);
  assert.equal(await page.locator(`${fault} tr[data-method]`).count(), 0);
  assert.equal(await page.locator(`${fault} svg.impedance-view g.rx-line`).count(), 0);
  assert.ok(Number(await page.getAttribute(`${fault} svg.impedance-view g.rx-trajectory`, 'data-points')) > 20);
  writeFileSync(join(stack.root, 'data', 'lines.ini'), kLinesIni);
  assert.deepEqual(consoleErrors, []);
});
