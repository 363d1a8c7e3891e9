// The page around the reader: loading, the canvas, keys, touch, wheel, the text view, other
// issues, the address and history, names for screen readers. The reader itself runs in the
// WebAssembly module (vgazine.js); it calls the hooks below to sleep, to show a frame and to
// tell what it shows.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);

  // --- Language: Russian, or English when the browser asks for it before Russian ---
  const strings = {
    ru: {
      loading: (p) => `Загрузка… ${p} %`,
      failed: (f) => `Не удалось загрузить ${f}. Проверьте связь и повторите.`,
      failedModule: (m) => `Читалка не запустилась: ${m}`,
      endedKeys: 'Читалка завершена; нажмите любую клавишу, чтобы начать снова',
      endedTouch: 'Читалка завершена; коснитесь экрана, чтобы начать снова',
      endedName: 'Читалка завершена',
      menuName: (t) => `Меню, выбрана «${t}»`,
      articleName: (t, l, n) => `«${t}», строка ${l} из ${n}`,
      openedNews: (t) => `Открыта статья «${t}»`,
      selectedNews: (t) => `Выбрана «${t}»`,
      articleN: (n) => `статья ${n}`,
      textTitle: (n, t, open) => `Статья ${n}: «${t}»${open ? '' : ' (выбрана в меню)'}`,
      opened: (f, s) => `${f}: открыт (${s}).`,
      notOpened: (f, s) => `${f}: не открыт: проверка содержимого нашла ошибки (${s}); читалка продолжает свой выпуск.`,
      refused: (f, why) => `${f}: не открыт: это не образ выпуска (${why}); читалка продолжает свой выпуск.`,
      tooLarge: (f, n, max) => `${f}: не открыт: больше ${max} байт (${n}), образ выпуска — ${max} байт; читалка продолжает свой выпуск.`,
    },
    en: {
      title: 'vgazine · «Тринадцатый режим», issue 1',
      tagline: '«Тринадцатый режим» · issue 1 · an electronic magazine for a 320 × 200 VGA screen',
      readerName: "The magazine's screen. Up and Down choose an article or scroll its text, Space opens it, Esc goes back.",
      loading0: 'Loading…',
      retry: 'Retry',
      keysName: "The reader's keys",
      up: '↑ Up', down: '↓ Down', openKey: 'Open', back: 'Back', fullscreen: 'Fullscreen',
      article: 'Article', toolsName: 'Page tools', text: 'Text', integer: 'Integer scale',
      screenshot: 'Screenshot', openIssue: 'Open issue…', helpName: 'Keys',
      helpTitle: 'Keys',
      helpArrows: 'choose an article in the menu and scroll its text (so do the mouse wheel over the picture and a vertical flick of a finger)',
      spaceKey: 'Space',
      helpSpace: 'opens the selected article',
      helpEsc: "closes the article; in the menu it ends the reader. In fullscreen Esc also leaves fullscreen. The browser's Back closes the article too.",
      helpHelp: 'shows these keys',
      helpDrop: 'Drop another issue\'s content image on the page (or use “Open issue…”): the page checks it first.',
      close: 'Close', contents: 'Contents',
      footerKeys: '<kbd>↑</kbd> <kbd>↓</kbd> choose an article and scroll its text · <kbd>Space</kbd> opens it · <kbd>Esc</kbd> goes back; in the menu it ends the reader · <kbd>?</kbd> shows the keys.',
      footerDos: 'The same magazine for a PC under DOS: <a href="VGAZINE.EXE" download>VGAZINE.EXE</a> (468 KB, with its <a href="FILE_ID.DIZ" download>FILE_ID.DIZ</a>), for DOSBox, FreeDOS or a 386 with VGA and 470 KB of free memory.',
      footerOffline: 'Everything runs in this page: once loaded, it opens without a network too, and it can be installed as an app.',
      loading: (p) => `Loading… ${p} %`,
      failed: (f) => `Could not load ${f}. Check the connection and retry.`,
      failedModule: (m) => `The reader did not start: ${m}`,
      endedKeys: 'The reader has ended; press any key to start again',
      endedTouch: 'The reader has ended; tap to start again',
      endedName: 'The reader has ended',
      menuName: (t) => `Menu, «${t}» selected`,
      articleName: (t, l, n) => `«${t}», line ${l} of ${n}`,
      openedNews: (t) => `Opened «${t}»`,
      selectedNews: (t) => `«${t}» selected`,
      articleN: (n) => `article ${n}`,
      textTitle: (n, t, open) => `Article ${n}: «${t}»${open ? '' : ' (selected in the menu)'}`,
      opened: (f, s) => `${f}: opened (${s}).`,
      notOpened: (f, s) => `${f}: not opened: the content checker finds ${s}; the reader goes on with the issue it has.`,
      refused: (f, why) => `${f}: not opened: ${why}; the reader goes on with the issue it has.`,
      tooLarge: (f, n, max) => `${f}: not opened: more than ${max} bytes (${n}), a content image is ${max} bytes; the reader goes on with the issue it has.`,
    },
  };
  const lang = (() => {
    for (const l of navigator.languages || [navigator.language || '']) {
      const p = l.toLowerCase();
      if (p.startsWith('ru')) return 'ru';
      if (p.startsWith('en')) return 'en';
    }
    return 'ru';
  })();
  const T = strings[lang];
  if (lang !== 'ru') {
    document.documentElement.lang = lang;
    document.title = T.title;
    for (const el of document.querySelectorAll('[data-t]')) {
      const s = T[el.dataset.t];
      if (s === undefined) continue;
      if (s.includes('<')) el.innerHTML = s; else el.textContent = s;  // our own strings
    }
    for (const el of document.querySelectorAll('[data-t-aria]')) el.setAttribute('aria-label', T[el.dataset.tAria]);
  }

  const canvas = $('screen');
  const stage = $('stage');
  const reader = $('reader');
  const ctx = canvas.getContext('2d', { alpha: false });
  // The frame at its own size; the screen canvas gets it by whole factors (see layout).
  const source = document.createElement('canvas');
  source.width = 320;
  source.height = 200;
  const sourceCtx = source.getContext('2d', { alpha: false });
  const frameBytes = 320 * 200 * 4;
  let frame = null;  // the module's frame buffer, seen as an image (no copy)
  // With ?stats in the address the page keeps what tests and benchmarks read.
  // Each run of the reader starts them afresh (firstFrameMs is the page's).
  const stats = new URLSearchParams(location.search).has('stats')
    ? { originMs: null, lost: 0, retraces: [], keys: [], frames: [], firstFrameMs: null, runs: 0 } : null;
  const page = { stats, ended: false, article: 0, open: false, line: 1, lines: 1, ready: false, failed: null, source };
  window.vgazine = page;

  // The titles of the embedded issue's articles, from the table of contents.
  const titles = [...document.querySelectorAll('#toc li a')].map((a) => a.textContent.trim());
  let ownIssue = true;  // another issue's titles are not known: its articles go by number
  const titleOf = (n) => (ownIssue && titles[n - 1]) || T.articleN(n);

  let mod = null;
  let wake = null;
  let wakeAt = Infinity;
  let tickPending = false;
  let drawPending = false;
  let integer = false;
  let textShown = false;
  const swallowed = new Set();  // the keys that started a new run; their release goes nowhere

  function wakeProgram() {
    wakeAt = Infinity;
    const w = wake;
    wake = null;
    if (w) w();
  }

  // One wake an animation frame: the frame drawn since the last is put on the canvas, and the
  // program, when its retrace has come, goes on (the module runs every retrace due by then).
  function tick() {
    tickPending = false;
    if (drawPending) draw();
    if (wake && performance.now() >= wakeAt) wakeProgram();
    if (wake && wakeAt !== Infinity) schedule();
  }
  function schedule() {
    if (tickPending) return;
    tickPending = true;
    requestAnimationFrame(tick);
  }

  function draw(image = frame) {
    drawPending = false;
    sourceCtx.putImageData(image, 0, 0);
    ctx.drawImage(source, 0, 0, canvas.width, canvas.height);
    if (stats && stats.firstFrameMs === null) stats.firstFrameMs = performance.now();
  }
  // For tests of the scaling (?stats): a picture of their own through the same drawing.
  if (stats) page.showImage = (image) => draw(image);

  const hooks = {
    keepsStats: stats !== null,
    // The program sleeps until `until` (performance.now() time) or until woken, at the first
    // animation frame from then on. A hidden page has none: it costs nothing, and goes on from
    // the next retrace once shown again.
    sleepUntil(until) {
      return new Promise((resolve) => {
        wake = resolve;
        wakeAt = until;
        if (until !== Infinity) schedule();
      });
    },
    // A new frame: drawn at the next animation frame, at most one a display refresh. The
    // module writes its frames to one buffer, between the page's turns: at the animation frame
    // it holds the latest finished frame.
    show(ptr) {
      if (!frame || frame.data.buffer !== mod.HEAPU8.buffer || frame.ptr !== ptr) {
        frame = new ImageData(new Uint8ClampedArray(mod.HEAPU8.buffer, ptr, frameBytes), 320, 200);
        frame.ptr = ptr;
      }
      drawPending = true;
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
      if (textShown) showText();
    },
    positionChanged(line, lines) {
      page.line = line;
      page.lines = lines;
      name();
    },
    ended() {
      page.ended = true;
      const e = $('ended');
      e.textContent = touchSeen ? T.endedTouch : T.endedKeys;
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

  // --- Names for screen readers: the canvas says what the screen shows ---
  function name() {
    if (page.ended) return;
    canvas.setAttribute('aria-label', page.open
      ? T.articleName(titleOf(page.article), page.line, page.lines)
      : T.menuName(titleOf(page.article)));
  }
  function announce(text) { $('announce').textContent = text; }

  // --- The address and history: an open article is an entry of its own ---
  const base = () => location.pathname + location.search;
  function articleInAddress() {
    const m = /^#article=(\d{1,2})$/.exec(location.hash);
    const n = m ? Number(m[1]) : 0;
    return n >= 1 && n <= 27 ? n : 0;
  }
  let leaving = false;  // a Back of the page's own, whose hashchange is not a reader's request
  function followInHistory(open, article) {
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
    if (!mod || !page.ready) return;
    const n = articleInAddress();
    if (!n && page.open) tapKey('Escape');  // Back: the reader gets Esc, as from the keyboard
    else if (n && !(page.open && page.article === n)) restart(n);  // Forward, or an edited address
  });

  function restart(article) {
    page.ended = false;
    $('ended').hidden = true;
    mod._web_restart(article);
    wakeProgram();
  }

  // --- Keys ---
  function send(code, pressed, repeat) {
    if (!mod) return;
    if (mod.ccall('web_key', 'number', ['string', 'number', 'number'], [code, pressed, repeat])) {
      wakeProgram();
    }
  }

  function releaseAll() {
    if (mod && mod._web_release_all()) wakeProgram();
  }

  // Keys that would scroll the page or move the focus from the reader.
  const pageKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space',
    'PageUp', 'PageDown', 'Home', 'End']);

  function readerHasFocus() {
    const a = document.activeElement;
    return !a || a === document.body || a === reader;
  }

  function press(code, repeat) {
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

  function release(code) {
    if (swallowed.delete(code)) return;
    send(code, 0, 0);
  }

  // A press held as a person holds it (a menu step takes 8 retraces, 114 ms: a tap moves once).
  function tapKey(code, done) {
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
    else if (wake && wakeAt !== Infinity) schedule();
  });

  // --- Touch and mouse: the buttons act as held keys ---
  let touchSeen = matchMedia('(pointer: coarse)').matches;
  addEventListener('pointerdown', (e) => { if (e.pointerType === 'touch') touchSeen = true; }, true);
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

  // --- A finger on the picture: a flick is one step (a tap of Up or Down), a finger that
  // stays down after it holds the key; a short move is a tap, which does nothing; two fingers
  // are the browser's pinch zoom (touch-action: pinch-zoom) ---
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

  // --- The wheel over the picture: Up and Down, a tap for each notch ---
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

  // --- The picture's size: 4:3 as large as fits (or whole factors of the rows), drawn by
  // nearest neighbour at the largest whole factors and stretched smoothly to its size, so
  // that every pixel shows the same size with crisp edges ---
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

  // --- Tools ---
  function toggle(button, on) {
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
    reader.focus();
  }
  $('integer-toggle').addEventListener('click', (e) => {
    integer = !integer;
    toggle(e.currentTarget, integer);
    layout();
  });
  $('text-toggle').addEventListener('click', (e) => {
    textShown = !textShown;
    $('text-view').hidden = !textShown;
    toggle(e.currentTarget, textShown);
    if (textShown) showText();
  });
  // Fullscreen takes the reader with its buttons.
  $('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (reader.requestFullscreen) reader.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
    reader.focus();
  });
  document.addEventListener('fullscreenchange', () => {
    $('fullscreen').setAttribute('aria-pressed', document.fullscreenElement ? 'true' : 'false');
    reader.focus();
  });
  let shots = 0;
  $('screenshot').addEventListener('click', () => {
    source.toBlob((blob) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = `vgazine-${String(++shots).padStart(4, '0')}.png`;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 1000);
    }, 'image/png');
    reader.focus();
  });
  function showHelp() {
    const d = $('help');
    if (!d.open) d.showModal();
  }
  $('help-button').addEventListener('click', showHelp);
  $('help').addEventListener('close', () => reader.focus());
  $('open').addEventListener('click', () => $('file').click());
  $('file').addEventListener('change', (e) => {
    if (e.target.files[0]) openFile(e.target.files[0]);
    e.target.value = '';
    reader.focus();
  });
  addEventListener('dragover', (e) => e.preventDefault());
  addEventListener('drop', (e) => {
    e.preventDefault();
    const f = e.dataTransfer && e.dataTransfer.files[0];
    if (f && mod) openFile(f);
  });

  // --- The text view: prose reflowed to the view's width, listings and tables kept whole
  // (scrolled sideways), as `vgazine-tool wrap` tells them apart ---
  const cp866 = new TextDecoder('ibm866');
  const preformatted = (line) => /^[ \t]/.test(line) || /[\u2500-\u259F]/.test(line);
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
    if (!mod) return;
    const ptr = mod._web_article_text();
    const end = mod.HEAPU8.indexOf(0, ptr);
    renderText(cp866.decode(mod.HEAPU8.subarray(ptr, end)));
    $('text-title').textContent = T.textTitle(page.article, titleOf(page.article), page.open);
  }

  // --- Another issue: opened and checked in the module as the reader and the tools open a
  // content image; refused with any error, and refused on its size alone, unread, when larger
  // than a content image (in the words of the reader's own refusal of a longer file) ---
  async function openFile(file) {
    const box = $('findings');
    box.textContent = '';
    const head = document.createElement('p');
    box.append(head);
    const max = mod._web_image_size();
    if (file.size > max) {
      head.textContent = T.tooLarge(file.name, file.size, max);
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (bytes.length > max) {  // the file grew since it was chosen
      head.textContent = T.tooLarge(file.name, bytes.length, max);
      return;
    }
    const ptr = mod._malloc(Math.max(1, bytes.length));
    try {
      mod.HEAPU8.set(bytes, ptr);
      const reply = mod.UTF8ToString(mod._web_check(ptr, bytes.length)).trimEnd().split('\n');
      if (reply[0] === 'refused') {
        head.textContent = T.refused(file.name, reply[1]);
        return;
      }
      const [errors] = reply[0].split(' ').map(Number);
      const findings = reply.slice(1, -1);
      const summary = reply[reply.length - 1];
      if (findings.length) {
        const list = document.createElement('ul');
        // A few of each rule per article, as `vgazine-tool check` lists them.
        for (const f of findings) {
          const li = document.createElement('li');
          li.textContent = f;
          li.className = f.startsWith('error') ? 'error' : 'warning';
          list.append(li);
        }
        box.append(list);
      }
      if (errors > 0) {
        head.textContent = T.notOpened(file.name, summary);
      } else {
        mod._web_open();
        ownIssue = false;
        page.ended = false;
        $('ended').hidden = true;
        wakeProgram();
        head.textContent = T.opened(file.name, summary);
      }
    } finally {
      mod._free(ptr);
    }
  }

  // --- Loading: the module with its progress; a failure says so and offers a retry ---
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
  async function load() {
    status(T.loading(0), false);
    page.failed = null;
    try {
      if (typeof createVgazine !== 'function') throw Object.assign(new Error('script'), { file: document.querySelector('script[src^="vgazine"]').getAttribute('src'), reload: true });
      const wasmBinary = await fetchModule();
      mod = await createVgazine({ vg: hooks, wasmBinary });
    } catch (e) {
      page.failed = e.file || wasmFile;
      status(e.file ? T.failed(e.file) : T.failedModule(String(e.message || e)), true);
      $('retry').onclick = () => (e.reload ? location.reload() : load());
      return;
    }
    $('status').hidden = true;
    page.ready = true;
    for (const b of document.querySelectorAll('button[disabled]')) b.disabled = false;
    name();
    reader.focus();
    const n = articleInAddress();
    if (n) history.replaceState({ article: n }, '', base() + location.hash);
    mod.ccall('web_run', null, ['number'], [n], { async: true });
    // Offline from the next visit on (not on file:// nor where the browser has none).
    if ('serviceWorker' in navigator && location.protocol !== 'file:') {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    }
  }
  load();
})();
