// The page's keyboard in Chromium on a desktop: every frame at rest is the simulator's for the
// key bytes the page logged, the keys stay off the page's scrolling, a blur releases them.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { assertSimulatorFrame, hex, latched, rest, sleep, tap, useBrowser } from './reader_page.mjs';

const { open } = useBrowser();

describe('the keyboard in Chromium', () => {
  test('Down, Down, Space, Down held, Esc: every frame at rest is the simulator\'s; Esc in the menu ends, a key starts again', async () => {
    const page = await open();
    const start = await assertSimulatorFrame(page, 'start');
    await tap(page, 'ArrowDown');
    const down1 = await assertSimulatorFrame(page, 'down 1');
    await tap(page, 'ArrowDown');
    const down2 = await assertSimulatorFrame(page, 'down 2');
    await tap(page, 'Space');
    const article = await assertSimulatorFrame(page, 'article');
    assert.equal(await page.evaluate(() => location.hash), '#article=3');
    await tap(page, 'ArrowDown', 1500);
    const scrolled = await assertSimulatorFrame(page, 'scrolled');
    await tap(page, 'Escape');
    const menu = await assertSimulatorFrame(page, 'menu');
    assert.equal(menu, down2, 'Esc brings back the menu as it was left');
    assert.equal(await page.evaluate(() => location.hash), '');
    assert.equal(new Set([start, down1, down2, article, scrolled]).size, 5, 'each step changed the picture');
    assert.equal(hex((await latched(page)).slice(0, 4)), 'E0 50 E0 D0', 'the cursor Down sends E0 50, its release E0 D0');

    await tap(page, 'Escape');
    await page.waitForFunction(() => window.vgazine.ended, null, { timeout: 5000 });
    assert.ok(await page.isVisible('#ended'), 'the end is shown');
    assert.match(await page.textContent('#ended'), /ended; press any key to start again/);
    await tap(page, 'KeyX');
    await page.waitForFunction(() => window.vgazine.stats.runs === 2 && window.vgazine.stats.frames.length > 0, null, { timeout: 5000 });
    assert.ok(!(await page.isVisible('#ended')));
    assert.deepEqual(await latched(page), [], 'the key that starts again does not reach the new run');
    assert.equal(await assertSimulatorFrame(page, 'again'), start, 'the new run starts on the title screen');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('arrows, Space and the page keys do not scroll the page', async () => {
    const page = await open();
    await page.setViewportSize({ width: 800, height: 300 });
    await rest(page);
    assert.ok(await page.evaluate(() => document.scrollingElement.scrollHeight > innerHeight + 50),
      'the page is taller than the window');
    for (const key of ['ArrowDown', 'Space', 'PageDown', 'End', 'ArrowUp']) {
      await tap(page, key);
      assert.equal(await page.evaluate(() => scrollY), 0, `${key} scrolled the page`);
    }
    await page.close();
  });

  test('a held key is released when the page loses the focus', async () => {
    const page = await open();
    // Another document on the page (a frame) for the focus to go to: moving the focus into it
    // blurs the window, and the key's release then goes there, not to the reader.
    await page.evaluate(() => {
      const f = document.createElement('iframe');
      f.srcdoc = '<input id=elsewhere>';
      document.body.append(f);
    });
    await rest(page);
    await page.keyboard.down('ArrowDown');
    await sleep(300);
    await page.frameLocator('iframe').locator('#elsewhere').click();
    await rest(page);
    assert.equal(hex((await latched(page)).slice(-2)), 'E0 D0', 'the release went to the machine');
    // The menu stopped: no frame changes any more although the key was never let go.
    const frames = await page.evaluate(() => window.vgazine.stats.frames.length);
    await sleep(500);
    assert.equal(await page.evaluate(() => window.vgazine.stats.frames.length), frames);
    await assertSimulatorFrame(page, 'after the blur');
    await page.keyboard.up('ArrowDown');
    await page.close();
  });
});
