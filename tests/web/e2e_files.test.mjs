// Files in Chromium on a desktop: another issue's image dropped on the page, checked and
// refused or opened; the DOS edition offered for download.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { assertSimulatorFrame, differingPixels, imageFile, rest, tap, tool, useBrowser, work } from './reader_page.mjs';

const { open } = useBrowser();

describe('files in Chromium', () => {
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
