// The page on a phone: Chromium with touch emulation (a 390 x 844 screen at 2 device pixels to
// a CSS pixel, in portrait and in landscape), driven by a finger through CDP touch events, each
// touch of a button held about 80 ms.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { assertSimulatorFrame, finger, hex, latched, rest, sleep, useBrowser } from './reader_page.mjs';

const portrait = { width: 390, height: 844 };
const { open } = useBrowser({ viewport: portrait, deviceScaleFactor: 2, isMobile: true, hasTouch: true });

// A touch of an element, held as a person holds it.
async function touch(page, selector, ms = 80) {
  const b = await page.locator(selector).boundingBox();
  await finger(page, [[b.x + b.width / 2, b.y + b.height / 2], [b.x + b.width / 2, b.y + b.height / 2, ms]]);
}

// A flick over the picture: `dy` CSS pixels in about `ms`, in steps of 16 ms. A flick is over
// well before the finger would count as held (half a second).
async function flick(page, dy, ms = 80) {
  const s = await page.locator('#screen').boundingBox();
  const x = s.x + s.width / 2;
  const y0 = s.y + s.height / 2 - dy / 2;
  const steps = Math.max(2, Math.round(ms / 16));
  const points = [[x, y0]];
  for (let i = 1; i <= steps; i++) points.push([x, y0 + (dy * i) / steps, 16]);
  const took = await finger(page, points);
  assert.ok(took < 450, `the flick took ${took} ms: too slow a machine for a flick`);
}

