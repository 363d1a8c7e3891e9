// The service worker: the site's files, cached by version, served from the cache first, so
// that the page opens without a network (a reload, a new tab, the installed app). A new version
// (a new list below, written when the site is assembled) is installed at a visit and taken at
// the next; the caches of older versions are then removed.
'use strict';
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = `vgazine-${VERSION}`;

self.addEventListener('install', (event) => {
  // A page open on the old version has all its files: the new one takes over at once.
  // From the server, not from the browser's HTTP cache, which may hold an older index.html.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('vgazine-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page itself under any query (?stats) or fragment is index.html.
    const key = request.mode === 'navigate' ? new URL('./', self.registration.scope).href : request;
    const hit = await cache.match(key, { ignoreSearch: true });
    if (hit) return hit;
    return fetch(request);
  })());
});
