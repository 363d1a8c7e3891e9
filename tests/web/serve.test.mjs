// The local server (frontends/web/serve.mjs): validators and 304s, gzip, and nothing served
// from outside the site folder, symbolic links included.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gunzipSync } from 'node:zlib';
import { after, before, test } from 'node:test';
import { serve } from '../../frontends/web/serve.mjs';

const work = mkdtempSync(join(tmpdir(), 'vgazine-serve-'));
const siteDir = join(work, 'site');
let server;
let port;
before(async () => {
  mkdirSync(siteDir);
  writeFileSync(join(siteDir, 'index.html'), '<!doctype html><p>page</p>');
  writeFileSync(join(siteDir, 'reader.js'), 'x'.repeat(5000));
  writeFileSync(join(work, 'secret.txt'), 'outside');
  mkdirSync(join(work, 'elsewhere'));
  writeFileSync(join(work, 'elsewhere', 'a.txt'), 'outside too');
  symlinkSync(join(work, 'secret.txt'), join(siteDir, 'link.txt'));
  symlinkSync(join(work, 'elsewhere'), join(siteDir, 'dir'));
  symlinkSync(join(siteDir, 'index.html'), join(siteDir, 'inner.html'));
  server = await serve(siteDir, { port: 0 });
  port = server.address().port;
});
after(async () => {
  server.closeAllConnections();
  await new Promise((ok) => server.close(ok));
  rmSync(work, { recursive: true, force: true });
});

function get(path, headers = {}) {
  return new Promise((ok, fail) => {
    const req = request({ host: '127.0.0.1', port, path, headers }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => ok({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    });
    req.on('error', fail);
    req.end();
  });
}

test('a file comes with validators; asking with them gives a 304, a changed file a 200', async () => {
  const first = await get('/reader.js');
  assert.equal(first.status, 200);
  assert.equal(first.body.toString(), 'x'.repeat(5000));
  const { etag } = first.headers;
  assert.match(etag, /^"[\w-]+"$/);
  assert.ok(first.headers['last-modified']);
  assert.equal((await get('/reader.js', { 'if-none-match': etag })).status, 304);
  assert.equal((await get('/reader.js', { 'if-modified-since': first.headers['last-modified'] })).status, 304);
  assert.equal((await get('/reader.js', { 'if-none-match': '"other"' })).status, 200);
  writeFileSync(join(siteDir, 'reader.js'), 'y'.repeat(5000));
  utimesSync(join(siteDir, 'reader.js'), new Date(), new Date(Date.now() + 5000));
  const changed = await get('/reader.js', { 'if-none-match': etag });
  assert.equal(changed.status, 200);
  assert.equal(changed.body.toString(), 'y'.repeat(5000));
  assert.notEqual(changed.headers.etag, etag);
});

test('gzip when asked for, with its own validator', async () => {
  const plain = await get('/index.html');
  const gz = await get('/index.html', { 'accept-encoding': 'gzip, br' });
  assert.equal(gz.headers['content-encoding'], 'gzip');
  assert.equal(gunzipSync(gz.body).toString(), plain.body.toString());
  assert.notEqual(gz.headers.etag, plain.headers.etag);
  assert.equal((await get('/index.html', { 'accept-encoding': 'gzip', 'if-none-match': gz.headers.etag })).status, 304);
  assert.equal((await get('/', {})).body.toString(), plain.body.toString(), '/ is index.html');
});

test('nothing outside the site folder: not by .., not through a symbolic link', async () => {
  for (const path of ['/../secret.txt', '/%2e%2e/secret.txt', '/link.txt', '/dir/a.txt', '/.hidden', '/nothing', '/%00']) {
    const r = await get(path);
    assert.equal(r.status, 404, path);
    assert.ok(!r.body.toString().includes('outside'), path);
  }
  assert.equal((await get('/inner.html')).status, 200, 'a link that stays inside is served');
});
