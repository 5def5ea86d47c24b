// The offline copy: every file of the build, cached on the first visit under the build's own
// name. A new build installs beside the old one and takes over once no page uses the old.
'use strict';
const BUILD = '@BUILD@';
const FILES = @FILES@;
const CACHE = 'farm-' + BUILD;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name.startsWith('farm-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The build's files from the cache (a URL's flags do not make another page), the network only
// for what it lacks (an input script beside the page).
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET' || new URL(event.request.url).origin !== location.origin) return;
  event.respondWith(caches.open(CACHE)
    .then((c) => c.match(event.request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(event.request)));
});
