// The site builder (frontends/web/make_site.mjs) on a small site of its own: the page's ES
// modules get hashed names that cover what they import, index.html preloads them, and the
// service worker's list holds every file the page loads.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

const makeSite = new URL('../../frontends/web/make_site.mjs', import.meta.url).pathname;
const work = mkdtempSync(join(tmpdir(), 'vgazine-site-'));
after(() => rmSync(work, { recursive: true, force: true }));

const page = `<!doctype html>
<meta name="vgazine-wasm" content="vgazine.wasm" data-bytes="@WASM_BYTES@">
<link rel="preload" href="vgazine.wasm" as="fetch">
<link rel="stylesheet" href="style.css">
<script src="vgazine.js" defer></script>
<script type="module" src="reader.js"></script>
<!--modules-->
<ol>
<!--toc-->
</ol>
`;

// Writes the parts of a site into `dir`: SITE_DIR's files as given, the module, the icons and
// 27 headings.
function parts(dir, site) {
  for (const d of ['site', 'module', 'icons']) mkdirSync(join(dir, d), { recursive: true });
  for (const [name, text] of Object.entries(site)) writeFileSync(join(dir, 'site', name), text);
  writeFileSync(join(dir, 'module', 'vgazine.js'), 'var createVgazine;');
  writeFileSync(join(dir, 'module', 'vgazine.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  for (const size of [192, 512]) writeFileSync(join(dir, 'icons', `vgazine-${size}.png`), `png ${size}`);
  const text = Array.from({ length: 27 }, (_, i) => `== ${i + 1} СТАТЬЯ ${i + 1} ==\ntext\n`).join('');
  writeFileSync(join(dir, 'issue.txt'), text);
}

function build(dir, out) {
  return execFileSync(process.execPath, [makeSite, out, join(dir, 'site'), join(dir, 'module'),
    join(dir, 'icons'), join(dir, 'issue.txt')], { encoding: 'utf8', stdio: 'pipe' });
}

const site = (leaf) => ({
  'index.html': page,
  'style.css': 'body {}',
  'sw.js': "const VERSION = '@VERSION@';\nconst FILES = @FILES@;\n",
  'reader.js': "import { shown } from './view.js';\nimport './keys.js';\nshown();\n",
  'view.js': "import { leaf } from './leaf.js';\nexport const shown = () => leaf;\n",
  'keys.js': "addEventListener('keydown', () => {});\n",
  'leaf.js': `export const leaf = ${leaf};\n`,
});

// The parts of `site` in the folder `name`, built into its `out`; returns [dir, out].
function built(name, files) {
  const dir = join(work, name);
  const out = join(dir, 'out');
  parts(dir, files);
  build(dir, out);
  return [dir, out];
}

const hashedName = (files, name) => {
  const [stem, ext] = name.split('.');
  return files.find((f) => new RegExp(`^${stem}\\.[0-9a-f]{10}\\.${ext}$`).test(f));
};

test('modules get hashed names that cover their imports; index.html preloads them; the worker lists every file', () => {
  const [, out] = built('one', site(1));
  const files = readdirSync(out);
  const name = Object.fromEntries(['reader.js', 'view.js', 'keys.js', 'leaf.js', 'style.css',
    'vgazine.js', 'vgazine.wasm'].map((n) => [n, hashedName(files, n)]));
  for (const [n, h] of Object.entries(name)) assert.ok(h, `${n} has a hashed name: ${files.join(' ')}`);
  for (const n of ['reader.js', 'view.js', 'leaf.js']) assert.ok(!files.includes(n), `${n} is only there by its hashed name`);

  // Imports name the hashed files.
  const read = (n) => readFileSync(join(out, name[n]), 'utf8');
  assert.match(read('reader.js'), new RegExp(`from '\\./${name['view.js']}'`));
  assert.match(read('reader.js'), new RegExp(`import '\\./${name['keys.js']}'`));
  assert.match(read('view.js'), new RegExp(`from '\\./${name['leaf.js']}'`));

  const index = readFileSync(join(out, 'index.html'), 'utf8');
  assert.match(index, new RegExp(`<script type="module" src="${name['reader.js']}">`));
  for (const n of ['view.js', 'keys.js', 'leaf.js']) {
    assert.match(index, new RegExp(`<link rel="modulepreload" href="${name[n]}">`), `${n} is preloaded`);
  }
  assert.doesNotMatch(index, /modulepreload" href="reader/, 'the entry is not preloaded twice');

  const sw = readFileSync(join(out, 'sw.js'), 'utf8');
  const listed = JSON.parse(/const FILES = (.*);/.exec(sw)[1]);
  const expected = ['./', ...files.filter((f) => f !== 'sw.js')].sort();
  assert.deepEqual([...listed].sort(), expected, 'the worker caches every file but itself');
});

test('a changed module renames every module that imports it, however indirectly, and the old names go', () => {
  const [dir, out] = built('two', site(1));
  const before = readdirSync(out);
  const version = () => /const VERSION = '([0-9a-f]+)'/.exec(readFileSync(join(out, 'sw.js'), 'utf8'))[1];
  const versionBefore = version();
  writeFileSync(join(dir, 'site', 'leaf.js'), 'export const leaf = 2;\n');
  build(dir, out);
  const now = readdirSync(out);
  for (const n of ['leaf.js', 'view.js', 'reader.js']) {
    assert.notEqual(hashedName(now, n), hashedName(before, n), `${n} has a new name`);
    assert.ok(!now.includes(hashedName(before, n)), `the old ${n} is gone`);
  }
  assert.equal(hashedName(now, 'keys.js'), hashedName(before, 'keys.js'), 'a module that imports none of it keeps its name');
  assert.notEqual(version(), versionBefore, 'the worker has a new version, so it takes the new files');
});

test('an import of a file that is no module of the site, or a circle of imports, stops the build', () => {
  for (const [what, changes, message] of [
    ['a missing module', { 'view.js': "import { leaf } from './gone.js';\nexport const shown = () => leaf;\n" }, /gone\.js, which is no module of the site/],
    ['a circle', { 'leaf.js': "import { shown } from './view.js';\nexport const leaf = shown;\n" }, /imports itself/],
  ]) {
    const dir = join(work, what.replace(/ /g, '-'));
    parts(dir, { ...site(1), ...changes });
    assert.throws(() => build(dir, join(dir, 'out')), (e) => {
      assert.equal(e.status, 1, what);
      assert.match(e.stderr, message, what);
      return true;
    });
  }
});
