// Loading: the module with its progress; a failure says so and offers a retry. Once loaded,
// the reader runs, on the article the address names, and the service worker is registered.
import { T } from './strings.js';
import { $, canvas, page, reader } from './state.js';
import { program } from './program.js';
import { name } from './names.js';
import { articleInAddress, base } from './address.js';

const wasmMeta = document.querySelector('meta[name="vgazine-wasm"]');
const wasmFile = wasmMeta.content;
const wasmBytes = Number(wasmMeta.dataset.bytes) || 0;

function status(text, failed) {
  $('status').hidden = false;
  $('status-text').textContent = text;
  $('retry').hidden = !failed;
  $('progress').hidden = !!failed;
  canvas.setAttribute('aria-label', text);
}

async function fetchModule() {
  let response;
  try {
    response = await fetch(wasmFile, { credentials: 'same-origin' });
  } catch {
    response = null;
  }
  if (!response || !response.ok) throw Object.assign(new Error('fetch'), { file: wasmFile });
  const total = wasmBytes;
  if (!response.body || !total) return new Uint8Array(await response.arrayBuffer());
  const reader = response.body.getReader();
  const parts = [];
  let got = 0;
  for (;;) {
    let part;
    try {
      part = await reader.read();
    } catch {
      throw Object.assign(new Error('fetch'), { file: wasmFile });
    }
    if (part.done) break;
    parts.push(part.value);
    got += part.value.length;
    $('progress').value = Math.min(1, got / total);
    $('status-text').textContent = T.loading(Math.min(100, Math.floor((got * 100) / total)));
  }
  const bytes = new Uint8Array(got);
  let at = 0;
  for (const p of parts) {
    bytes.set(p, at);
    at += p.length;
  }
  return bytes;
}

// Loads the module with the page's `hooks` (Module.vg) and starts the reader.
export async function load(hooks) {
  status(T.loading(0), false);
  page.failed = null;
  try {
    if (typeof createVgazine !== 'function') throw Object.assign(new Error('script'), { file: document.querySelector('script[src^="vgazine"]').getAttribute('src'), reload: true });
    const wasmBinary = await fetchModule();
    program.mod = await createVgazine({ vg: hooks, wasmBinary });
  } catch (e) {
    page.failed = e.file || wasmFile;
    status(e.file ? T.failed(e.file) : T.failedModule(String(e.message || e)), true);
    $('retry').onclick = () => (e.reload ? location.reload() : load(hooks));
    return;
  }
  $('status').hidden = true;
  page.ready = true;
  for (const b of document.querySelectorAll('button[disabled]')) b.disabled = false;
  name();
  reader.focus();
  const n = articleInAddress();
  if (n) history.replaceState({ article: n }, '', base() + location.hash);
  program.mod.ccall('web_run', null, ['number'], [n], { async: true });
  // Offline from the next visit on (not on file:// nor where the browser has none).
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }
}
