// Recordings as they arrive, in Debian's chromium over the real frserver with its index, frhost
// --stay and the plug-in: a recording moved into a group's folder as an acquisition does it (its
// .cfg, then its .dat, each by a rename) is listed and marked new, and "Newest" picks it; also one
// that came before the page followed the group, one that comes while the list is scrolled down,
// and the first of a group that had none.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, renameSync } from 'node:fs';
import { join } from 'node:path';
import { LiveStack, requireEnv } from './live_stack.mjs';
import { launchChromium } from './browser.mjs';
import { openViewerPage } from './page_steps.mjs';

const kFirstGroup = 'FR02';  // the dialog's first group: its list comes with the dialog
const kGroup = 'FR03';
const kEmptyGroup = 'FR01';  // its folder is emptied before the server starts
const kCount = 300;  // fr_many_recordings: recording k is REC_..._k.cfg for k % 10 != 3 and k % 50 != 7
const kArrival = 60000;  // ms: the bound on an arrival's way through settling, the index and the waits

let stack, browser, page, staging;
const consoleErrors = [];

// The name of fr_many_recordings' recording k (one of the REC_ form), from its start time.
function recordingName(k) {
  const t = new Date(Date.UTC(2026, 0, 1) + k * 1013 * 1000).toISOString();
  return `REC_${t.slice(0, 10).replaceAll('-', '')}_${t.slice(11, 19).replaceAll(':', '')}_${k}.cfg`;
}

// Moves staged recording k into a group's folder: its configuration first, then its data.
function moveIn(k, group) {
  const name = recordingName(k);
  for (const file of [name, name.replace(/\.cfg$/, '.dat')]) {
    renameSync(join(staging, file), join(stack.root, 'data', group, file));
  }
  return name;
}

async function post(request, body) {
  const url = `http://127.0.0.1:${stack.serverPort}/${request}`;
  const res = await fetch(url, { method: 'POST', body: JSON.stringify(body) });
  return res.json();
}

// Resolves once the page's waits for the group have been answered more than `after` times.
function pageFollows(group, after = 0) {
  return page.waitForFunction(([g, n]) => {
    const feed = window.viewerTestHook.feed;
    return feed.group === g && feed.waits > n;
  }, [group, after], { timeout: kArrival });
}

function markedNew(name) {
  return page.waitForFunction((n) => window.viewerTestHook.newRows.includes(n), name, { timeout: kArrival });
}

const hook = () => page.evaluate(() => window.viewerTestHook);

before(async () => {
  const options = { manyRecordings: { group: kGroup, count: kCount }, emptyGroups: [kEmptyGroup] };
  stack = await new LiveStack([], options).start();
  await stack.indexComplete();
  // Recordings kCount and on are newer than every one in the group; they wait on the same disk.
  staging = join(stack.root, 'staging');
  mkdirSync(staging);
  execFileSync(requireEnv('FR_MANYGEN'), [staging, String(kCount + 5)], { stdio: 'ignore' });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await stack?.stop();
});

test('a recording that came after the dialog\'s list and before the page is listed and marked new', async () => {
  // The dialog's list of the first group is made; the index then takes a recording in.
  const { since } = await post('waitRecordings', { groupName: kFirstGroup });
  const name = moveIn(kCount + 2, kFirstGroup);
  let listed = false;
  for (let ask = 0; ask < 10 && !listed; ++ask) {
    const answer = await post('waitRecordings', { groupName: kFirstGroup, since, timeout: 25 });
    listed = answer.recordings.some((r) => r.fileName === name);
  }
  assert.ok(listed, `the index did not take ${name} in`);
  page = await openViewerPage(browser, stack.url, consoleErrors);
  await markedNew(name);
  assert.equal(await page.textContent('#file-new-count'), '1 new');
  // The group's few rows are all in the document.
  assert.ok(await page.$eval(`#files .recording-row[data-file="${name}"]`, (row) => row.classList.contains('new')));
  assert.deepEqual(consoleErrors, []);
});

