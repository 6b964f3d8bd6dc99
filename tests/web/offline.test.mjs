// The installable app: the manifest and its icons, an offline start from the cache named after
// the build, the next build picked up on the next visit, and a page where the browser offers no
// service worker (a plain http address on the local network).
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {BUILD, eachEngine, launch, openGame, REPO, untilDump, untilReady} from './browser.mjs';
import {startServer} from '../../tools/serve.mjs';

const stampedFiles = (site) => JSON.parse(/^const FILES = (.*); \/\/ @files$/m.exec(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'))[1]);
const buildName = (site) => JSON.parse(/^const BUILD = (.*); \/\/ @build$/m.exec(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'))[1]);

// A copy of the build holding just what the worker lists, served on its own port (so its own
// origin, with storage and worker of its own): a file the list forgets is missing offline.
async function siteCopy() {
    const site = fs.mkdtempSync(path.join(os.tmpdir(), 'ozrith-site-'));
    for (const url of [...stampedFiles(BUILD), 'sw.js']) {
        if (url === './') continue;
        const rel = decodeURIComponent(url);
        fs.mkdirSync(path.dirname(path.join(site, rel)), {recursive: true});
        fs.copyFileSync(path.join(BUILD, rel), path.join(site, rel));
    }
    const server = await startServer({root: site});
    return {site, server, close: async () => {
        await server.close();
        fs.rmSync(site, {recursive: true, force: true});
    }};
}

// Waits until the page's caches are exactly NAMES.
async function untilCaches(page, names) {
    const matches = async (names) => JSON.stringify((await caches.keys()).sort()) === JSON.stringify(names);
    if (!(await page.waitFor(matches, names).catch(() => false))) {
        assert.deepEqual(await page.evaluate(async () => (await caches.keys()).sort()), names);
    }
}

async function untilControlled(page) {
    await page.waitFor(() => !!(navigator.serviceWorker && navigator.serviceWorker.controller));
}

eachEngine((engine) => {
    let browser;
    before(async () => {
        browser = await launch(engine);
    });
    after(async () => {
        await browser?.close();
    });

    test(`${engine}: the manifest reads clean and names icons that exist at their sizes`, async () => {
        const copy = await siteCopy();
        const page = await openGame(browser, {url: copy.server.url});
        try {
            const manifest = await page.evaluate(async () => {
                const link = document.querySelector('link[rel="manifest"]');
                const manifest = await (await fetch(link.href)).json();
                // Icons are named relative to the manifest.
                for (const icon of manifest.icons) icon.src = new URL(icon.src, link.href).href;
                return manifest;
            });
            // Standalone for the iPhone's home screen, which knows nothing else; full screen where
            // the browser takes an override.
            assert.equal(manifest.display, 'standalone');
            assert.deepEqual(manifest.display_override, ['fullscreen']);
            assert.equal(manifest.orientation, 'portrait');
            const sizes = await page.evaluate(async (icons) => Promise.all(icons.map(async (icon) => {
                const bitmap = await createImageBitmap(await (await fetch(icon.src)).blob());
                return [icon.sizes, `${bitmap.width}x${bitmap.height}`];
            })), manifest.icons);
            for (const [declared, actual] of sizes) {
                assert.equal(actual, declared);
            }
            assert.ok(sizes.some(([s]) => s === '192x192') && sizes.some(([s]) => s === '512x512'));
        } finally {
            await page.close();
            await copy.close();
        }
    });

    test(`${engine}: after the first visit the game starts with the network cut`, async () => {
        const copy = await siteCopy();
        const page = await openGame(browser, {url: copy.server.url});
        try {
            await untilControlled(page);
            await untilCaches(page, ['ozrith-' + buildName(copy.site)]);

            await page.setOffline(true);
            await copy.server.close();  // and nothing answers any more, either
            await page.reload();
            await untilReady(page);
            // (WebKitGTK's network is cut in front of it, so the browser itself still thinks it is online.)
            if (engine !== 'webkit') assert.equal(await page.evaluate(() => navigator.onLine), false);
            await untilDump(page, (d) => d.scene === 'TITLE');
            // Settings in the address are not a different page.
            await page.goto(copy.server.url + 'index.html?seed=5');
            await untilReady(page);
            await untilDump(page, (d) => d.scene === 'TITLE');
            assert.deepEqual(await page.consoleErrors(), []);
        } finally {
            await page.close();
            await copy.close();
        }
    });

    test(`${engine}: a new build is fetched on the next visit and starts on the one after`, async () => {
        const copy = await siteCopy();
        const page = await openGame(browser, {url: copy.server.url});
        try {
            await untilControlled(page);
            const first = 'ozrith-' + buildName(copy.site);
            await untilCaches(page, [first]);

            const index = path.join(copy.site, 'index.html');
            fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('</head>', '<meta name="next-build"></head>'));
            execFileSync('python3', [path.join(REPO, 'tools/web_pwa.py'), copy.site], {stdio: 'pipe'});
            const next = 'ozrith-' + buildName(copy.site);
            assert.notEqual(next, first);

            // This visit still plays the build it has, while the new one is fetched and replaces it.
            await page.reload();
            await untilReady(page);
            const isNext = () => page.evaluate(() => document.querySelector('meta[name="next-build"]') !== null);
            assert.equal(await isNext(), false);
            await untilCaches(page, [next]);

            await page.reload();
            await untilReady(page);
            assert.equal(await isNext(), true);
            await untilDump(page, (d) => d.scene === 'TITLE');
        } finally {
            await page.close();
            await copy.close();
        }
    });

    test(`${engine}: where the browser offers no service worker the game starts all the same`, async () => {
        const copy = await siteCopy();
        const page = await openGame(browser, {url: copy.server.url, init: [() => {
            delete Navigator.prototype.serviceWorker;
        }]});
        try {
            assert.equal(await page.evaluate(() => 'serviceWorker' in navigator), false);
            await untilDump(page, (d) => d.scene === 'TITLE');
            assert.deepEqual(await page.consoleErrors(), []);
        } finally {
            await page.close();
            await copy.close();
        }
    });

    test(`${engine}: a browser without Vorbis plays the MP3s and keeps only those offline`, async () => {
        const copy = await siteCopy();
        const page = await openGame(browser, {url: copy.server.url, init: [() => {
            const canPlay = HTMLMediaElement.prototype.canPlayType;
            HTMLMediaElement.prototype.canPlayType = function (type) {
                return /ogg|vorbis/.test(type) ? '' : canPlay.call(this, type);
            };
        }]});
        try {
            assert.equal((await page.evaluate(() => window.ozrith.audio())).format, 'mp3');
            await untilControlled(page);
            const name = 'ozrith-' + buildName(copy.site);
            await untilCaches(page, [name]);
            const sounds = await page.evaluate(async (name) => (await (await caches.open(name)).keys())
                .map((r) => new URL(r.url).pathname).filter((p) => p.startsWith('/assets/audio/')), name);
            assert.ok(sounds.length > 0 && sounds.every((p) => p.endsWith('.mp3')), sounds.join());
            assert.ok(sounds.includes('/assets/audio/game_music.mp3'), sounds.join());
            assert.deepEqual(await page.consoleErrors(), []);
        } finally {
            await page.close();
            await copy.close();
        }
    });
});
