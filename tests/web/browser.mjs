// What the browser tests and the web benchmark share: Debian's chromium driven by playwright-core,
// a phone context, the build served on 127.0.0.1, and the way from the game's world units to the
// page's CSS pixels.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';

import {startServer} from '../../tools/serve.mjs';

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const BUILD = process.env.OZRITH_WEB_BUILD || path.join(REPO, 'build/web');

export function findChromium() {
    if (process.env.CHROMIUM_PATH) {
        return process.env.CHROMIUM_PATH;
    }
    for (const name of ['chromium', 'chromium-browser']) {
        try {
            const found = execFileSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).trim();
            if (found) {
                return found;
            }
        } catch {
            // not on PATH
        }
    }
    throw new Error('chromium is not on PATH (apt-get install chromium, or set CHROMIUM_PATH)');
}

// Software WebGL through SwiftShader, asked for by name so it keeps working, and none of the
// browser's own network traffic: the tests only ever talk to 127.0.0.1.
export const CHROMIUM_ARGS = [
    '--enable-unsafe-swiftshader',
    '--use-angle=swiftshader',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--disable-domain-reliability',
    '--no-first-run',
    '--no-default-browser-check',
];

export const PHONES = {
    narrow: {width: 390, height: 844, deviceScaleFactor: 3},
    wide: {width: 412, height: 915, deviceScaleFactor: 2.625},
};

export function phoneContext({width, height, deviceScaleFactor} = PHONES.narrow) {
    return {
        viewport: {width, height},
        screen: {width, height},
        deviceScaleFactor,
        isMobile: true,
        hasTouch: true,
        userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) AppleWebKit/537.36 (KHTML, like Gecko) ' +
            'Chrome/130.0.0.0 Mobile Safari/537.36',
    };
}

export function launch(extraArgs = []) {
    return chromium.launch({executablePath: findChromium(), headless: true, args: [...CHROMIUM_ARGS, ...extraArgs]});
}

export function serveBuild(root = BUILD) {
    if (!fs.existsSync(path.join(root, 'index.html'))) {
        throw new Error(`no web build in ${root}: cmake --preset web && cmake --build --preset web`);
    }
    return startServer({root, host: '127.0.0.1', port: 0});
}

// Every console message and page error, to check that a page ran clean.
export function watchConsole(page) {
    const messages = [];
    page.on('console', (m) => messages.push({type: m.type(), text: m.text()}));
    page.on('pageerror', (e) => messages.push({type: 'pageerror', text: e.message}));
    return {
        messages,
        errors: () => messages.filter((m) => m.type === 'error' || m.type === 'pageerror').map((m) => m.text),
    };
}

// ---- the game page ------------------------------------------------------------------------

// Opens the game and waits until its store is loaded and its first frame drawn.
export async function openGame(context, {url, query = ''}) {
    const page = await context.newPage();
    const console = watchConsole(page);
    await page.goto(url + query);
    await untilReady(page);
    return {page, console};
}

export async function untilReady(page) {
    await page.waitForFunction(() => window.ozrith && window.ozrith.ready, null, {timeout: 30000});
    await page.evaluate(() => window.ozrith.ready);
}

export function dump(page) {
    return page.evaluate(() => window.ozrith.dump());
}

// Waits until fn(dump) holds in the page, where fn is given as the text of a function.
export async function untilDump(page, fn, timeout = 20000) {
    await page.waitForFunction((source) => {
        const test = new Function('return ' + source)();
        return test(window.ozrith.dump());
    }, fn.toString(), {timeout, polling: 'raf'});
    return dump(page);
}

// Lets the page draw N more frames.
export function frames(page, n = 1) {
    return page.evaluate((n) => new Promise((resolve) => {
        const step = () => (n-- <= 0 ? resolve() : requestAnimationFrame(step));
        step();
    }), n);
}

// The world point (x, y) of the game in the page's CSS pixels: the camera shows the screen's
// height in world units across the canvas' height, centred, y up.
export function cssPoint(page, {x, y}) {
    return page.evaluate(({x, y}) => {
        const d = window.ozrith.dump();
        const canvas = document.querySelector('canvas');
        const box = canvas.getBoundingClientRect();
        const [w, h] = d.screen.pixels;
        const perUnit = h / d.screen.height;
        const scale = box.width / w;
        return {x: box.left + (w / 2 + x * perUnit) * scale, y: box.top + (h / 2 - y * perUnit) * scale};
    }, {x, y});
}

// Where a finger lets go to drop a die on board space X,Y (1..4): the space's centre is at
// (X - 2.5, Y - 2.5) in world units, and a held die floats 0.4 units above the finger.
export function dropPoint(x, y) {
    return {x: x - 2.5, y: y - 2.5 - 0.4};
}

export function button(d, text) {
    const found = d.buttons.find((b) => b.text.startsWith(text) && !b.disabled);
    if (!found) {
        throw new Error(`no button "${text}" among ${d.buttons.map((b) => b.text).join(', ')}`);
    }
    return found;
}

export function deckDie(d, slot) {
    const found = d.dice.find((die) => !die.placed && die.deckIndex === slot);
    if (!found) {
        throw new Error(`no die in deck slot ${slot}`);
    }
    return found;
}

// A finger on the glass through the browser's own input pipeline: touch start, MOVES moves in a
// line, touch end, each one a frame apart so the game sees every step.
export async function touchDrag(page, from, to, moves = 8) {
    const cdp = await page.context().newCDPSession(page);
    const point = (p) => [{x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1}];
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: point(from)});
    await frames(page, 2);
    for (let i = 1; i <= moves; i++) {
        const t = i / moves;
        await cdp.send('Input.dispatchTouchEvent', {
            type: 'touchMove',
            touchPoints: point({x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t}),
        });
        await frames(page, 1);
    }
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await frames(page, 1);
    await cdp.detach();
}

export async function tapButton(page, text) {
    const at = await cssPoint(page, button(await dump(page), text));
    await page.touchscreen.tap(at.x, at.y);
}

// ---- the saves in IndexedDB ---------------------------------------------------------------
// The game keeps its data folder in emscripten's IndexedDB file system: one database named after
// the folder, one record a file, keyed by its path.
const DATA_FOLDER = '/ozrith';

// The files of the data folder as stored, name -> bytes (as an array), from any page of the game's
// origin.
export function storedFiles(page) {
    return page.evaluate((folder) => new Promise((resolve, reject) => {
        const open = indexedDB.open(folder);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
            const db = open.result;
            const files = {};
            const cursor = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
            cursor.onsuccess = () => {
                const c = cursor.result;
                if (!c) {
                    db.close();
                    resolve(files);
                    return;
                }
                if (c.value.contents) {
                    files[String(c.key).slice(folder.length + 1)] = Array.from(c.value.contents);
                }
                c.continue();
            };
            cursor.onerror = () => reject(cursor.error);
        };
    }), DATA_FOLDER);
}

// Replaces one stored file's bytes, as a damaged disk or a meddling hand would. Do it from a page
// of the origin that is not running the game, or the game writes its own copy back over it.
export function storeFile(page, name, bytes) {
    return page.evaluate(({folder, name, bytes}) => new Promise((resolve, reject) => {
        const open = indexedDB.open(folder);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
            const db = open.result;
            const tx = db.transaction('FILE_DATA', 'readwrite');
            tx.objectStore('FILE_DATA').put({timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(bytes)},
                                            `${folder}/${name}`);
            tx.oncomplete = () => {
                db.close();
                resolve();
            };
            tx.onerror = () => reject(tx.error);
        };
    }), {folder: DATA_FOLDER, name, bytes});
}