describe('the page on a phone', () => {
  test('a flick moves exactly one article, fast or slow; a finger held after it holds the key', async () => {
    const page = await open();
    await rest(page);
    const article = () => page.evaluate(() => window.vgazine.article);
    await flick(page, -120, 60);
    await assertSimulatorFrame(page, 'after a fast flick up');
    assert.equal(await article(), 2, 'one step down the menu');
    await flick(page, -200, 160);
    await rest(page);
    assert.equal(await article(), 3, 'a long flick is one step too');
    await flick(page, 150, 80);
    await assertSimulatorFrame(page, 'after a flick down');
    assert.equal(await article(), 2);
    await flick(page, -15, 60);
    await rest(page);
    assert.equal(await article(), 2, 'a short move is a tap: no step');
    // A flick and the finger left down: Down is held until it lifts.
    const s = await page.locator('#screen').boundingBox();
    const x = s.x + s.width / 2;
    const y = s.y + s.height / 2;
    await finger(page, [[x, y], [x, y - 40, 40], [x, y - 40, 1200]]);
    await assertSimulatorFrame(page, 'after a held finger');
    assert.ok(await article() >= 7, `a held finger moved on: article ${await article()}`);
    await page.close();
  });

  test('fullscreen takes the buttons along, and they work there', async () => {
    const page = await open();
    await rest(page);
    await touch(page, '#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === document.getElementById('reader'));
    await sleep(200);
    const inView = await page.evaluate(() => [...document.querySelectorAll('#touch button')].every((b) => {
      const r = b.getBoundingClientRect();
      return r.width > 40 && r.height >= 40 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
    }));
    assert.ok(inView, 'every button is on the screen');
    await touch(page, '#touch button[data-code="ArrowDown"]');
    await assertSimulatorFrame(page, 'Down in fullscreen');
    // One step; two when a loaded machine stretched the 80 ms touch past a move's 8 retraces (the
    // frame above is the simulator's for the bytes as they were latched either way).
    const selected = await page.evaluate(() => window.vgazine.article);
    assert.ok(selected === 2 || selected === 3, `Down in fullscreen moved to article ${selected}`);
    await touch(page, '#touch button[data-code="Space"]');
    await assertSimulatorFrame(page, 'Open in fullscreen');
    assert.equal(await page.evaluate(() => window.vgazine.open && window.vgazine.article), selected);
    await touch(page, '#touch button[data-code="Escape"]');
    await assertSimulatorFrame(page, 'Back in fullscreen');
    assert.equal(await page.evaluate(() => window.vgazine.open), false);
    assert.equal(hex((await latched(page)).slice(-2)), '01 81');
    await touch(page, '#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.close();
  });

  test('two fingers zoom the page', async () => {
    const page = await open();
    await rest(page);
    const s = await page.locator('#screen').boundingBox();
    const cdp = await page.context().newCDPSession(page);
    // Two fingers on the picture, moving apart.
    const x = s.x + s.width / 2;
    const y = s.y + s.height / 2;
    const fingers = (d) => [{ x: x - d, y, id: 1 }, { x: x + d, y, id: 2 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers(30) });
    for (let i = 1; i <= 10; i++) {
      await sleep(16);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: fingers(30 + i * 6) });
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForFunction(() => visualViewport.scale > 1.5, null, { timeout: 5000 });
    assert.deepEqual(await latched(page), [], 'the pinch sent no key');
    await page.close();
  });

  test('the Text view: prose reflowed to the phone, listings and tables whole, no line broken in two', async () => {
    // Article 6 has listings; article 25 a table.
    for (const n of [6, 25]) {
      const page = await open(`#article=${n}`);
      await rest(page);
      await touch(page, '#text-toggle');
      await page.waitForSelector('#text pre');
      const r = await page.evaluate(() => {
        const view = document.getElementById('text');
        const blocks = [...view.querySelectorAll('pre')].map((pre) => {
          const lh = parseFloat(getComputedStyle(pre).lineHeight);
          const range = document.createRange();
          range.selectNodeContents(pre);
          // One line box per source line: the rectangles of the text stand on as many rows.
          const rows = new Set([...range.getClientRects()].map((c) => Math.round(c.top / lh)));
          return { lines: pre.textContent.split('\n').length, rows: rows.size, scrolls: pre.scrollWidth > pre.clientWidth };
        });
        return {
          blocks,
          paragraphs: view.querySelectorAll('p').length,
          overflow: document.scrollingElement.scrollWidth - innerWidth,
          viewRight: view.getBoundingClientRect().right,
        };
      });
      assert.ok(r.blocks.length > 0 && r.paragraphs > 3, JSON.stringify(r));
      for (const b of r.blocks) assert.equal(b.rows, b.lines, `article ${n}: a block of ${b.lines} lines shows on ${b.rows} rows`);
      assert.ok(r.blocks.some((b) => b.scrolls), `article ${n}: a wide block scrolls sideways`);
      assert.ok(r.overflow <= 0 && r.viewRight <= portrait.width, `article ${n}: the page does not scroll sideways`);
      await page.close();
    }
  });

  test('landscape: the picture as high as the screen, the buttons beside it, nothing overflows', async () => {
    const page = await open();
    await page.setViewportSize({ width: 844, height: 390 });
    await sleep(300);
    const r = await page.evaluate(() => {
      const s = document.getElementById('screen').getBoundingClientRect();
      const b = [...document.querySelectorAll('#touch button')].map((x) => x.getBoundingClientRect());
      return {
        s: { top: s.top, bottom: s.bottom, right: s.right, h: s.height, w: s.width },
        left: Math.min(...b.map((x) => x.left)), bottom: Math.max(...b.map((x) => x.bottom)),
        overflowX: document.scrollingElement.scrollWidth - innerWidth,
      };
    });
    assert.ok(r.s.h >= 390 * 0.9 && r.s.bottom <= 390 + 0.5 && r.s.top >= -0.5, `picture ${JSON.stringify(r.s)}`);
    assert.ok(Math.abs(r.s.w / r.s.h - 4 / 3) < 0.02);
    assert.ok(r.left >= r.s.right - 0.5 && r.bottom <= 390 + 0.5, `buttons beside it: ${JSON.stringify(r)}`);
    assert.ok(r.overflowX <= 0, `no sideways overflow (${r.overflowX})`);
    await page.setViewportSize(portrait);
    await page.close();
  });

  test('the end says "tap" on a touch screen, and a tap starts again', async () => {
    const page = await open();
    await rest(page);
    await touch(page, '#touch button[data-code="Escape"]');
    await page.waitForFunction(() => window.vgazine.ended);
    assert.match(await page.textContent('#ended'), /tap to start again/);
    await touch(page, '#stage');
    await page.waitForFunction(() => window.vgazine.stats.runs === 2 && window.vgazine.stats.frames.length > 0);
    assert.ok(!(await page.isVisible('#ended')));
    await page.close();
  });
});
