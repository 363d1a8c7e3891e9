// The steps the browser tests share: a browser for a test file, opening the page, keys held as
// a person holds them, waiting for the reader's rest, and comparing the canvas with the
// simulator's frame for the key bytes the page logged (?stats). The desktop's tests (e2e_*)
// drive the page as a reader would, each key held about 80 ms, and compare every frame at rest
// pixel for pixel with the simulator's (`vgazine-tool shot`) for the same key bytes.
//
// Environment: VGAZINE_SITE (the built site), VGAZINE_TOOL (vgazine-tool), VGAZINE_IMAGE (the
// embedded issue's image file).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { start } from './browser.mjs';

export const site = process.env.VGAZINE_SITE;
export const tool = process.env.VGAZINE_TOOL;
export const imageFile = process.env.VGAZINE_IMAGE;
assert.ok(site && tool && imageFile, 'set VGAZINE_SITE, VGAZINE_TOOL and VGAZINE_IMAGE');

export const work = mkdtempSync(join(tmpdir(), 'vgazine-web-'));
export function cleanUp() {
  if (process.env.KEEP) console.log(`kept ${work}`);
  else rmSync(work, { recursive: true, force: true });
}

export const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// The browser of a test file (start's `options`; by default a desktop window in English),
// started before its tests and closed after them, the scratch folder then removed. Returns
// { open(path), context, url }.
export function useBrowser(options) {
  let browser = null;
  before(async () => { browser = await start(site, options); });
  after(async () => {
    await browser?.close();
    cleanUp();
  });
  return {
    open: (path) => open(browser, path),
    get context() { return browser.context; },
    get url() { return browser.url; },
  };
}

// A new page of `browser` at the site with ?stats, once the first frame is on the canvas.
export async function open(browser, path = '') {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${browser.url}?stats${path}`);
  await page.waitForFunction(() => window.vgazine && window.vgazine.stats.frames.length > 0);
  page.errors = errors;
  return page;
}

// A press held as a person holds it, and its release. (Held for 8 retraces, 114 ms, a tap
// moves the menu by two articles, as on a PC.)
export async function tap(page, key, ms = 80) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}

// Waits until no frame has changed and no key has come for 60 retraces (longer than the
// reader's 50-retrace pause after closing an article); returns the latest retrace. Retraces are
// counted as the program saw them (?stats tells those it missed while the page was late), so
// that the simulator, which misses none, reaches the same frames for the same keys.
export async function rest(page) {
  const handle = await page.waitForFunction(() => {
    const s = window.vgazine.stats;
    if (s.originMs === null || !s.frames.length) return false;
    const now = Math.floor((performance.now() - s.originMs) / ((800 * 449) / 25175)) - s.lost;
    const lastFrame = s.frames[s.frames.length - 1][0];
    const lastKey = s.keys.length ? s.keys[s.keys.length - 1][0] : 0;
    return now - Math.max(lastFrame, lastKey) >= 60 ? now : false;
  }, null, { timeout: 15000, polling: 50 });
  return handle.jsonValue();
}

// The key bytes the page latched, as a key script: bytes latched for retrace R are delivered
// by the simulator at R + 0.5.
export async function keyScript(page) {
  const keys = await page.evaluate(() => window.vgazine.stats.keys);
  const lines = new Map();
  for (const [r, b] of keys) {
    lines.set(r, `${lines.get(r) ?? r}${' '}${b.toString(16).toUpperCase().padStart(2, '0')}`);
  }
  return [...lines.values()].join('\n') + '\n';
}

let shots = 0;
// The simulator's frame at retrace `n` for the page's keys so far, as a PNG in base64.
export async function simulatorFrame(page, n) {
  const keys = join(work, `keys-${++shots}.txt`);
  const png = join(work, `shot-${shots}.png`);
  writeFileSync(keys, await keyScript(page));
  execFileSync(tool, ['shot', '--image', imageFile, '--keys', keys, '--at', String(n), '-o', png], { stdio: 'pipe' });
  return readFileSync(png).toString('base64');
}

// The number of pixels where the page's frame (the 320 x 200 picture the screen canvas is
// scaled from) differs from the PNG of the same size.
export async function differingPixels(page, pngBase64) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const ref = new OffscreenCanvas(320, 200).getContext('2d');
    ref.drawImage(img, 0, 0);
    const want = ref.getImageData(0, 0, 320, 200).data;
    const source = window.vgazine.source;
    if (source.width !== 320 || source.height !== 200) return -1;
    const got = source.getContext('2d').getImageData(0, 0, 320, 200).data;
    let n = 0;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) n++;
    }
    return n;
  }, pngBase64);
}

// At rest, the canvas is the simulator's frame; returns that frame.
export async function assertSimulatorFrame(page, step) {
  const n = await rest(page);
  // A frame drawn is on the canvas after the next animation frame.
  await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => ok())));
  const png = await simulatorFrame(page, n);
  assert.equal(await differingPixels(page, png), 0, `${step}: the canvas at retrace ${n} differs from the simulator's frame`);
  return png;
}

export const hex = (bytes) => bytes.map((b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');
export const latched = (page) => page.evaluate(() => window.vgazine.stats.keys.map(([, b]) => b));

// The article's text as the reader's source has it, with a NUL line as the screen shows it.
export function sourceText(number) {
  const extracted = join(work, 'extracted');
  try {
    execFileSync(tool, ['extract', imageFile, extracted], { stdio: 'pipe' });
  } catch {
    // extracted by an earlier call
  }
  const name = `${String(number - 1).padStart(2, '0')}.txt`;
  return readFileSync(join(extracted, 'articles', name), 'utf8').replace(/␀[^]/gu, '\n');
}

// A finger on the screen through CDP: `points` are [x, y, ms after the previous]; the finger
// lifts after the last. Returns the ms from the first touch to the lift.
export async function finger(page, points) {
  const cdp = await page.context().newCDPSession(page);
  const t0 = Date.now();
  const [x0, y0] = points[0];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: x0, y: y0 }] });
  for (const [x, y, ms] of points.slice(1)) {
    if (ms) await sleep(ms);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const ms = Date.now() - t0;
  await cdp.detach();
  return ms;
}
