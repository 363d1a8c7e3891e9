// The page in a real browser (Debian's Chromium under Playwright), driven as a reader would:
// each key held about 100 ms. Frames at rest are compared pixel for pixel with the simulator's
// (`vgazine-tool shot`) for the same key bytes, rebuilt from the page's own log (?stats).
//
// Environment: VGAZINE_SITE (the built site), VGAZINE_TOOL (vgazine-tool), VGAZINE_IMAGE (the
// embedded issue's image file).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { start } from './browser.mjs';

const site = process.env.VGAZINE_SITE;
const tool = process.env.VGAZINE_TOOL;
const imageFile = process.env.VGAZINE_IMAGE;
assert.ok(site && tool && imageFile, 'set VGAZINE_SITE, VGAZINE_TOOL and VGAZINE_IMAGE');

const work = mkdtempSync(join(tmpdir(), 'vgazine-web-'));
let browser;
before(async () => { browser = await start(site); });
after(async () => {
  await browser?.close();
  if (process.env.KEEP) console.log(`kept ${work}`);
  else rmSync(work, { recursive: true, force: true });
});

async function open(path = '') {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${browser.url}?stats${path}`);
  await page.waitForFunction(() => window.vgazine && window.vgazine.stats.frames.length > 0);
  page.errors = errors;
  return page;
}

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// A press held as a person holds it, and its release. (Held for 8 retraces, 114 ms, a tap
// moves the menu by two articles, as on a PC.)
async function tap(page, key, ms = 80) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}

// Waits until no frame has changed and no key has come for 60 retraces (longer than the
// reader's 50-retrace pause after closing an article); returns the latest retrace. Retraces are
// counted as the program saw them (?stats tells those it missed while the page was late), so
// that the simulator, which misses none, reaches the same frames for the same keys.
async function rest(page) {
  const handle = await page.waitForFunction(() => {
    const s = window.vgazine.stats;
    if (s.originMs === null) return false;
    // The retrace as the program counts it (those it missed while the page was late, not).
    const now = Math.floor((performance.now() - s.originMs) / ((800 * 449) / 25175)) - s.lost;
    const lastFrame = s.frames[s.frames.length - 1][0];
    const lastKey = s.keys.length ? s.keys[s.keys.length - 1][0] : 0;
    return now - Math.max(lastFrame, lastKey) >= 60 ? now : false;
  }, null, { timeout: 15000, polling: 50 });
  return handle.jsonValue();
}

// The key bytes the page latched, as a key script: bytes latched for retrace R are delivered
// by the simulator at R + 0.5.
async function keyScript(page) {
  const keys = await page.evaluate(() => window.vgazine.stats.keys);
  const lines = new Map();
  for (const [r, b] of keys) {
    lines.set(r, `${lines.get(r) ?? r}${' '}${b.toString(16).toUpperCase().padStart(2, '0')}`);
  }
  return [...lines.values()].join('\n') + '\n';
}

let shots = 0;
// The simulator's frame at retrace `n` for the page's keys so far, as a PNG in base64.
async function simulatorFrame(page, n) {
  const keys = join(work, `keys-${++shots}.txt`);
  const png = join(work, `shot-${shots}.png`);
  writeFileSync(keys, await keyScript(page));
  execFileSync(tool, ['shot', '--image', imageFile, '--keys', keys, '--at', String(n), '-o', png], { stdio: 'pipe' });
  return readFileSync(png).toString('base64');
}

// The number of pixels where the canvas differs from the PNG (of the same 320 x 200 size).
async function differingPixels(page, pngBase64) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const ref = new OffscreenCanvas(320, 200).getContext('2d');
    ref.drawImage(img, 0, 0);
    const want = ref.getImageData(0, 0, 320, 200).data;
    const canvas = document.getElementById('screen');
    if (canvas.width !== 320 || canvas.height !== 200) return -1;
    const got = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
    let n = 0;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) n++;
    }
    return n;
  }, pngBase64);
}

// At rest, the canvas is the simulator's frame; returns that frame.
async function assertSimulatorFrame(page, step) {
  const n = await rest(page);
  // A frame drawn is on the canvas after the next animation frame.
  await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => ok())));
  const png = await simulatorFrame(page, n);
  assert.equal(await differingPixels(page, png), 0, `${step}: the canvas at retrace ${n} differs from the simulator's frame`);
  return png;
}

