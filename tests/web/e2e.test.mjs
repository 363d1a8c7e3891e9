// The page in a real browser (Debian's Chromium under Playwright) on a desktop, driven as a
// reader would: each key held about 80 ms. Frames at rest are compared pixel for pixel with the
// simulator's (`vgazine-tool shot`) for the same key bytes, rebuilt from the page's own log
// (?stats). Phones: phone.test.mjs; offline and installing: offline.test.mjs.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { start } from './browser.mjs';
import {
  assertSimulatorFrame, cleanUp, differingPixels, finger, hex, imageFile, keyScript, latched,
  open as openIn, rest, site, sleep, sourceText, tap, tool, work,
} from './reader_page.mjs';

let browser;
before(async () => { browser = await start(site); });
after(async () => {
  await browser?.close();
  cleanUp();
});
const open = (path) => openIn(browser, path);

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

    await page.click('#text-toggle');
    assert.ok(await page.isVisible('#text'));
    // Prose is reflowed, so the words are compared: the reader's text, word for word.
    const words = (t) => t.split(/\s+/).filter(Boolean);
    assert.deepEqual(words(await page.innerText('#text')), words(sourceText(6)));
    assert.match(await page.textContent('#text-title'), /Article 6: «Пишем демо»/);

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
    // The first line says what failed; the findings follow.
    assert.match(await page.textContent('#findings p'),
      /^broken\.img: not opened: the content checker finds \d+ errors?, \d+ warnings?; the reader goes on with the issue it has\.$/);
    assert.match(findings, /error: /);
    await tap(page, 'ArrowDown');
    await rest(page);
    assert.notEqual(await differingPixels(page, before), 0, 'the reader still runs on its issue');

    await drop('short.img', Buffer.alloc(1000));
    await page.waitForFunction(() => /short\.img: not opened/.test(document.getElementById('findings').textContent));
    // Refused as the reader and the tools refuse it, before any check.
    assert.equal(await page.textContent('#findings'),
      'short.img: not opened: 1000 bytes, a content image is 479600 bytes; the reader goes on with the issue it has.');

    // An all-zero image breaks rules by the thousand: a few of each per article are listed, the
    // rest counted, as `vgazine-tool check` lists them.
    await drop('zero.img', Buffer.alloc(good.length));
    await page.waitForFunction(() => /zero\.img: not opened/.test(document.getElementById('findings').textContent));
    const listed = await page.$$eval('#findings li', (li) => li.length);
    assert.ok(listed > 0 && listed < 400, `${listed} findings listed`);
    const zeroFindings = await page.textContent('#findings');
    assert.match(zeroFindings, /more like this/);
    // Articles are counted as the page counts them (#article=1..27), not from 0.
    assert.match(zeroFindings, /error: article 1, line 1: two NUL bytes/);
    assert.match(zeroFindings, /error: article 27, line 1: /);
    assert.doesNotMatch(zeroFindings, /article 0\b/);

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
    assert.ok(whole.h % 200 === 0 && Math.abs(whole.w - Math.round((whole.h * 4) / 3)) <= 1 && whole.w <= fit.w + 1,
      `whole multiples of the rows at 4:3: ${whole.w} x ${whole.h}`);
    await page.click('#integer-toggle');

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
    assert.match(download.suggestedFilename(), /^vgazine-\d{4}\.png$/);
    const png = readFileSync(await download.path()).toString('base64');
    assert.equal(await differingPixels(page, png), 0, 'the screenshot is the frame at its own size');

    await page.setViewportSize({ width: 360, height: 740 });
    await sleep(200);
    const phone = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      const buttons = [...document.querySelectorAll('#touch button[data-code]')].map((b) => b.getBoundingClientRect());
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

  test('sharp scaling: at three window sizes every source pixel shows the same size, within a device pixel', async () => {
    const page = await open();
    await rest(page);
    for (const [width, height] of [[1280, 800], [1000, 700], [1700, 1000]]) {
      await page.setViewportSize({ width, height });
      await sleep(150);
      // One-pixel stripes of the source: columns alternate, and rows in the lower half.
      await page.evaluate(() => {
        const img = new ImageData(320, 200);
        for (let y = 0; y < 200; y++) {
          for (let x = 0; x < 320; x++) {
            const on = y < 100 ? x % 2 === 0 : y % 2 === 0;
            img.data.fill(on ? 255 : 0, (y * 320 + x) * 4, (y * 320 + x) * 4 + 3);
            img.data[(y * 320 + x) * 4 + 3] = 255;
          }
        }
        window.vgazine.showImage(img);
      });
      await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
      const box = await page.locator('#screen').boundingBox();
      const plan = await page.evaluate(() => window.vgazine.plan);
      assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `${width} x ${height}: 4:3 (${box.width} x ${box.height})`);
      assert.ok(plan.pw % 320 === 0 && plan.ph % 200 === 0 && plan.pw <= plan.w && plan.ph <= plan.h,
        `${width} x ${height}: drawn at whole factors first (${JSON.stringify(plan)})`);
      const shot = await page.screenshot({ clip: box });
      // The widths of the stripes along a row and the heights down a column, from where the
      // brightness crosses its middle (interpolated between device pixels).
      const sizes = await page.evaluate(async ([b64, w, h]) => {
        const img = new Image();
        img.src = `data:image/png;base64,${b64}`;
        await img.decode();
        const c = new OffscreenCanvas(img.width, img.height).getContext('2d');
        c.drawImage(img, 0, 0);
        const px = c.getImageData(0, 0, img.width, img.height).data;
        const at = (x, y) => px[(y * img.width + x) * 4 + 1];
        const runs = (n, value) => {
          const cross = [];
          for (let i = 1; i < n; i++) {
            const a = value(i - 1) - 127.5;
            const b = value(i) - 127.5;
            if ((a < 0) !== (b < 0)) cross.push(i - 1 + a / (a - b));
          }
          const d = cross.slice(1).map((x, i) => x - cross[i]);
          // Crisp edges: each stripe reaches black or white between its crossings.
          const faint = cross.slice(1).filter((x, i) => {
            let far = 0;
            for (let k = Math.ceil(cross[i]); k <= Math.floor(x); k++) far = Math.max(far, Math.abs(value(k) - 127.5));
            return far < 100;
          }).length;
          return { d: d.slice(2, -2), faint };  // the edges of the picture aside
        };
        const x = runs(img.width, (i) => at(i, Math.floor(img.height / 4)));
        const y = runs(img.height, (i) => at(Math.floor(img.width / 2), i));
        return { x, y, width: img.width, height: img.height };
      }, [shot.toString('base64'), box.width, box.height]);
      for (const [axis, { d, faint }, n] of [['x', sizes.x, 300], ['y', sizes.y, 90]]) {
        assert.ok(d.length >= n, `${width} x ${height}: ${d.length} ${axis} stripes found`);
        assert.equal(faint, 0, `${width} x ${height}: ${faint} ${axis} stripes blurred`);
        const spread = Math.max(...d) - Math.min(...d);
        assert.ok(spread < 1, `${width} x ${height}: pixel ${axis === 'x' ? 'widths' : 'heights'} ${Math.min(...d).toFixed(2)}..${Math.max(...d).toFixed(2)}`);
      }
    }
    await page.close();
  });

  test('history: opening an article is an entry; Back closes it as Esc does, Forward opens it again', async () => {
    const page = await open();
    await rest(page);
    const length = await page.evaluate(() => history.length);
    await tap(page, 'ArrowDown');
    const menu = await assertSimulatorFrame(page, 'menu at article 2');
    await tap(page, 'Space');
    await assertSimulatorFrame(page, 'article 2');
    assert.equal(await page.evaluate(() => location.hash), '#article=2');
    assert.equal(await page.evaluate(() => history.length), length + 1, 'a new entry');
    await page.goBack();
    assert.equal(await assertSimulatorFrame(page, 'after Back'), menu, 'Back closed the article as Esc does');
    assert.equal(hex((await latched(page)).slice(-2)), '01 81', 'the reader got Esc');
    assert.equal(await page.evaluate(() => location.hash), '');
    await page.goForward();
    await page.waitForFunction(() => window.vgazine.open && window.vgazine.article === 2);
    await assertSimulatorFrame(page, 'after Forward');
    // Esc from the keyboard goes back to the menu's entry, so that Forward opens it again.
    await tap(page, 'Escape');
    await rest(page);
    await page.waitForFunction(() => location.hash === '');
    assert.equal(await page.evaluate(() => history.length), length + 1, 'no entry was added');
    await page.goForward();
    await page.waitForFunction(() => window.vgazine.open && window.vgazine.article === 2);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the accessible name follows the screen; a polite live region tells the selection and the open article', async () => {
    const page = await open();
    await rest(page);
    const label = () => page.getAttribute('#screen', 'aria-label');
    assert.equal(await page.getAttribute('#screen', 'role'), 'img');
    assert.equal(await label(), 'Menu, «От редакции» selected');
    await tap(page, 'ArrowDown');
    await rest(page);
    assert.equal(await label(), 'Menu, «Новости» selected');
    assert.equal(await page.textContent('#announce'), '«Новости» selected');
    assert.equal(await page.getAttribute('#announce', 'aria-live'), 'polite');
    await tap(page, 'Space');
    await rest(page);
    const top = /^«Новости», line 1 of (\d+)$/.exec(await label());
    assert.ok(top, await label());
    assert.equal(await page.textContent('#announce'), 'Opened «Новости»');
    await tap(page, 'ArrowDown', 600);
    await rest(page);
    const lines = Number(top[1]);
    // Down held: the text moves a line every 4 retraces (57 ms) for as long as it is held.
    const scrolled = /^«Новости», line (\d+) of (\d+)$/.exec(await label());
    assert.ok(scrolled && Number(scrolled[1]) >= 8 && Number(scrolled[1]) <= 14 && Number(scrolled[2]) === lines, await label());
    assert.equal(await page.getAttribute('html', 'lang'), 'en', 'the browser asks for English');
    assert.ok((await page.getAttribute('meta[name="description"]', 'content')).length > 40);
    const toc = await page.$$eval('#toc li a', (as) => as.map((a) => [a.textContent, a.getAttribute('href')]));
    assert.equal(toc.length, 27);
    assert.deepEqual(toc[17], ['Юмор', '#article=18']);
    await page.close();
  });

  test('the wheel over the picture steps as Up and Down do; "?" shows the keys', async () => {
    const page = await open();
    await rest(page);
    const s = await page.locator('#screen').boundingBox();
    await page.mouse.move(s.x + s.width / 2, s.y + s.height / 2);
    await page.mouse.wheel(0, 100);
    await rest(page);
    assert.equal(await page.evaluate(() => window.vgazine.article), 2, 'one notch, one article');
    await assertSimulatorFrame(page, 'after a notch down');
    await page.mouse.wheel(0, -100);
    await rest(page);
    assert.equal(await page.evaluate(() => window.vgazine.article), 1);
    assert.equal(await page.evaluate(() => scrollY), 0, 'the page did not scroll');

    const before = (await latched(page)).length;
    await page.keyboard.press('Shift+Slash');
    assert.ok(await page.isVisible('#help'), 'the keys are shown');
    assert.match(await page.textContent('#help'), /Space/);
    await tap(page, 'Escape');
    assert.ok(!(await page.isVisible('#help')), 'Esc closes them');
    await rest(page);
    const after = await latched(page);
    // Shift reaches the machine (as on a PC), Esc does not: it only closed the keys.
    assert.ok(!after.slice(before).includes(0x01), `no Esc went to the reader: ${hex(after.slice(before))}`);
    assert.ok(!(await page.evaluate(() => window.vgazine.ended)));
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

  test('a file larger than a content image is refused on its size, unread', async () => {
    const page = await open();
    await rest(page);
    await page.evaluate(() => {
      // A file that tells when it is read: refused on its size, it never is.
      const f = new File([new Uint8Array(479600 + 1)], 'big.img');
      Object.defineProperty(f, 'arrayBuffer', { value: () => { window.readAttempted = true; return new ArrayBuffer(0); } });
      window.dispatchEvent(Object.assign(new Event('drop', { cancelable: true }), { dataTransfer: { files: [f] } }));
    });
    await page.waitForFunction(() => /big\.img: not opened/.test(document.getElementById('findings').textContent));
    assert.match(await page.textContent('#findings'), /^big\.img: not opened: more than 479600 bytes \(479601\), a content image is 479600 bytes;/);
    assert.equal(await page.evaluate(() => window.readAttempted), undefined, 'the file was not read');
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