test('a recording moved into the shown group is marked new, and "Newest" picks it', async () => {
  await page.click(`#groups button[data-code="${kGroup}"]`);
  await page.waitForSelector(`#file-count[data-shown="${kCount}"]`);
  // The page has the index's since of the group before the recording comes.
  await pageFollows(kGroup);
  assert.deepEqual((await hook()).newRows, []);
  const name = moveIn(kCount, kGroup);
  await markedNew(name);
  assert.deepEqual((await hook()).newRows, [name]);
  await page.waitForSelector(`#file-count[data-shown="${kCount + 1}"]`);
  assert.equal(await page.textContent('#file-new-count'), '1 new');
  const top = '#files .recording-row[data-position="0"]';
  assert.equal(await page.getAttribute(top, 'data-file'), name);
  assert.ok(await page.$eval(top, (row) => row.classList.contains('new')));
  // The index's start time, not the name's.
  assert.ok(!(await page.textContent(`${top} .recording-time`)).includes('from the name'));
  await page.click('#file-newest');
  await page.waitForSelector('#channels-section:not([hidden])');
  assert.equal(await page.getAttribute('#files .recording-row[aria-current="true"]', 'data-file'), name);
  assert.deepEqual((await hook()).newRows, []);
  assert.equal(await page.textContent('#file-new-count'), '');
  assert.deepEqual(consoleErrors, []);
});

test('one that comes while the list is scrolled down leaves the rows in sight, and "Newest" goes to it', async () => {
  // A hundred rows down: the first row in sight starts at the top of the list.
  await page.$eval('#files', (list) => {
    list.scrollTop = 100 * list.querySelector('.recording-row').getBoundingClientRect().height;
  });
  await page.waitForFunction(() => !document.querySelector('#files .recording-row[data-position="0"]'));
  // The rows whose middle is in sight, top to bottom.
  const sight = async () => page.$eval('#files', (list) => {
    const box = list.getBoundingClientRect();
    return [...list.querySelectorAll('.recording-row')].filter((n) => {
      const r = n.getBoundingClientRect();
      return (r.top + r.bottom) / 2 > box.top && (r.top + r.bottom) / 2 < box.bottom;
    }).sort((a, b) => Number(a.dataset.position) - Number(b.dataset.position)).map((n) => n.dataset.file);
  });
  const before = await sight();
  assert.ok(before.length >= 3 && !before.includes(recordingName(kCount)), before.join(' '));
  const { waits } = (await hook()).feed;
  const name = moveIn(kCount + 1, kGroup);
  await markedNew(name);
  await pageFollows(kGroup, waits);
  assert.equal(await page.textContent('#file-new-count'), '1 new');
  assert.deepEqual(await sight(), before);
  assert.equal(await page.$(`#files .recording-row[data-file="${name}"]`), null);
  await page.click('#file-newest');
  const picked = `#files .recording-row[aria-current="true"][data-file="${name}"]`;
  await page.waitForSelector(picked);
  assert.ok((await sight()).includes(name));
  assert.equal(await page.getAttribute(picked, 'data-position'), '0');
  assert.deepEqual((await hook()).newRows, []);
  assert.deepEqual(consoleErrors, []);
});

test('a group without recordings is listed empty, and its first recording joins it marked new', async () => {
  await page.click(`#groups button[data-code="${kEmptyGroup}"]`);
  const empty = '#files .recording-sizer[data-empty="No recordings in this group."]';
  await page.waitForSelector(empty, { state: 'attached' });
  await pageFollows(kEmptyGroup);
  assert.ok(await page.locator('#message').isHidden(), await page.textContent('#message'));
  const name = moveIn(kCount + 4, kEmptyGroup);  // kCount + 3 has a C37.232 name
  await markedNew(name);
  assert.equal(await page.getAttribute('#file-count', 'data-shown'), '1');
  assert.equal(await page.getAttribute('#files .recording-row[data-position="0"]', 'data-file'), name);
  assert.equal(await page.getAttribute('#files .recording-sizer', 'data-empty'), '');
  await page.click('#file-newest');
  await page.waitForSelector('#channels-section:not([hidden])');
  assert.deepEqual(consoleErrors, []);
});
