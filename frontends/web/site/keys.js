// The keyboard: presses reach the machine while the reader has the focus, releases always;
// after the reader has ended, a key starts it again.
import { $, page, reader } from './state.js';
import { releaseAll, restart, resume, send } from './program.js';
import { showHelp } from './tools.js';

const swallowed = new Set();  // the keys that started a new run; their release goes nowhere

// Keys that would scroll the page or move the focus from the reader.
const pageKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space',
  'PageUp', 'PageDown', 'Home', 'End']);

function readerHasFocus() {
  const a = document.activeElement;
  return !a || a === document.body || a === reader;
}

export function press(code, repeat) {
  if (!page.ready) return;
  if (page.ended) {
    if (!repeat) {
      swallowed.add(code);
      restart(0);
    }
    return;
  }
  send(code, 1, repeat ? 1 : 0);
}

export function release(code) {
  if (swallowed.delete(code)) return;
  send(code, 0, 0);
}

// A press held as a person holds it (a menu step takes 8 retraces, 114 ms: a tap moves once).
export function tapKey(code, done) {
  press(code, false);
  setTimeout(() => {
    release(code);
    if (done) done();
  }, 80);
}

addEventListener('keydown', (e) => {
  if (e.key === '?' && !$('help').open && readerHasFocus()) {
    e.preventDefault();
    showHelp();
    return;
  }
  if (!readerHasFocus()) return;
  if (pageKeys.has(e.code)) e.preventDefault();
  press(e.code, e.repeat);
});
// A release always reaches the machine, wherever the focus has gone since the press.
addEventListener('keyup', (e) => {
  if (pageKeys.has(e.code) && readerHasFocus()) e.preventDefault();
  release(e.code);
});
addEventListener('blur', releaseAll);
document.addEventListener('visibilitychange', () => {
  if (document.hidden) releaseAll();
  else resume();
});
