// Debian's chromium, headless, through playwright-core: no browser is downloaded.
import { createRequire } from 'node:module';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { requireEnv } from './live_stack.mjs';

const kChromium = process.env.FR_CHROMIUM || '/usr/bin/chromium';

// {context, close}: a persistent context in a fresh profile folder, removed on close. Chromium's
// settings and cache folders (its crash reports among them) go there too, not below $HOME.
export async function launchChromium(viewport = { width: 1280, height: 800 }) {
  const require = createRequire(join(requireEnv('FR_NODE_MODULES'), 'x.js'));
  const { chromium } = require('playwright-core');
  const profile = mkdtempSync(join(tmpdir(), 'frlive-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  const env = { ...process.env, XDG_CONFIG_HOME: join(profile, 'config'), XDG_CACHE_HOME: join(profile, 'cache') };
  const context = await chromium.launchPersistentContext(join(profile, 'profile'), {
    executablePath: kChromium, headless: true, args, viewport, acceptDownloads: true, env,
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
