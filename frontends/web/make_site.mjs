// Assembles the site: the page's files, the module, the icons, the table of contents and the
// service worker's list of files with the version they make up. The page's scripts are ES
// modules: every .js of SITE_DIR but the worker (sw.js), reader.js the one index.html runs.
//   node make_site.mjs OUT_DIR SITE_DIR MODULE_DIR ICON_DIR TEXT_FILE [DOWNLOAD...]
// TEXT_FILE is `vgazine-tool text` of the embedded issue: its heading lines give the titles.
// DOWNLOADs (the DOS edition) are copied as they are; the worker leaves them to the network.
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';

const [out, siteDir, moduleDir, iconDir, textFile, ...downloads] = process.argv.slice(2);
if (!textFile) {
  console.error('usage: node make_site.mjs OUT_DIR SITE_DIR MODULE_DIR ICON_DIR TEXT_FILE');
  process.exit(2);
}
mkdirSync(out, { recursive: true });

// Writes through a temporary file, so that a server never sends a half-written one.
function write(name, body) {
  const tmp = join(out, `.${name}.tmp`);
  writeFileSync(tmp, body);
  renameSync(tmp, join(out, name));
}
const escape = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// A label in capitals as a title: its first letter capital, words with Latin letters or digits
// (13H, DOS, BBS, 866) and abbreviations as they stand.
const abbreviations = new Set(['ЭВМ']);
function titleCase(label) {
  return label.split(' ').map((w, i) => {
    if (/[A-Z0-9]/.test(w) || abbreviations.has(w)) return w;
    const lower = w.toLocaleLowerCase('ru');
    return i === 0 ? lower.charAt(0).toLocaleUpperCase('ru') + lower.slice(1) : lower;
  }).join(' ');
}

const headings = readFileSync(textFile, 'utf8').split('\n')
  .map((l) => /^== \d+ (.*) ==$/.exec(l)).filter(Boolean).map((m) => titleCase(m[1]));
if (headings.length !== 27) {
  console.error(`make_site: ${textFile}: ${headings.length} article headings, not 27`);
  process.exit(1);
}

const fail = (message) => {
  console.error(`make_site: ${message}`);
  process.exit(1);
};

const files = {};
const take = (name, body) => { files[name] = body; };
for (const name of readdirSync(siteDir)) take(name, readFileSync(join(siteDir, name)));
const pageModules = Object.keys(files).filter((n) => n.endsWith('.js') && n !== 'sw.js').sort();
for (const name of ['vgazine.js', 'vgazine.wasm']) take(name, readFileSync(join(moduleDir, name)));
for (const size of [192, 512]) take(`icon-${size}.png`, readFileSync(join(iconDir, `vgazine-${size}.png`)));

// The files the page loads get their content's hash in their names, so that a host may keep
// them for a year: a new build has new names, which only index.html and sw.js (served fresh)
// know, and the modules that import them.
const hashed = {};
function hashName(name) {
  const h = createHash('sha256').update(files[name]).digest('hex').slice(0, 10);
  const dot = name.lastIndexOf('.');
  hashed[name] = `${name.slice(0, dot)}.${h}${name.slice(dot)}`;
  files[hashed[name]] = files[name];
  delete files[name];
}
// A module is named after its imports: their hashed names are written into it before it is
// hashed, so that a changed module renames every module that imports it, however indirectly.
// Imports name modules of the site as './name.js'.
const importOf = /(\bfrom\s*|\bimport\s*)'\.\/([A-Za-z0-9_-]+\.js)'/g;
const importing = new Set();
function hashModule(name) {
  if (hashed[name]) return hashed[name];
  if (!pageModules.includes(name)) fail(`a module imports ${name}, which is no module of the site`);
  if (importing.has(name)) fail(`${name} imports itself through the modules it imports`);
  importing.add(name);
  const text = files[name].toString('utf8')
    .replace(importOf, (_, keyword, dep) => `${keyword}'./${hashModule(dep)}'`);
  importing.delete(name);
  files[name] = Buffer.from(text);
  hashName(name);
  return hashed[name];
}
if (!pageModules.includes('reader.js')) fail(`${siteDir} has no reader.js`);
for (const name of pageModules) hashModule(name);
for (const name of ['style.css', 'vgazine.js', 'vgazine.wasm']) hashName(name);

const toc = headings.map((t, i) => `    <li><a href="#article=${i + 1}">${escape(t)}</a></li>`).join('\n');
// The modules reader.js imports are fetched beside it, not one import after another.
const preloads = pageModules.filter((n) => n !== 'reader.js')
  .map((n) => `<link rel="modulepreload" href="${n}">`).join('\n');
let index = files['index.html'].toString('utf8')
  .replace('<!--toc-->', toc)
  .replace('<!--modules-->', preloads)
  .replace('@WASM_BYTES@', String(files[hashed['vgazine.wasm']].length));
for (const [name, to] of Object.entries(hashed)) {
  const ref = new RegExp(`(href|src|content)="${name.replace('.', '\\.')}"`, 'g');
  if (!ref.test(index)) fail(`index.html does not name ${name}`);
  index = index.replace(ref, `$1="${to}"`);
}
files['index.html'] = Buffer.from(index);

// The version: a hash of every file the worker caches.
const cached = Object.keys(files).filter((n) => n !== 'sw.js').sort();
const hash = createHash('sha256');
for (const n of cached) hash.update(n).update('\0').update(files[n]).update('\0');
const version = hash.digest('hex').slice(0, 16);
files['sw.js'] = Buffer.from(files['sw.js'].toString('utf8')
  .replace('@VERSION@', version)
  .replace('@FILES@', JSON.stringify(['./', ...cached])));

// The names of the last build go (hashed names, and the names before hashing); other files in
// the folder stay.
for (const old of readdirSync(out)) {
  const named = /^[A-Za-z0-9_-]+\.[0-9a-f]{10}\.(js|css|wasm)$/.test(old) || hashed[old];
  if (named && !files[old]) rmSync(join(out, old));
}
for (const [name, body] of Object.entries(files)) write(name, body);
for (const d of downloads) write(basename(d), readFileSync(d));
console.log(`make_site: ${Object.keys(files).length} files in ${out}, version ${version}`);