const hex = (bytes) => bytes.map((b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');
const latched = (page) => page.evaluate(() => window.vgazine.stats.keys.map(([, b]) => b));

describe('the page in Chromium', () => {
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

  test('#article=6 opens article 6 before the first frame; the text view shows its text', async () => {
    const page = await open('#article=6');
    await assertSimulatorFrame(page, 'article 6');
    const frames = await page.evaluate(() => window.vgazine.stats.frames.length);
    assert.equal(frames, 1, 'no frame of the way there is shown');
    assert.equal(await page.evaluate(() => location.hash), '#article=6');
    const script = await keyScript(page);
    assert.equal(script.trim().split('\n').length, 12, `5 taps of Down and one of Space:\n${script}`);

    const extracted = join(work, 'extracted');
    execFileSync(tool, ['extract', imageFile, extracted], { stdio: 'pipe' });
    await page.click('#text-toggle');
    assert.ok(await page.isVisible('#text'));
    const text = await page.textContent('#text');
    // The source writes a NUL as ␀; on the screen it ends the line and hides the byte after it.
    const source = readFileSync(join(extracted, 'articles', '05.txt'), 'utf8');
    assert.equal(text.trimEnd(), source.replace(/␀[^]/gu, '\n').trimEnd());
    assert.match(await page.textContent('#text-title'), /Article 6/);

    // A new address: the reader starts again on that article.
    await page.evaluate(() => { location.hash = '#article=2'; });
    await page.waitForFunction(() => window.vgazine.stats.runs === 2 && window.vgazine.stats.frames.length > 0);
    await assertSimulatorFrame(page, 'article 2');
    assert.equal(await page.evaluate(() => location.hash), '#article=2');
    assert.match(await page.textContent('#text-title'), /Article 2/);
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

  test('a dropped broken image shows the checker\'s errors, and the reader goes on; a good one opens', async () => {
    const page = await open();
    const before = await assertSimulatorFrame(page, 'start');
    const drop = (name, bytes) => page.evaluate(async ([n, b64]) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const dt = new DataTransfer();
      dt.items.add(new File([bytes], n));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, [name, Buffer.from(bytes).toString('base64')]);

    const good = readFileSync(imageFile);
    const broken = Buffer.from(good);
    broken.writeUInt16LE(0xFFFF, 0x341B * 16 + 2);  // article 1's offset points outside its block
    await drop('broken.img', broken);
    await page.waitForSelector('#findings li.error');
    const findings = await page.textContent('#findings');
    assert.match(findings, /broken\.img: not opened/);
    assert.match(findings, /error: /);
    await tap(page, 'ArrowDown');
    await rest(page);
    assert.notEqual(await differingPixels(page, before), 0, 'the reader still runs on its issue');

    await drop('short.img', Buffer.alloc(1000));
    await page.waitForFunction(() => /short\.img: not opened/.test(document.getElementById('findings').textContent));
    assert.match(await page.textContent('#findings'), /1000 bytes/);

    await drop('good.img', good);
    await page.waitForFunction(() => /good\.img: opened/.test(document.getElementById('findings').textContent));
    await rest(page);
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => ok())));
    assert.equal(await differingPixels(page, before), 0, 'a good image starts a new run on its title screen');
    await page.close();
  });

  test('the touch buttons act as held keys; a swipe up acts as Down', async () => {
    const page = await open();
    await rest(page);
    const box = await page.locator('#touch button[data-code="ArrowDown"]').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await sleep(80);
    await page.mouse.up();
    await assertSimulatorFrame(page, 'after Down');
    assert.equal(hex(await latched(page)), 'E0 50 E0 D0');
    const space = await page.locator('#touch button[data-code="Space"]').boundingBox();
    await page.mouse.move(space.x + space.width / 2, space.y + space.height / 2);
    await page.mouse.down();
    await sleep(80);
    await page.mouse.up();
    await assertSimulatorFrame(page, 'after Open');
    assert.equal(await page.evaluate(() => location.hash), '#article=2');

    // A swipe: the finger moves up over the picture, rests, and lifts.
    const cdp = await page.context().newCDPSession(page);
    const s = await page.locator('#screen').boundingBox();
    const x = s.x + s.width / 2;
    const y = s.y + s.height * 0.7;
    const touch = (type, yy) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y: yy }] });
    await touch('touchStart', y);
    for (let i = 1; i <= 5; i++) await touch('touchMove', y - i * 10);
    await sleep(100);
    await touch('touchEnd');
    await assertSimulatorFrame(page, 'after the swipe');
    assert.equal(hex((await latched(page)).slice(-4)), 'E0 50 E0 D0');
    await page.close();
  });

  test('the picture: 4:3 as large as fits, whole multiples on request, a PNG screenshot; a phone in portrait', async () => {
    const page = await open();
    await rest(page);
    const size = () => page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      const s = document.getElementById('stage').getBoundingClientRect();
      return { w: r.width * devicePixelRatio, h: r.height * devicePixelRatio, sw: s.width, sh: s.height };
    });
    const fit = await size();
    assert.ok(Math.abs(fit.w / fit.h - 4 / 3) < 0.01, `4:3: ${fit.w} x ${fit.h}`);
    assert.ok(Math.abs(fit.w - fit.sw) < 2 || Math.abs(fit.h - fit.sh) < 2, 'as large as fits');
    await page.click('#integer-toggle');
    const whole = await size();
    assert.ok(whole.w % 320 === 0 && whole.h % 200 === 0 && whole.w <= fit.w + 1, `whole multiples: ${whole.w} x ${whole.h}`);
    await page.click('#integer-toggle');

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
    assert.match(download.suggestedFilename(), /^vgazine-\d{4}\.png$/);
    const png = readFileSync(await download.path()).toString('base64');
    assert.equal(await differingPixels(page, png), 0, 'the screenshot is the frame at its own size');

    await page.setViewportSize({ width: 360, height: 740 });
    await sleep(200);
    const phone = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      const buttons = [...document.querySelectorAll('#touch button')].map((b) => b.getBoundingClientRect());
      return { overflow: document.scrollingElement.scrollWidth - innerWidth, w: r.width, h: r.height,
        buttons: buttons.map((b) => ({ left: b.left, right: b.right, top: b.top, h: b.height })), below: r.bottom };
    });
    assert.ok(phone.overflow <= 0, `no sideways scrolling at 360 px (${phone.overflow} px over)`);
    assert.ok(phone.w > 300 && phone.w <= 360 && Math.abs(phone.w / phone.h - 4 / 3) < 0.02, `picture ${phone.w} x ${phone.h}`);
    for (const b of phone.buttons) {
      assert.ok(b.left >= 0 && b.right <= 360 && b.h >= 44 && b.top >= phone.below, 'four buttons under the picture, big enough to touch');
    }
    await page.close();
  });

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

  test('the page offers the DOS edition for download: VGAZINE.EXE as vgazine-tool dos writes it', async () => {
    const page = await open();
    const [download] = await Promise.all([page.waitForEvent('download'),
      page.click('#dos a[href="VGAZINE.EXE"]')]);
    assert.equal(download.suggestedFilename(), 'VGAZINE.EXE');
    const expected = join(work, 'VGAZINE.EXE');
    execFileSync(tool, ['dos', '-o', expected], { stdio: 'ignore' });
    assert.ok(readFileSync(await download.path()).equals(readFileSync(expected)),
      'the download is the DOS edition of the issue');
    await page.close();
  });
});
