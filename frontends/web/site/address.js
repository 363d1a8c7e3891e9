// The address and history: an open article is an entry of its own (#article=N); Back closes it
// as Esc does, Forward or an edited address opens it again.
import { page } from './state.js';
import { program, restart } from './program.js';
import { tapKey } from './keys.js';

export const base = () => location.pathname + location.search;
export function articleInAddress() {
  const m = /^#article=(\d{1,2})$/.exec(location.hash);
  const n = m ? Number(m[1]) : 0;
  return n >= 1 && n <= 27 ? n : 0;
}
let leaving = false;  // a Back of the page's own, whose hashchange is not a reader's request
export function followInHistory(open, article) {
  const hash = `#article=${article}`;
  if (open) {
    if (location.hash === hash) history.replaceState({ article, pushed: !!(history.state && history.state.pushed) }, '', base() + hash);
    else if (articleInAddress()) history.replaceState({ article }, '', base() + hash);
    else history.pushState({ article, pushed: true }, '', base() + hash);
  } else if (articleInAddress()) {
    // Closed by the reader's own Esc: back to the entry the article was opened from, so
    // that Forward opens it again; an address that was opened as it is becomes the menu's.
    if (history.state && history.state.pushed) {
      leaving = true;
      history.back();
    } else {
      history.replaceState(null, '', base());
    }
  }
}
addEventListener('hashchange', () => {
  if (leaving) {
    leaving = false;
    return;
  }
  if (!program.mod || !page.ready) return;
  const n = articleInAddress();
  if (!n && page.open) tapKey('Escape');  // Back: the reader gets Esc, as from the keyboard
  else if (n && !(page.open && page.article === n)) restart(n);  // Forward, or an edited address
});
