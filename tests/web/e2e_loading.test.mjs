// Loading the page in Chromium on a desktop: what a first visit transfers, and a failed load
// with its retry. Offline and installing: offline.test.mjs.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { join } from 'node:path';
import { site, sleep, useBrowser } from './reader_page.mjs';

const browser = useBrowser();

describe('loading in Chromium', () => {
  test('a first visit transfers less than 300 KB, gzip-compressed', async () => {
    const context = await browser.context;
    const page = await context.newPage();
    const sizes = [];
    page.on('requestfinished', async (req) => {
      const s = await req.sizes();
      sizes.push([req.url(), s.responseBodySize + s.responseHeadersSize]);
    });
    await page.goto(`${browser.url}?nocache=${Date.now()}`, { waitUntil: 'networkidle' });
    await page.waitForFunction(() => window.vgazine.ready);
    await sleep(200);
    const total = sizes.reduce((a, [, n]) => a + n, 0);
    console.log(sizes.map(([u, n]) => `${n} ${new URL(u).pathname}`).join('\n'), `\ntotal ${total}`);
    assert.ok(sizes.some(([u]) => u.endsWith('.wasm')), 'the module was loaded');
    assert.ok(total < 300 * 1024, `transfer ${total} bytes`);
    await page.close();
  });

  test('loading: a failed load says so and offers a retry, with the buttons off; the retry loads', async () => {
    const page = await browser.context.newPage();
    await page.route('**/vgazine.*.wasm', (route) => route.abort());
    await page.goto(`${browser.url}?stats`);
    await page.waitForSelector('#retry', { state: 'visible' });
    assert.match(await page.textContent('#status-text'), /Could not load vgazine\.[0-9a-f]{10}\.wasm/);
    assert.ok(await page.locator('#touch button[data-code="Space"]').isDisabled(), 'nothing looks live');
    assert.ok(await page.locator('#text-toggle').isDisabled());
    assert.match(await page.getAttribute('#screen', 'aria-label'), /Could not load/);
    await page.unroute('**/vgazine.*.wasm');
    await page.click('#retry');
    await page.waitForFunction(() => window.vgazine.ready && window.vgazine.stats.frames.length > 0);
    assert.ok(!(await page.isVisible('#status')));
    assert.ok(!(await page.locator('#touch button[data-code="Space"]').isDisabled()));
    await page.close();
  });

  test('opened as a file, the page says to open it through a web server', async () => {
    const page = await browser.context.newPage();
    await page.goto(pathToFileURL(join(site, 'index.html')).href);
    await page.waitForFunction(() => /web server/.test(document.getElementById('status-text').textContent));
    assert.match(await page.textContent('#status-text'), /веб-сервер \(\.\/run\.sh --web\)/);
    await page.close();
  });
});
