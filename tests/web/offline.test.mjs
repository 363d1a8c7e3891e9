// The page as an app: its service worker and manifest in Chromium with a profile of its own
// (service workers on, a browser that asks for Russian). The site is served from a copy, so that
// the test can take the server away (offline) and publish a new version.
import assert from 'node:assert/strict';
import { cpSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { serve } from '../../frontends/web/serve.mjs';
import { start } from './browser.mjs';
import { cleanUp, site, sleep, work } from './reader_page.mjs';

const copy = join(work, 'site');
let browser;
let port;
before(async () => {
  cpSync(site, copy, { recursive: true });
  browser = await start(copy, { locale: 'ru-RU', serviceWorkers: 'allow' });
  port = browser.server.address().port;
});
after(async () => {
  await browser?.close().catch(() => {});
  // The server of the new version, started by the test.
  if (browser?.server.listening) {
    browser.server.closeAllConnections();
    await new Promise((ok) => browser.server.close(ok));
  }
  cleanUp();
});

async function firstFrame(page, path = '') {
  await page.goto(`${browser.url}?stats${path}`);
  await page.waitForFunction(() => window.vgazine && window.vgazine.stats.frames.length > 0, null, { timeout: 10000 });
}
const stopServer = async () => {
  browser.server.closeAllConnections();
  await new Promise((ok) => browser.server.close(ok));
};

describe('the page as an app', () => {
  test('in Russian for a Russian browser; the service worker takes the files, the manifest passes the installability check', async () => {
    const page = await browser.context.newPage();
    await firstFrame(page);
    assert.equal(await page.getAttribute('html', 'lang'), 'ru');
    assert.equal(await page.getAttribute('#screen', 'aria-label'), 'Меню, выбрана «От редакции»');
    assert.equal((await page.textContent('#touch button[data-code="Space"]')).trim(), 'Открыть');
    // Installed and in control, with every file cached.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
    const cached = await page.evaluate(async () => {
      const names = await caches.keys();
      const cache = await caches.open(names.find((n) => n.startsWith('vgazine-')));
      return (await cache.keys()).map((r) => new URL(r.url).pathname).sort();
    });
    // Everything but the worker itself and the DOS edition, a download left to the network.
    const files = readdirSync(copy).filter((f) => !['sw.js', 'VGAZINE.EXE', 'FILE_ID.DIZ'].includes(f)).map((f) => `/${f}`);
    assert.ok(files.length >= 8 && files.some((f) => /^\/vgazine\.[0-9a-f]{10}\.wasm$/.test(f)), files.join(' '));
    for (const f of ['/', ...files]) {
      assert.ok(cached.includes(f), `${f} is cached (${cached.join(' ')})`);
    }

    const cdp = await page.context().newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, [], JSON.stringify(manifest.errors));
    const m = JSON.parse(manifest.data);
    assert.equal(m.display, 'standalone');
    assert.equal(m.short_name, 'vgazine');
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], JSON.stringify(installabilityErrors));
    // The icons are what the manifest says they are.
    const sizes = await page.evaluate(async (icons) => Promise.all(icons.map(async (i) => {
      const bitmap = await createImageBitmap(await (await fetch(i.src)).blob());
      return [i.sizes, `${bitmap.width}x${bitmap.height}`];
    })), m.icons);
    assert.deepEqual(sizes, [['192x192', '192x192'], ['512x512', '512x512']]);
    await page.close();
  });

  test('offline: a reload and a new tab reach the first frame; a new version is taken at the next visit', async () => {
    const page = await browser.context.newPage();
    await firstFrame(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
    await stopServer();
    await page.reload();
    await page.waitForFunction(() => window.vgazine && window.vgazine.stats.frames.length > 0, null, { timeout: 10000 });
    const tab = await browser.context.newPage();
    await firstFrame(tab, '#article=3');
    assert.equal(await tab.evaluate(() => window.vgazine.open && window.vgazine.article), 3);
    await tab.close();

    // A new version on the same address: a changed page and a new list in the worker.
    const index = readFileSync(join(copy, 'index.html'), 'utf8');
    writeFileSync(join(copy, 'index.html'), index.replace('</body>', '<p id="new-version">2</p>\n</body>'));
    const sw = readFileSync(join(copy, 'sw.js'), 'utf8');
    writeFileSync(join(copy, 'sw.js'), sw.replace(/const VERSION = '[^']*'/, "const VERSION = 'test-2'"));
    browser.server = await serve(copy, { port });
    await page.reload();
    await page.waitForFunction(() => window.vgazine && window.vgazine.ready);
    // The visit finds the new worker, which installs and takes over; the next visit is new.
    const cachesNow = () => page.evaluate(async () => (await caches.keys()).sort().join(' '));
    for (let t = 0; (await cachesNow()) !== 'vgazine-test-2'; t += 100) {
      assert.ok(t < 15000, `the new version took over: caches ${await cachesNow()}`);
      await sleep(100);
    }
    await page.reload();
    await page.waitForFunction(() => window.vgazine && window.vgazine.ready);
    assert.equal(await page.textContent('#new-version', { timeout: 3000 }), '2');
    await page.close();
  });
});
