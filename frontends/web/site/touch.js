// Touch and mouse: the buttons under the picture act as held keys; on the picture a flick is
// one step (a tap of Up or Down), a finger that stays down after it holds the key, a short move
// is a tap, which does nothing, and two fingers are the browser's pinch zoom (touch-action:
// pinch-zoom); the wheel over the picture is Up and Down, a tap for each notch.
import { page, reader, stage } from './state.js';
import { restart } from './program.js';
import { press, release, tapKey } from './keys.js';

let touchSeen = matchMedia('(pointer: coarse)').matches;
addEventListener('pointerdown', (e) => { if (e.pointerType === 'touch') touchSeen = true; }, true);
// Whether a finger has been seen: the end of the reader then says "tap", not "press a key".
export const touched = () => touchSeen;

// --- The buttons ---
for (const b of document.querySelectorAll('#touch button[data-code]')) {
  const code = b.dataset.code;
  let down = false;
  const up = () => {
    if (!down) return;
    down = false;
    release(code);
  };
  b.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    b.setPointerCapture(e.pointerId);
    down = true;
    press(code, false);
  });
  b.addEventListener('pointerup', up);
  b.addEventListener('pointercancel', up);
  b.addEventListener('lostpointercapture', up);
  b.addEventListener('contextmenu', (e) => e.preventDefault());
  // A keyboard user's Enter or Space on a focused button: a tap of the key.
  b.addEventListener('click', (e) => {
    if (e.detail !== 0) return;
    tapKey(code);
  });
}

// --- A finger on the picture ---
const flickStep = 24;  // CSS pixels of vertical travel that make a flick
const holdAfter = 500;  // ms a finger stays down after a flick before the key is held
let gesture = null;
const fingers = new Set();
function endGesture() {
  if (!gesture) return;
  clearTimeout(gesture.timer);
  if (gesture.held) release(gesture.code);
  gesture = null;
}
stage.addEventListener('pointerdown', (e) => {
  if (page.ended) {
    restart(0);  // a tap or a click starts again
    return;
  }
  if (e.pointerType !== 'touch') return;
  fingers.add(e.pointerId);
  if (fingers.size > 1) {
    endGesture();
    return;
  }
  gesture = { id: e.pointerId, y: e.clientY, code: null, held: false, timer: 0 };
});
stage.addEventListener('pointermove', (e) => {
  if (!gesture || e.pointerId !== gesture.id) return;
  const dy = e.clientY - gesture.y;
  if (Math.abs(dy) < flickStep) return;
  gesture.y = e.clientY;
  // The finger moving up brings the text up: Down.
  const code = dy < 0 ? 'ArrowDown' : 'ArrowUp';
  if (code === gesture.code) return;  // one flick, one step
  clearTimeout(gesture.timer);
  if (gesture.held) release(gesture.code);
  gesture.held = false;
  gesture.code = code;
  tapKey(code);
  const g = gesture;
  g.timer = setTimeout(() => {
    if (gesture !== g) return;
    g.held = true;
    press(code, false);
  }, holdAfter);
});
const lift = (e) => {
  fingers.delete(e.pointerId);
  if (gesture && e.pointerId === gesture.id) endGesture();
};
stage.addEventListener('pointerup', lift);
stage.addEventListener('pointercancel', lift);
stage.addEventListener('click', () => reader.focus());

// --- The wheel ---
let wheel = 0;
let wheeling = false;
function pumpWheel() {
  if (wheeling || Math.abs(wheel) < 50) return;
  const code = wheel > 0 ? 'ArrowDown' : 'ArrowUp';
  wheel -= Math.sign(wheel) * Math.min(Math.abs(wheel), 100);
  wheeling = true;
  // The next tap after the step has ended: a key pressed during a move is lost.
  tapKey(code, () => setTimeout(() => {
    wheeling = false;
    pumpWheel();
  }, 50));
}
stage.addEventListener('wheel', (e) => {
  if (e.ctrlKey || !page.ready || page.ended) return;  // ctrl: the browser's zoom
  e.preventDefault();
  const px = e.deltaMode === 1 ? e.deltaY * 40 : e.deltaMode === 2 ? e.deltaY * 400 : e.deltaY;
  wheel = Math.max(-300, Math.min(300, wheel + px));
  pumpWheel();
}, { passive: false });
