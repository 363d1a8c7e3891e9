// A static server for the built site, on the loopback interface only:
//   node serve.mjs DIR [--port N]      (default port 8000; 0 picks a free one)
// It serves the files of DIR and nothing outside it (a symbolic link that leads out is not
// followed), gzip-compressed when the browser takes it (as a static host or CDN does), with
// validators (ETag, Last-Modified) that a browser's next visit answers with a 304, and ends on
// Ctrl+C. Tests import serve() from here.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile, realpath, stat } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.DIZ': 'text/plain; charset=IBM866',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.img': 'application/octet-stream',
};

// Resolves `url` to a file inside `root`, or null: no path outside it, no dot files.
function fileFor(root, url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    return null;
  }
  if (path.endsWith('/')) path += 'index.html';
  if (path.includes('\0') || path.split('/').some((part) => part.startsWith('.'))) return null;
  const file = resolve(root, `.${path}`);
  return file.startsWith(root + sep) ? file : null;
}

// Whether `file`, with every symbolic link on its way resolved, is still inside `realRoot`.
async function inside(realRoot, file) {
  try {
    return (await realpath(file)).startsWith(realRoot + sep);
  } catch {
    return false;
  }
}

export async function serve(dir, { port = 8000, host = '127.0.0.1', log = () => {} } = {}) {
  const root = resolve(dir);
  const realRoot = await realpath(root);
  // Compressed and hashed once per version of a file, as a static host keeps them.
  const versions = new Map();
  const version = (file, info, body) => {
    const key = `${info.mtimeMs} ${info.size}`;
    const hit = versions.get(file);
    if (hit && hit.key === key) return hit;
    const v = { key, etag: `"${createHash('sha256').update(body).digest('base64url').slice(0, 22)}"`, gzip: null };
    versions.set(file, v);
    return v;
  };
  const server = createServer(async (req, res) => {
    const send = (code, text) => {
      res.writeHead(code, { 'content-type': 'text/plain; charset=utf-8' });
      res.end(text);
    };
    if (req.method !== 'GET' && req.method !== 'HEAD') return send(405, 'method not allowed\n');
    const file = fileFor(root, req.url);
    let body;
    let info;
    try {
      if (!file || !(await inside(realRoot, file)) || !(info = await stat(file)).isFile()) throw new Error();
      body = await readFile(file);
    } catch {
      log(`404 ${req.url}`);
      return send(404, 'not found\n');
    }
    const v = version(file, info, body);
    const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '');
    // The same version has one validator per encoding, as a cache keeps them apart.
    const etag = gzip ? `${v.etag.slice(0, -1)}-gz"` : v.etag;
    const headers = {
      'content-type': types[extname(file)] || 'application/octet-stream',
      // Always revalidated: a reload sees a new build at once, at the cost of a 304.
      'cache-control': 'no-cache',
      vary: 'accept-encoding',
      etag,
      'last-modified': new Date(Math.floor(info.mtimeMs / 1000) * 1000).toUTCString(),
    };
    const match = req.headers['if-none-match'];
    const since = Date.parse(req.headers['if-modified-since'] || '');
    if (match ? match.split(',').some((t) => t.trim() === etag || t.trim() === '*')
      : since >= Math.floor(info.mtimeMs / 1000) * 1000) {
      res.writeHead(304, headers);
      res.end();
      log(`304 ${req.url}`);
      return;
    }
    if (gzip) {
      v.gzip ??= gzipSync(body, { level: 9 });
      body = v.gzip;
      headers['content-encoding'] = 'gzip';
    }
    headers['content-length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
    log(`200 ${req.url} ${body.length}`);
  });
  await new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, host, ok);
  });
  return server;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const dir = args.find((a, i) => !a.startsWith('--') && args[i - 1] !== '--port');
  const portAt = args.indexOf('--port');
  const port = portAt >= 0 ? Number(args[portAt + 1]) : 8000;
  if (!dir || !Number.isInteger(port) || port < 0 || port > 65535 || args.includes("--help")) {
    console.error('usage: node serve.mjs DIR [--port N]');
    process.exit(args.includes('--help') ? 0 : 2);
  }
  try {
    if (!(await stat(join(dir, 'index.html'))).isFile()) throw new Error();
  } catch {
    console.error(`error: ${dir}: no index.html (build the site first: ./run.sh --web)`);
    process.exit(1);
  }
  let server;
  try {
    server = await serve(dir, { port });
  } catch (e) {
    console.error(`error: cannot listen on 127.0.0.1:${port}: ${e.message}`);
    process.exit(1);
  }
  console.log(`vgazine: serving ${resolve(dir)} on http://127.0.0.1:${server.address().port}/ (Ctrl+C ends)`);
  const stop = () => { server.close(() => process.exit(0)); server.closeAllConnections(); };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
