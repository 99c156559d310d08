// The page's service worker: keeps one build's files (the page, its scripts, the show's .wasm
// and data, the music player) in a cache named after that build, so the show plays offline
// after the first visit. scripts/web.sh fills in the build and the file list.
//
// A new build's worker installs its own cache beside the old one and waits; the page lets it
// take over only while no show runs, then reloads, so a page never mixes the files of two
// builds. Taking over deletes every other build's cache.
const kBuild = '@BUILD@';
const kFiles = [@FILES@];
const kCache = `velmora-${kBuild}`;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // From the server itself, never from the browser's HTTP cache (which may hold another build).
    await cache.addAll(kFiles.map((file) => new Request(file, { cache: 'reload' })));
    if (!self.registration.active) await self.skipWaiting(); // the first visit: nothing to mix
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('velmora-') && name !== kCache) await caches.delete(name);
    await self.clients.claim();
  })());
});

// This build's files from its cache (the page's address with any query), the rest from the
// network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    const kept = await cache.match(request, { ignoreSearch: true });
    return kept || fetch(request);
  })());
});
