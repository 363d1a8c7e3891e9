// Names for screen readers: the canvas says what the screen shows, a polite live region tells
// what has changed.
import { T } from './strings.js';
import { $, canvas, page, titleOf } from './state.js';

export function name() {
  if (page.ended) return;
  canvas.setAttribute('aria-label', page.open
    ? T.articleName(titleOf(page.article), page.line, page.lines)
    : T.menuName(titleOf(page.article)));
}
export function announce(text) { $('announce').textContent = text; }
