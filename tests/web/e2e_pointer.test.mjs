// The page's buttons, a swipe and the mouse wheel in Chromium on a desktop, and the keys shown
// by "?". Phones: phone.test.mjs.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { assertSimulatorFrame, hex, latched, rest, sleep, tap, useBrowser } from './reader_page.mjs';

const { open } = useBrowser();

// The mouse over the middle of the element `selector`.
async function mouseOver(page, selector) {
  const box = await page.locator(selector).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
}
// A click of the element held as a person holds it.
async function click(page, selector, ms = 80) {
  await mouseOver(page, selector);
  await page.mouse.down();
  await sleep(ms);
  await page.mouse.up();
}

describe('touch, mouse and wheel in Chromium', () => {
  test('the touch buttons act as held keys; a swipe up acts as Down', async () => {
    const page = await open();
    await rest(page);
    await click(page, '#touch button[data-code="ArrowDown"]');
    await assertSimulatorFrame(page, 'after Down');
    assert.equal(hex(await latched(page)), 'E0 50 E0 D0');
    await click(page, '#touch button[data-code="Space"]');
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

  test('the wheel over the picture steps as Up and Down do; "?" shows the keys', async () => {
    const page = await open();
    await rest(page);
    await mouseOver(page, '#screen');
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
});
