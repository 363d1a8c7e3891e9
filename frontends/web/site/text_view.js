// The text view: the selected article's text as the reader loads it, prose reflowed to the
// view's width, listings and tables kept whole (scrolled sideways), as `vgazine-tool wrap`
// tells them apart.
import { T } from './strings.js';
import { $, page, titleOf } from './state.js';
import { program } from './program.js';

const cp866 = new TextDecoder('ibm866');
const preformatted = (line) => /^[ \t]/.test(line) || /[\u2500-\u259F]/.test(line);
let shown = false;

function renderText(text) {
  const view = $('text');
  view.textContent = '';
  const lines = text.replace(/\n+$/, '').split('\n');
  for (let i = 0; i < lines.length;) {
    if (lines[i].trim() === '') {
      i++;
      continue;
    }
    let j = i;
    while (j < lines.length && lines[j].trim() !== '') j++;
    const para = lines.slice(i, j);
    if (para.some(preformatted)) {
      const pre = document.createElement('pre');
      pre.textContent = para.join('\n');
      view.append(pre);
    } else {
      const p = document.createElement('p');
      para.forEach((line, k) => {
        // A line that begins with a dash starts a line of its own (dialogue, dash lists).
        if (k > 0) p.append(/^[—–-]/.test(line) ? document.createElement('br') : ' ');
        p.append(line.trim().replace(/ {2,}/g, ' '));
      });
      view.append(p);
    }
    i = j;
  }
}
function showText() {
  const mod = program.mod;
  if (!mod) return;
  const ptr = mod._web_article_text();
  const end = mod.HEAPU8.indexOf(0, ptr);
  renderText(cp866.decode(mod.HEAPU8.subarray(ptr, end)));
  $('text-title').textContent = T.textTitle(page.article, titleOf(page.article), page.open);
}

// Shows or hides the view; returns whether it is shown.
export function toggleText() {
  shown = !shown;
  $('text-view').hidden = !shown;
  if (shown) showText();
  return shown;
}
// The selected article has changed: a shown view follows it.
export function followText() {
  if (shown) showText();
}
