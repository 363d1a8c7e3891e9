// Debian's Chromium under Playwright, and the site on a local static server, for the browser
// tests and the benchmarks.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../../frontends/web/serve.mjs';

// The browser: $CHROMIUM, else chromium on PATH.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  return null;
}

// Starts the server on a free port and the browser; returns { context, url, close, ... }.
// `options` go to the browser context (Playwright's: viewport, locale, hasTouch, isMobile,
// serviceWorkers, ...); by default a desktop window in English without service workers, so
// that every visit loads the site from the server.
export async function start(siteDir, options = {}) {
  const executablePath = chromiumPath();
  if (!executablePath) throw new Error('chromium not found on PATH (Debian: apt-get install chromium)');
  const server = await serve(siteDir, { port: 0 });
  const profile = mkdtempSync(join(tmpdir(), 'vgazine-chromium-'));
  // Playwright passes --no-sandbox itself; the others keep Chromium off the network.
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width: 1280, height: 900 },
    locale: 'en-US',
    serviceWorkers: 'block',
    ...options,
  });
  const url = `http://127.0.0.1:${server.address().port}/`;
  const close = async () => {
    await context.close();
    server.closeAllConnections();
    await new Promise((ok) => server.close(ok));
    rmSync(profile, { recursive: true, force: true });
  };
  return { context, url, close, executablePath, profile, server };
}
