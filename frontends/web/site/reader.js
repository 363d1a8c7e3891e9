// The page around the reader: the canvas, keys, touch, the text view, other issues, the
// address. The reader itself runs in the WebAssembly module (vgazine.js); it calls the hooks
// below to sleep, to show a frame and to tell what it shows.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const stage = $('stage');
  const reader = $('reader');
  const ctx = canvas.getContext('2d', { alpha: false });
  const frameBytes = 320 * 200 * 4;
  let frame = null;  // the module's frame buffer, seen as an image (no copy)
  // With ?stats in the address the page keeps what tests and benchmarks read.
  // Each run of the reader starts them afresh (firstFrameMs is the page's).
  const stats = new URLSearchParams(location.search).has('stats')
    ? { originMs: null, lost: 0, retraces: [], keys: [], frames: [], firstFrameMs: null, runs: 0 } : null;
  const page = { stats, ended: false, article: 0, open: false, ready: false };
  window.vgazine = page;

  let mod = null;
  let wake = null;
  let timer = 0;
  let drawPending = false;
  let integer = false;
  let textShown = false;
  const swallowed = new Set();  // the keys that started a new run; their release goes nowhere

  function wakeProgram() {
    clearTimeout(timer);
    const w = wake;
    wake = null;
    if (w) w();
  }

  function draw() {
    drawPending = false;
    ctx.putImageData(frame, 0, 0);
    if (stats && stats.firstFrameMs === null) stats.firstFrameMs = performance.now();
  }

  const hooks = {
    keepsStats: stats !== null,
    // The program sleeps until `until` (performance.now() time) or until woken. A hidden page
    // sets no timer: it costs nothing, and goes on from the next retrace once shown again.
    sleepUntil(until) {
      return new Promise((resolve) => {
        wake = resolve;
        if (until !== Infinity && !document.hidden) {
          timer = setTimeout(wakeProgram, Math.max(0, Math.ceil(until - performance.now())));
        }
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
      if (!drawPending) {
        drawPending = true;
        requestAnimationFrame(draw);
      }
    },
    articleChanged(article, open) {
      page.article = article;
      page.open = open;
      const base = location.pathname + location.search;
      history.replaceState(null, '', open ? `${base}#article=${article}` : base);
      if (textShown) showText();
    },
    ended() {
      page.ended = true;
      $('ended').hidden = false;
      history.replaceState(null, '', location.pathname + location.search);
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

  function articleInAddress() {
    const m = /^#article=(\d{1,2})$/.exec(location.hash);
    const n = m ? Number(m[1]) : 0;
    return n >= 1 && n <= 27 ? n : 0;
  }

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

  addEventListener('keydown', (e) => {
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
    wakeProgram();
  });

  // --- Touch and mouse: the four buttons act as held keys; swipes on the picture as Up/Down ---
  for (const b of document.querySelectorAll('#touch button')) {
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
      press(code, false);
      setTimeout(() => release(code), 100);
    });
  }

  const swipeStep = 24;  // CSS pixels of vertical travel before a swipe acts
  let swipe = null;
  stage.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'touch') return;
    if (page.ended) { restart(0); return; }
    swipe = { id: e.pointerId, y: e.clientY, code: null };
    stage.setPointerCapture(e.pointerId);
  });
  stage.addEventListener('pointermove', (e) => {
    if (!swipe || e.pointerId !== swipe.id) return;
    const dy = e.clientY - swipe.y;
    // The finger moving up brings the text up: Down.
    const code = dy <= -swipeStep ? 'ArrowDown' : dy >= swipeStep ? 'ArrowUp' : swipe.code;
    if (code !== swipe.code) {
      if (swipe.code) release(swipe.code);
      swipe.code = code;
      press(code, false);
    }
  });
  const endSwipe = (e) => {
    if (!swipe || e.pointerId !== swipe.id) return;
    if (swipe.code) release(swipe.code);
    swipe = null;
  };
  stage.addEventListener('pointerup', endSwipe);
  stage.addEventListener('pointercancel', endSwipe);
  stage.addEventListener('click', () => reader.focus());

  // --- The picture's size: 4:3, as large as fits; or whole multiples of the pixels ---
  function layout() {
    const dpr = devicePixelRatio || 1;
    const r = stage.getBoundingClientRect();
    const W = Math.floor(r.width * dpr);
    const H = Math.floor(r.height * dpr);
    let w = Math.min(W, Math.floor((H * 4) / 3));
    let h = Math.floor((w * 3) / 4);
    if (integer) {
      // Each pixel 1.2 times as tall as wide, in the nearest whole factors that fit.
      for (let kx = Math.floor(W / 320); kx >= 1; kx--) {
        const ky = Math.max(1, Math.round(kx * 1.2));
        if (320 * kx <= W && 200 * ky <= H) {
          w = 320 * kx;
          h = 200 * ky;
          break;
        }
      }
    }
    canvas.style.width = `${w / dpr}px`;
    canvas.style.height = `${h / dpr}px`;
  }
  new ResizeObserver(layout).observe(stage);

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
  $('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    reader.focus();
  });
  document.addEventListener('fullscreenchange', () => reader.focus());
  let shots = 0;
  $('screenshot').addEventListener('click', () => {
    canvas.toBlob((blob) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = `vgazine-${String(++shots).padStart(4, '0')}.png`;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 1000);
    }, 'image/png');
    reader.focus();
  });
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
    if (f) openFile(f);
  });

  const cp866 = new TextDecoder('ibm866');
  function showText() {
    if (!mod) return;
    const ptr = mod._web_article_text();
    const end = mod.HEAPU8.indexOf(0, ptr);
    $('text').textContent = cp866.decode(mod.HEAPU8.subarray(ptr, end));
    $('text-title').textContent = `Article ${page.article}${page.open ? '' : ' (selected in the menu)'}`;
  }

  // Another issue: checked by the project's checker in the module; refused with any error.
  async function openFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const ptr = mod._malloc(Math.max(1, bytes.length));
    try {
      mod.HEAPU8.set(bytes, ptr);
      const reply = mod.UTF8ToString(mod._web_check(ptr, bytes.length)).trimEnd().split('\n');
      const [errors] = reply[0].split(' ').map(Number);
      const findings = reply.slice(1, -1);
      const summary = reply[reply.length - 1];
      const box = $('findings');
      box.textContent = '';
      const head = document.createElement('p');
      box.append(head);
      if (findings.length) {
        const list = document.createElement('ul');
        for (const f of findings) {
          const li = document.createElement('li');
          li.textContent = f;
          li.className = f.startsWith('error') ? 'error' : 'warning';
          list.append(li);
        }
        box.append(list);
      }
      if (errors > 0) {
        head.textContent = `${file.name}: not opened (${summary}); the reader goes on with the issue it has.`;
      } else {
        mod._web_open(ptr, bytes.length);
        page.ended = false;
        $('ended').hidden = true;
        wakeProgram();
        head.textContent = `${file.name}: opened (${summary}).`;
      }
    } finally {
      mod._free(ptr);
    }
  }

  addEventListener('hashchange', () => {
    const n = articleInAddress();
    if (mod && n && !(page.open && page.article === n)) restart(n);
  });

  createVgazine({ vg: hooks }).then((m) => {
    mod = m;
    page.ready = true;
    reader.focus();
    m.ccall('web_run', null, ['number'], [articleInAddress()], { async: true });
  });
})();
