// The service worker of one deployed build (web/deploy.py writes its version and files in): it keeps
// that build in a cache of its own, so the game starts without a network after one visit. A new
// build is a new worker (its version differs), which caches the new files, takes over and deletes
// the caches of older builds.
const VERSION = '/*version*/';
const FILES = /*files*/ [];
const CACHE = `zarnball-${VERSION}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('zarnball-') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  if (request.mode === 'navigate') {
    // The page from the network first, so that a new build is seen at once; this build's offline.
    event.respondWith(fetch(request).catch(() => caches.open(CACHE).then((cache) => cache.match('./'))));
    return;
  }
  // Everything else is versioned or belongs to this build: the cache first.
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request).then((hit) => hit || fetch(request))));
});
