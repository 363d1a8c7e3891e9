// The page's picture in Chromium on a desktop: its size and scaling, the screenshot, the page
// at a phone's width.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { differingPixels, rest, sleep, useBrowser } from './reader_page.mjs';

const { open } = useBrowser();

describe('the picture in Chromium', () => {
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
});
