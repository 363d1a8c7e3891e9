// The page's address in Chromium on a desktop: article links (#article=N) and the text view,
// history entries for open articles, and the names screen readers hear.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { assertSimulatorFrame, hex, keyScript, latched, rest, sourceText, tap, useBrowser } from './reader_page.mjs';

const { open } = useBrowser();

describe('the address, history and names in Chromium', () => {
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
});
