// The picture's size: 4:3 as large as fits (or whole factors of the rows), drawn by nearest
// neighbour at the largest whole factors and stretched smoothly to its size, so that every
// pixel shows the same size with crisp edges. A frame goes to the canvas at the next animation
// frame, only when it differs.
import { canvas, page, stage } from './state.js';

const ctx = canvas.getContext('2d', { alpha: false });
// The frame at its own size; the screen canvas gets it by whole factors (see layout).
export const source = document.createElement('canvas');
source.width = 320;
source.height = 200;
page.source = source;
const sourceCtx = source.getContext('2d', { alpha: false });
const frameBytes = 320 * 200 * 4;
let frame = null;  // the module's frame buffer, seen as an image (no copy)
let pending = false;
let integer = false;

function draw(image = frame) {
  pending = false;
  sourceCtx.putImageData(image, 0, 0);
  ctx.drawImage(source, 0, 0, canvas.width, canvas.height);
  const stats = page.stats;
  if (stats && stats.firstFrameMs === null) stats.firstFrameMs = performance.now();
}
// For tests of the scaling (?stats): a picture of their own through the same drawing.
if (page.stats) page.showImage = (image) => draw(image);

// A new frame at `ptr` in the module's memory `heap`, to be drawn at the next animation frame.
// The module writes its frames to one buffer, between the page's turns: at the animation frame
// it holds the latest finished frame.
export function take(heap, ptr) {
  if (!frame || frame.data.buffer !== heap.buffer || frame.ptr !== ptr) {
    frame = new ImageData(new Uint8ClampedArray(heap.buffer, ptr, frameBytes), 320, 200);
    frame.ptr = ptr;
  }
  pending = true;
}
export function drawPending() {
  if (pending) draw();
}

function layout() {
  const dpr = devicePixelRatio || 1;
  const r = stage.getBoundingClientRect();
  const W = Math.floor(r.width * dpr);
  const H = Math.floor(r.height * dpr);
  if (W < 1 || H < 1) return;
  let w = 0;
  let h = 0;
  if (integer) {
    for (let k = Math.floor(H / 200); k > 0; k--) {
      const ww = Math.floor((320 * 5 * k + 3) / 6);  // 4/3 of 200k, rounded
      if (ww <= W) {
        w = ww;
        h = 200 * k;
        break;
      }
    }
  }
  if (!w) {
    if (W * 3 <= H * 4) {
      w = W;
      h = Math.min(H, Math.round((W * 3) / 4));
    } else {
      h = H;
      w = Math.min(W, Math.round((H * 4) / 3));
    }
  }
  let pw = 320 * Math.max(1, Math.floor(w / 320));
  let ph = 200 * Math.max(1, Math.floor(h / 200));
  if (canvas.width !== pw || canvas.height !== ph) {
    canvas.width = pw;
    canvas.height = ph;
    ctx.imageSmoothingEnabled = false;
    if (frame) draw();
  }
  canvas.style.imageRendering = pw === w && ph === h ? 'pixelated' : 'auto';
  canvas.style.width = `${w / dpr}px`;
  canvas.style.height = `${h / dpr}px`;
  // On whole device pixels, so that the stretch starts at a pixel's edge.
  canvas.style.left = `${Math.floor((W - w) / 2) / dpr}px`;
  canvas.style.top = `${Math.floor((H - h) / 2) / dpr}px`;
  page.plan = { w, h, pw, ph, dpr };
}
new ResizeObserver(layout).observe(stage);
ctx.imageSmoothingEnabled = false;

// Whole factors of the rows, or as large as fits; returns whether whole factors are on.
export function toggleInteger() {
  integer = !integer;
  layout();
  return integer;
}
