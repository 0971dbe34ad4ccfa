// What an operator does on the live viewer's page, and what the tests read back from it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

export function close(actual, expected, relative, what) {
  assert.ok(Math.abs(actual - expected) <= Math.abs(expected) * relative, `${what}: ${actual}, expected ${expected}`);
}

// A new page of the viewer at url, loaded and ready; its script errors and console errors go to
// errors. beforeLoad may attach more listeners first.
export async function openViewerPage(browser, url, errors, beforeLoad = () => {}) {
  const page = await browser.context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  beforeLoad(page);
  await page.goto(url);
  await page.waitForFunction(() => window.viewerTestHook?.ready === true);
  return page;
}

// A count of the page's test hook (ui/test_hook.js): 'draws' or 'staleAnswers'.
export function hookCount(page, key) {
  return page.evaluate((k) => window.viewerTestHook[k], key);
}

// Waits until the hook's count reaches at least value.
export async function waitForHookCount(page, key, value, options = {}) {
  await page.waitForFunction(([k, v]) => window.viewerTestHook[k] >= v, [key, value], options);
}

// Clicks Draw and waits until that Draw is shown.
export async function drawAndWait(page, options = {}) {
  const before = await hookCount(page, 'draws');
  await page.click('#draw');
  await waitForHookCount(page, 'draws', before + 1, options);
}

// Holds the page's next answer from path until release() is called; answered() resolves once
// the held answer went to the page.
export function holdNext(page, path) {
  let release, answered;
  const released = new Promise((resolve) => { release = resolve; });
  const delivered = new Promise((resolve) => { answered = resolve; });
  const seen = new Promise((resolve) => {
    page.route(`**/api/${path}`, async (route) => {
      resolve();
      const response = await route.fetch();
      await released;
      await route.fulfill({ response });
      answered();
      await page.unroute(`**/api/${path}`);
    }, { times: 1 });
  });
  return { seen, release, answered: () => delivered };
}

// Opens a recording of the group shown, however long its list: only the rows in sight are in the
// document, so the filter brings the recording's row in first; it is emptied again after.
export async function clickRecording(page, file) {
  await page.fill('#file-filter', file);
  await page.click(`#files button[data-file="${file}"]`);
  await page.fill('#file-filter', '');
}

export class PageSteps {
  constructor(page) {
    this.page = page;
  }

  async openRecording(group, file) {
    await this.page.click(`#groups button[data-code="${group}"]`);
    await clickRecording(this.page, file);
    await this.page.waitForSelector('#channels-section:not([hidden])');
  }

  async draw() {
    await drawAndWait(this.page);
  }

  // Picks the channels whose names contain one of the filters, after dropping all.
  async pickChannels(filters) {
    await this.page.fill('#channel-filter', '');
    await this.page.click('#pick-none');
    for (const filter of filters) {
      await this.page.fill('#channel-filter', filter);
      await this.page.click('#pick-all');
    }
    await this.page.fill('#channel-filter', '');
  }

  // Clicks the first strip at a fraction of its width.
  async clickAt(fraction, shift = false) {
    const box = await this.page.locator('.strip .u-over').first().boundingBox();
    if (shift) await this.page.keyboard.down('Shift');
    await this.page.mouse.click(box.x + box.width * fraction, box.y + box.height / 2);
    if (shift) await this.page.keyboard.up('Shift');
  }

  // Clicks the first strip where the axis reads ms.
  async clickAtMs(ms, shift = false) {
    const [min, max] = await this.range();
    await this.clickAt((ms - min) / (max - min), shift);
  }

  // Cursor k (1 or 2): {ms (from the chosen zero), index (0-based sample), timestamp}.
  async cursor(k) {
    const span = this.page.locator(`#cursor-${k}-time`);
    return { ms: Number(await span.getAttribute('data-value')), index: Number(await span.getAttribute('data-index')),
             timestamp: await span.getAttribute('data-timestamp') };
  }

  async cursorMs(k) {
    return (await this.cursor(k)).ms;
  }

  // Moves the active cursor, which is k, onto sample index (0-based) with the arrow keys.
  async cursorTo(k, index) {
    for (let guard = 0; guard < 400; guard++) {
      const now = (await this.cursor(k)).index;
      if (now === index) return;
      await this.page.keyboard.press(now < index ? 'ArrowRight' : 'ArrowLeft');
    }
    assert.fail(`cursor ${k} did not reach sample ${index}`);
  }

  cell(channel, cls) {
    return this.page.locator(`#readout-body tr[data-channel="${channel}"] td.${cls}`);
  }

  async cellValue(channel, cls) {
    return Number(await this.cell(channel, cls).getAttribute('data-value'));
  }

  async range() {
    return [Number(await this.page.getAttribute('#range-info', 'data-min')),
            Number(await this.page.getAttribute('#range-info', 'data-max'))];
  }

  async exported(button) {
    const [download] = await Promise.all([this.page.waitForEvent('download'), this.page.click(button)]);
    return readFileSync(await download.path());
  }
}
