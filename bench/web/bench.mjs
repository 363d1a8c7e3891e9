// Figures of the browser edition in Debian's Chromium (headless, under Playwright):
//   node bench/web/bench.mjs [SITE_DIR]     (default build/web; build it with ./run.sh --web)
// - transfer: the bytes of a first visit, gzip-compressed as the server sends them
// - first frame: navigation start to the first frame on the canvas, over 5 loads
// - CPU: the page's main-thread busy time (Chrome's TaskDuration metric) and the whole
//   browser's CPU time (/proc, every Chromium process), with Down held in an article against a
//   bare page that redraws a 320 x 200 canvas every animation frame, in turns; and idle
// (ROUNDS=N sets the rounds of the comparison, 5 by default)
// - retrace pacing: the mean period between the retraces the page saw (the slope through
//   them, and first to last), and how late each was
// Needs the npm packages of tests/web (npm ci there).
import { readFileSync, readdirSync } from 'node:fs';
import { resolve } from 'node:path';
import { start } from '../../tests/web/browser.mjs';

const site = resolve(process.argv[2] ?? 'build/web');
const period = (800 * 449) / 25175;  // ms
const seconds = 5;
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const ticks = 100;  // USER_HZ: /proc times are in 1/100 s

// CPU time (ms) of this browser's processes: the one started with our profile folder and all
// its descendants (other Chromiums on the machine are not counted).
function browserCpuMs(profile) {
  const procs = new Map();
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      procs.set(pid, { ppid: f[1], ms: ((Number(f[11]) + Number(f[12])) * 1000) / ticks, root: cmd.includes(profile) && cmd.includes('chrom') });
    } catch {
      // the process has gone
    }
  }
  const ours = new Set([...procs].filter(([, p]) => p.root).map(([pid]) => pid));
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, p] of procs) {
      if (!ours.has(pid) && ours.has(p.ppid)) {
        ours.add(pid);
        grew = true;
      }
    }
  }
  let total = 0;
  for (const pid of ours) total += procs.get(pid).ms;
  return total;
}

