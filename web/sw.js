// The offline cache: the whole build is kept in one cache named after the build, so the game starts
// with no network. tools/web_pwa.py writes the build's name (a hash of every file it serves) and
// the file list into the two marked lines below when the build is made; an unstamped worker
// caches nothing and leaves every request to the network.
//
// A new build is picked up on the next visit: the browser fetches this file on every visit, a new
// build name makes it a new worker, which fetches the new build into its own cache while the page
// plays on, then takes over and drops the caches of older builds. The visit after that starts the
// new build.
//
// The page registers the worker as sw.js?audio=ogg or sw.js?audio=mp3, naming the sound encoding
// that its browser decodes, so only one of the two is fetched ahead.
const BUILD = 'unstamped'; // @build
const FILES = []; // @files

const PREFIX = 'ozrith-';
const CACHE = PREFIX + BUILD;
const AUDIO = new URL(self.location.href).searchParams.get('audio') === 'mp3' ? '.mp3' : '.ogg';
const OTHER_AUDIO = AUDIO === '.mp3' ? '.ogg' : '.mp3';

function wanted(file) {
    return !(file.startsWith('assets/audio/') && file.endsWith(OTHER_AUDIO));
}

self.addEventListener('install', (event) => {
    if (FILES.length === 0) {
        return;
    }
    // 'no-cache' revalidates against the server, so a file the page itself has just fetched is not
    // sent twice, and a stale copy in the HTTP cache never lands in the new build's cache.
    event.waitUntil(caches.open(CACHE)
                        .then((cache) => cache.addAll(FILES.filter(wanted).map(
                                  (file) => new Request(file, {cache: 'no-cache'}))))
                        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
                        .then((keys) => Promise.all(keys.filter((k) => k.startsWith(PREFIX) && k !== CACHE)
                                                        .map((k) => caches.delete(k))))
                        .then(() => self.clients.claim()));
});

// Cache first. The page's query string carries settings, not content, so it is ignored; a file
// that is not in the cache yet (the other sound encoding, when the page falls back to it) is
// fetched and kept for the next offline start.
self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (FILES.length === 0 || request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
        return;
    }
    // The game's own address, with or without index.html, is the page.
    const url = new URL(request.url);
    const scope = new URL(self.registration.scope);
    const page = url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html';
    event.respondWith(caches.open(CACHE).then(async (cache) => {
        const key = page ? './' : request;
        const hit = await cache.match(key, {ignoreSearch: true});
        if (hit) {
            return hit;
        }
        const response = await fetch(request);
        if (response.ok && !page) {
            cache.put(request, response.clone());
        }
        return response;
    }));
});
