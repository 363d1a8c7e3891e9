// The page around the reader, whose parts are ES modules by concern: the words (strings.js),
// the state they share (state.js), the program's sleeps and keys (program.js), the picture
// (screen.js), names for screen readers (names.js), the address and history (address.js), the
// keyboard (keys.js), touch and wheel (touch.js), the text view (text_view.js), another issue's
// image (issue_file.js), the tools (tools.js) and loading (loading.js). The reader itself runs in
// the WebAssembly module (vgazine.js); it calls the hooks below to sleep, to show a frame and to
// tell what it shows.
import { T, translate } from './strings.js';
import { $, canvas, page, titleOf } from './state.js';
import { program, schedule, sleepUntil } from './program.js';
import { take } from './screen.js';
import { announce, name } from './names.js';
import { base, followInHistory } from './address.js';
import { followText } from './text_view.js';
import { touched } from './touch.js';
import { load } from './loading.js';
import './keys.js';
import './tools.js';

translate();
const stats = page.stats;

const hooks = {
  keepsStats: stats !== null,
  sleepUntil,
  // A new frame: drawn at the next animation frame, at most one a display refresh.
  show(ptr) {
    take(program.mod.HEAPU8, ptr);
    schedule();
  },
  articleChanged(article, open) {
    const was = { article: page.article, open: page.open };
    page.article = article;
    page.open = open;
    followInHistory(open, article);
    if (open && !was.open) announce(T.openedNews(titleOf(article)));
    else if (!open && (was.open || was.article !== article)) announce(T.selectedNews(titleOf(article)));
    name();
    followText();
  },
  positionChanged(line, lines) {
    page.line = line;
    page.lines = lines;
    name();
  },
  ended() {
    page.ended = true;
    const e = $('ended');
    e.textContent = touched() ? T.endedTouch : T.endedKeys;
    e.hidden = false;
    canvas.setAttribute('aria-label', T.endedName);
    announce(T.endedName);
    history.replaceState(null, '', base());
  },
  runStarted() {
    if (!stats) return;
    Object.assign(stats, { originMs: null, lost: 0, retraces: [], keys: [], frames: [] });
    stats.runs++;
  },
  clockStarted(origin) { stats.originMs = origin; },
  retracesLost(total) { stats.lost = total; },
  retraceBegan(n, t) { stats.retraces.push([n, t]); },
  keyLatched(retrace, byte) { stats.keys.push([retrace, byte]); },
  frameShown(retrace, hash) { stats.frames.push([retrace, hash, performance.now()]); },
};

load(hooks);
