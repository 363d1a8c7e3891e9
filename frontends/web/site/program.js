// The reader's program in the WebAssembly module: its sleeps, which end at the first animation
// frame from their time on or when the page wakes it, its keys, and a new run.
import { $, page } from './state.js';
import { drawPending } from './screen.js';

export const program = { mod: null };  // the module, once loaded

let wake = null;
let wakeAt = Infinity;
let tickPending = false;

export function wakeProgram() {
  wakeAt = Infinity;
  const w = wake;
  wake = null;
  if (w) w();
}

// One wake an animation frame: the frame drawn since the last is put on the canvas, and the
// program, when its retrace has come, goes on (the module runs every retrace due by then).
function tick() {
  tickPending = false;
  drawPending();
  if (wake && performance.now() >= wakeAt) wakeProgram();
  if (wake && wakeAt !== Infinity) schedule();
}
export function schedule() {
  if (tickPending) return;
  tickPending = true;
  requestAnimationFrame(tick);
}

// The program sleeps until `until` (performance.now() time) or until woken, at the first
// animation frame from then on. A hidden page has none: it costs nothing, and goes on from the
// next retrace once shown again (resume).
export function sleepUntil(until) {
  return new Promise((resolve) => {
    wake = resolve;
    wakeAt = until;
    if (until !== Infinity) schedule();
  });
}
export function resume() {
  if (wake && wakeAt !== Infinity) schedule();
}

export function restart(article) {
  page.ended = false;
  $('ended').hidden = true;
  program.mod._web_restart(article);
  wakeProgram();
}

export function send(code, pressed, repeat) {
  const mod = program.mod;
  if (!mod) return;
  if (mod.ccall('web_key', 'number', ['string', 'number', 'number'], [code, pressed, repeat])) {
    wakeProgram();
  }
}

export function releaseAll() {
  const mod = program.mod;
  if (mod && mod._web_release_all()) wakeProgram();
}