const b = await start(site);
const report = [];
const line = (s) => { report.push(s); console.log(s); };
try {
  // Transfer of a first visit.
  {
    const page = await b.context.newPage();
    const sizes = [];
    page.on('requestfinished', async (req) => {
      const s = await req.sizes();
      sizes.push([new URL(req.url()).pathname, s.responseBodySize + s.responseHeadersSize]);
    });
    await page.goto(`${b.url}?first`, { waitUntil: 'networkidle' });
    await sleep(300);
    const total = sizes.reduce((a, [, n]) => a + n, 0);
    line(`transfer: ${(total / 1024).toFixed(1)} KB in ${sizes.length} responses (` +
      sizes.map(([p, n]) => `${p} ${(n / 1024).toFixed(1)}`).join(', ') + ')  target < 300 KB');
    await page.close();
  }

  // First frame.
  {
    const times = [];
    for (let i = 0; i < 5; i++) {
      const page = await b.context.newPage();
      await page.goto(`${b.url}?stats&load=${i}`);
      await page.waitForFunction(() => window.vgazine?.stats?.firstFrameMs !== null);
      times.push(await page.evaluate(() => window.vgazine.stats.firstFrameMs));
      await page.close();
    }
    times.sort((x, y) => x - y);
    line(`first frame: median ${times[2].toFixed(0)} ms, range ${times[0].toFixed(0)}..${times[4].toFixed(0)} ms ` +
      'from navigation start  target < 300 ms');
  }

  // The page's main-thread busy time (Chrome's TaskDuration; ScriptDuration of it) and the
  // whole browser's CPU time while `during()` runs, in % of a core over its wall time (ms).
  async function usage(page, during) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const m0 = await metric();
    const c0 = browserCpuMs(b.profile);
    const t0 = Date.now();
    await during();
    const m1 = await metric();
    const c1 = browserCpuMs(b.profile);
    const wall = Date.now() - t0;
    await cdp.detach();
    const share = (seconds) => (seconds * 1000 * 100) / wall;
    return { main: share(m1.TaskDuration - m0.TaskDuration), script: share(m1.ScriptDuration - m0.ScriptDuration),
      all: ((c1 - c0) * 100) / wall, wall };
  }

  async function measure(name, path, setup, teardown) {
    const page = await b.context.newPage();
    await page.goto(`${b.url}?stats${path}`);
    await page.waitForFunction(() => window.vgazine?.stats?.frames.length > 0);
    await sleep(1500);
    await setup(page);
    await sleep(500);
    const r0 = await page.evaluate(() => window.vgazine.stats.retraces.length);
    const { main: task, script, all, wall } = await usage(page, () => sleep(seconds * 1000));
    const retraces = await page.evaluate((from) => window.vgazine.stats.retraces.slice(from), r0);
    const frames = await page.evaluate(() => window.vgazine.stats.frames.length);
    await teardown(page);
    line(`${name}: page main thread ${task.toFixed(2)} % of a core (script ${script.toFixed(2)} %), ` +
      `whole browser ${all.toFixed(1)} % over ${(wall / 1000).toFixed(1)} s; ${frames} frames shown in all`);
    if (retraces.length > 2) {
      const [n0, t0r] = retraces[0];
      const [n1, t1r] = retraces[retraces.length - 1];
      // The period as the slope of a least-squares line through (n, t): each t is when the page
      // woke for retrace n, late by the browser's timer, so the end points alone would carry
      // their own lateness into the mean.
      const k = retraces.length;
      const mn = retraces.reduce((a, [n]) => a + n, 0) / k;
      const mt = retraces.reduce((a, [, t]) => a + t, 0) / k;
      const sxy = retraces.reduce((a, [n, t]) => a + (n - mn) * (t - mt), 0);
      const sxx = retraces.reduce((a, [n]) => a + (n - mn) ** 2, 0);
      const mean = sxy / sxx;
      const endToEnd = (t1r - t0r) / (n1 - n0);
      const late = retraces.map(([n, t]) => t - (t0r + (n - n0) * period));
      const base = Math.min(...late);
      const rel = late.map((x) => x - base).sort((x, y) => x - y);
      const skipped = retraces.slice(1).filter(([n], i) => n !== retraces[i][0] + 1).length;
      line(`  retraces: ${retraces.length} seen, mean period ${mean.toFixed(4)} ms ` +
        `(${(((mean - period) / period) * 100).toFixed(4)} % from ${period.toFixed(4)}; first to last ` +
        `${endToEnd.toFixed(4)} ms, ${(((endToEnd - period) / period) * 100).toFixed(4)} %), ` +
        `lateness spread median ${rel[rel.length >> 1].toFixed(2)} ms, p99 ${rel[Math.floor(rel.length * 0.99)].toFixed(2)} ms, ` +
        `max ${rel[rel.length - 1].toFixed(2)} ms; ${skipped} gaps`);
    }
    await page.close();
  }

  // The reader against a bare page that redraws a 320 x 200 canvas every animation frame at
  // the reader's picture size: main-thread busy time and the whole browser's CPU, while Down
  // is held in an article and at rest in the menu. The two are measured in turns, several
  // rounds, so that a load on the machine weighs on both alike; the medians are compared.
  const cpu = (page, ms) => usage(page, () => sleep(ms));
  const median = (xs) => [...xs].sort((x, y) => x - y)[xs.length >> 1];
  const rounds = Number(process.env.ROUNDS || 5);
  const reader = await b.context.newPage();
  await reader.goto(`${b.url}${process.env.QUERY || ''}#article=6`);
  await reader.waitForFunction(() => window.vgazine?.ready);
  await sleep(1500);
  const size = await reader.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return [Math.round(r.width), Math.round(r.height)];
  });
  const bare = await b.context.newPage();
  await bare.setContent(`<body style="margin:0;background:#000"><canvas id=c width=320 height=200
    style="width:${size[0]}px;height:${size[1]}px;image-rendering:pixelated"></canvas><script>
    const ctx = c.getContext('2d', { alpha: false }); const img = new ImageData(320, 200); let k = 0;
    (function tick() { img.data[(k++ * 4) % 256000] = 255; ctx.putImageData(img, 0, 0);
      requestAnimationFrame(tick); })();</script></body>`);
  // The same bare page drawing what sharp scaling draws: the frame by whole factors onto a
  // canvas of the reader's (its plan), stretched smoothly by the browser.
  const plan = await reader.evaluate(() => window.vgazine.plan);
  const sharp = await b.context.newPage();
  await sharp.setContent(`<body style="margin:0;background:#000"><canvas id=c width=${plan.pw} height=${plan.ph}
    style="width:${size[0]}px;height:${size[1]}px"></canvas><script>
    const ctx = c.getContext('2d', { alpha: false }); ctx.imageSmoothingEnabled = false;
    const s = document.createElement('canvas'); s.width = 320; s.height = 200;
    const sctx = s.getContext('2d', { alpha: false }); const img = new ImageData(320, 200); let k = 0;
    (function tick() { img.data[(k++ * 4) % 256000] = 255; sctx.putImageData(img, 0, 0);
      ctx.drawImage(s, 0, 0, ${plan.pw}, ${plan.ph}); requestAnimationFrame(tick); })();</script></body>`);
  const scroll = { reader: [], bare: [], sharp: [] };
  for (let i = 0; i < rounds; i++) {
    await bare.bringToFront();
    scroll.bare.push(await cpu(bare, 3000));
    await sharp.bringToFront();
    scroll.sharp.push(await cpu(sharp, 3000));
    await reader.bringToFront();
    await reader.keyboard.down(i % 2 ? 'ArrowUp' : 'ArrowDown');
    await sleep(300);
    scroll.reader.push(await cpu(reader, 3000));
    await reader.keyboard.up(i % 2 ? 'ArrowUp' : 'ArrowDown');
  }
  await bare.close();
  await sharp.close();
  const med = (k, w) => median(scroll[k].map((x) => x[w]));
  line(`scrolling, ${rounds} rounds of 3 s in turns (medians; picture ${size[0]} x ${size[1]}):`);
  line(`  bare canvas redrawn every animation frame: main thread ${med('bare', 'main').toFixed(2)} %, whole browser ${med('bare', 'all').toFixed(1)} %`);
  line(`  the same, drawing a ${plan.pw} x ${plan.ph} canvas as sharp scaling does: main thread ${med('sharp', 'main').toFixed(2)} %, whole browser ${med('sharp', 'all').toFixed(1)} %`);
  line(`  reader (Down held in article 6):           main thread ${med('reader', 'main').toFixed(2)} %, whole browser ${med('reader', 'all').toFixed(1)} %`);
  line(`  ratio: main thread ${(med('reader', 'main') / med('bare', 'main')).toFixed(2)}x  target <= 1.5x; ` +
    `whole browser ${(med('reader', 'all') / med('bare', 'all')).toFixed(2)}x  target <= 1.3x`);
  line(`  against the bare page drawing the sharp canvas: main thread ${(med('reader', 'main') / med('sharp', 'main')).toFixed(2)}x, ` +
    `whole browser ${(med('reader', 'all') / med('sharp', 'all')).toFixed(2)}x`);
  await reader.keyboard.press('Escape');
  await sleep(1500);
  const idle = [];
  for (let i = 0; i < 3; i++) idle.push(await cpu(reader, 3000));
  line(`idle in the menu: main thread ${median(idle.map((x) => x.main)).toFixed(2)} % of a core  target < 0.5 %; ` +
    `whole browser ${median(idle.map((x) => x.all)).toFixed(2)} %`);
  await reader.close();

  // Pacing, from the page's statistics (?stats).
  await measure('scrolling with ?stats (Down held in article 6)', '#article=6',
    async (page) => page.keyboard.down('ArrowDown'), async (page) => page.keyboard.up('ArrowDown'));
} finally {
  await b.close();
}
