// The browser's saves keep the desktop's promises: a stored game resumes on every visit, an ended
// game stays ended, a full or failing store is retried and never blocks the next write, a browser
// without IndexedDB plays on, two tabs never delete each other's files, and a move released just
// before the page goes is kept.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {
    cssPoint, dropPoint, dump, eachEngine, firstMove, frames, launch, openGame, playUntilScored, serveBuild, storedFiles,
    storeFile, untilDump, untilReady,
} from './browser.mjs';

const FULL = "Progress can't be saved in this browser";
const GUEST = "The game is open in another tab: progress here isn't saved";

let server;
before(async () => {
    server = await serveBuild();
});
after(async () => {
    await server?.close();
});

const settled = (d) => d.states[0] === 'PLAY' &&
    d.dice.every((x) => !x.appearing && !x.shattering && !x.pendingShatter);

// From the title to a game with points (only a game with points is kept), waiting for the player.
async function storedGame(page) {
    await untilDump(page, (d) => d.scene === 'TITLE' && d.buttons.some((b) => b.text === 'Play'));
    // Started by the driver: the touches themselves are the other tests' business.
    await page.evaluate(() => window.ozrith.run(['frames 90', 'tap button:Play', 'until PLAY', 'frames 60']));
    await playUntilScored(page);
    const d = await untilDump(page, settled);
    await page.evaluate(() => window.ozrith.synced());
    return d;
}

// The bot makes one placement; the game settles.
async function oneMove(page) {
    await page.evaluate(() => window.ozrith.run(['autoplay 1', 'until PLAY']));
    return untilDump(page, settled);
}

// What of a game a reload must bring back.
const game = (d) => ({score: d.score, rerolls: d.rerolls, board: d.board,
                      deck: d.dice.filter((x) => !x.placed).map((x) => [x.color, x.value, x.deckIndex])});

const storage = (page) => page.evaluate(() => window.ozrith.storage());

async function reloaded(page) {
    await page.reload();
    await untilReady(page);
    return untilDump(page, (d) => d.scene === 'TITLE' || (d.states[0] === 'PLAY' && d.dice.every((x) => !x.appearing)));
}

const notice = (page) => page.evaluate(() => {
    const box = document.getElementById('notice');
    return box && !box.hidden ? box.textContent : null;
});

// The game's animation frames (the runtime's loop, `tick`) kept back while window.holdGame is
// set; window.stepGame() lets one through, a display period after the last. Other callbacks (the
// harness's) go on.
function heldGame() {
    const request = window.requestAnimationFrame.bind(window);
    let kept = null;
    let last = 0;
    window.requestAnimationFrame = (callback) => request((time) => {
        if (callback.name !== 'tick') {
            callback(time);
        } else if (window.holdGame) {
            kept = callback;
        } else {
            last = time;
            callback(time);
        }
    });
    window.stepGame = () => {
        const callback = kept;
        kept = null;
        last += 1000 / 60;
        if (callback) callback(last);
    };
}

// Compiles of the module held back for some frames on visits marked in sessionStorage, so the
// stored files are read long before the module's memory exists.
function slowWasm() {
    try {
        if (!sessionStorage.getItem('slowWasm')) return;
    } catch {
        return;  // a document without storage (about:blank)
    }
    const held = (fn) => function (...args) {
        return new Promise((resolve) => {
            let n = 20;
            const step = () => (n-- <= 0 ? resolve() : requestAnimationFrame(step));
            step();
        }).then(() => fn.apply(WebAssembly, args));
    };
    WebAssembly.instantiateStreaming = held(WebAssembly.instantiateStreaming);
    WebAssembly.instantiate = held(WebAssembly.instantiate);
}

// window.storeTrouble = 'full': every put throws QuotaExceededError. window.hangStore() sets
// 'hang': another connection holds the store in a transaction it keeps busy, so every write
// waits behind it, until the trouble is cleared. Puts are listed in window.puts.
function troubledStore() {
    // Short, so a hung store gives up soon, but long enough for a slow engine's first write back
    // on a busy machine (WebKitGTK's took over 1.5 s once).
    window.ozrithStorageTimeoutMs = 5000;
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (value, key) {
        if (window.storeTrouble === 'full') {
            throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        }
        window.puts?.push(String(key));
        return put.call(this, value, key);
    };
    window.hangStore = () => new Promise((resolve, reject) => {
        window.storeTrouble = 'hang';
        const open = indexedDB.open('/ozrith');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
            const db = open.result;
            const tx = db.transaction('FILE_DATA', 'readwrite');
            const store = tx.objectStore('FILE_DATA');
            const busy = () => {
                if (window.storeTrouble === 'hang') store.count().onsuccess = busy;
            };
            busy();
            tx.oncomplete = () => db.close();
            resolve(true);
        };
    });
}

function noIndexedDB() {
    Object.defineProperty(window, 'indexedDB', {value: undefined, configurable: true});
}

function noWebLocks() {
    Object.defineProperty(Navigator.prototype, 'locks', {get: () => undefined, configurable: true});
}

eachEngine((engine) => {
    let browser;
    before(async () => {
        browser = await launch(engine);
    });
    after(async () => {
        await browser?.close();
    });

    async function withPage(body, options = {}) {
        const page = await openGame(browser, {url: server.url, ...options});
        try {
            await body(page);
        } finally {
            await page.close();
        }
    }

    test(`${engine}: a stored game resumes on each of 20 reloads, also when the module is slower than the store`, () => withPage(async (page) => {
        const played = game(await storedGame(page));
        for (let i = 0; i < 20; i++) {
            await page.evaluate((slow) => sessionStorage.setItem('slowWasm', slow ? '1' : ''), i % 2 === 1);
            const d = await reloaded(page);
            assert.deepEqual({visit: i, ...game(d)}, {visit: i, ...played});
        }
        assert.deepEqual(await page.consoleErrors(), []);
        const warnings = await page.consoleWarnings();
        assert.ok(!warnings.some((w) => w.includes('cannot be loaded')), warnings.join('\n'));
    }, {init: [slowWasm]}));

    test(`${engine}: Exit ends the game, from the pause menu and from game over; the title stays, after a reload too`, () => withPage(async (page) => {
        for (const how of ['pause', 'game over']) {
            await storedGame(page);
            if (how === 'pause') {
                await page.evaluate(() => window.ozrith.run(['tap button:pause', 'until PAUSED', 'frames 30']));
            } else {
                await page.evaluate(() => window.ozrith.run(['autoplay', 'until GAME_OVER', 'frames 120']));
            }
            await page.evaluate(() => window.ozrith.run(['tap button:Exit']));
            await untilDump(page, (d) => d.scene === 'TITLE' && d.buttons.some((b) => b.text === 'Play'));
            await frames(page, 30);
            const d = await dump(page);
            assert.deepEqual({how, scene: d.scene, states: d.states, stored: d.files.includes('session.dat')},
                             {how, scene: 'TITLE', states: [], stored: false});
            await page.evaluate(() => window.ozrith.synced());
            assert.ok(!('session.dat' in await storedFiles(page)), how);
            assert.equal((await reloaded(page)).scene, 'TITLE', how);
        }
        assert.deepEqual(await page.consoleErrors(), []);
    }, {query: '?seed=21'}));

    test(`${engine}: a full or hung store is given up, retried and never blocks the next write; freed, the saves land again`, () => withPage(async (page) => {
        await storedGame(page);
        assert.equal((await storage(page)).mode, 'owner');
        assert.equal(await notice(page), null);

        await page.evaluate(() => { window.storeTrouble = 'full'; });
        await oneMove(page);
        await page.waitFor(() => window.ozrith.storage().failing, null, {timeout: 20000});
        assert.equal(await notice(page), FULL);

        // A write that never ends times out.
        await page.evaluate(() => window.hangStore());
        const failures = (await storage(page)).failures;
        await oneMove(page);
        await page.waitFor((n) => window.ozrith.storage().failures > n, failures, {timeout: 20000});

        // Space freed: the retry lands what the game has now, with no further move.
        await page.evaluate(() => { window.storeTrouble = ''; });
        await page.waitFor(() => !window.ozrith.storage().failing, null, {timeout: 40000});
        // The next trouble is retried as well, and the notice is not shown again.
        await page.evaluate(() => { window.storeTrouble = 'full'; });
        const last = game(await oneMove(page));
        await page.waitFor(() => window.ozrith.storage().failing, null, {timeout: 20000});
        assert.equal(await page.evaluate(() => document.querySelectorAll('#notice').length), 1);
        await page.evaluate(() => { window.storeTrouble = ''; });
        await page.waitFor(() => !window.ozrith.storage().failing, null, {timeout: 40000});
        assert.deepEqual(game(await reloaded(page)), last);
    }, {init: [troubledStore]}));

    test(`${engine}: without IndexedDB the game plays on with a folder for the visit, and says so once, clear of the buttons`, () => withPage(async (page) => {
        const d = await storedGame(page);
        assert.ok(d.files.includes('session.dat'), d.files.join());
        assert.equal((await storage(page)).mode, 'memory');
        assert.equal(await notice(page), FULL);
        await page.evaluate(() => window.ozrith.run(['tap button:pause', 'until PAUSED', 'frames 30', 'tap button:Exit']));
        await untilDump(page, (d) => d.scene === 'TITLE' && d.buttons.some((b) => b.text === 'Play'));
        const layout = await page.evaluate(() => {
            const box = document.getElementById('notice').getBoundingClientRect();
            return {
                notice: {left: box.left, right: box.right, top: box.top, bottom: box.bottom},
                touch: getComputedStyle(document.getElementById('notice')).pointerEvents,
                buttons: window.ozrith.dump().buttons.map((b) => window.ozrith.target('button:' + b.text))
                    .filter(Boolean).map((t) => ({x: t.cssX, y: t.cssY})),
            };
        });
        assert.equal(layout.touch, 'none');
        // Every button's centre is well clear of the notice (a button reaches about 25 px from it).
        const clear = ({x, y}) => x < layout.notice.left - 25 || x > layout.notice.right + 25 ||
            y < layout.notice.top - 25 || y > layout.notice.bottom + 25;
        assert.ok(layout.buttons.length > 0 && layout.buttons.every(clear), JSON.stringify(layout));
        assert.deepEqual(await page.consoleErrors(), []);
    }, {init: [noIndexedDB]}));

    for (const locks of [true, false]) {
        // WebKitGTK's driver cannot show a second tab: it stays hidden, gets no frames, and the game in it never starts.
        const skip = engine === 'webkit' && 'a second tab of WebKitGTK\'s driver stays hidden and never starts the game';
        test(`${engine}: two tabs, ${locks ? 'with Web Locks' : 'without Web Locks'}: the first keeps the saves, the second says so and stores nothing`, {skip}, async () => {
            // The tabs share the storage of a plain page of the origin, which stays open throughout.
            const root = await browser.newPage({init: locks ? [] : [noWebLocks]});
            try {
                await root.goto(server.url + 'favicon.svg');
                // A tab in the background gets no frames in every engine: the one in use is shown.
                const open = async () => {
                    const tab = await root.openTab();
                    await tab.bringToFront();
                    await tab.goto(server.url);
                    await untilReady(tab);
                    return tab;
                };
                const first = await open();
                const played = game(await storedGame(first));
                const second = await open();
                const guest = await untilDump(second, (d) => d.states[0] === 'PLAY' && d.dice.every((x) => !x.appearing));
                assert.deepEqual(game(guest), played);
                assert.equal((await storage(second)).mode, 'guest');
                assert.equal(await notice(second), GUEST);
                assert.equal(await notice(first), null);
                // The second tab ends the stored game and plays on; the first plays a move.
                await second.evaluate(() => window.ozrith.run(['tap button:pause', 'until PAUSED', 'frames 30', 'tap button:Exit']));
                await untilDump(second, (d) => d.scene === 'TITLE');
                await first.bringToFront();
                const moved = game(await oneMove(first));
                await first.evaluate(() => window.ozrith.synced());
                assert.equal((await storage(second)).writes, 0);
                assert.ok('session.dat' in await storedFiles(root));
                const errors = [...await first.consoleErrors(), ...await second.consoleErrors()];
                // The first tab goes; the second, reloaded, takes the saves and finds the first's game.
                await first.close();
                await second.bringToFront();
                await second.waitFor(() => !navigator.locks ||
                    navigator.locks.query().then((q) => q.held.length === 0), null, {timeout: 20000});
                assert.deepEqual(game(await reloaded(second)), moved);
                assert.equal((await storage(second)).mode, 'owner');
                assert.deepEqual([...errors, ...await second.consoleErrors()], []);
            } finally {
                await root.close();
            }
        });
    }

    test(`${engine}: a write back stores only what changed and never removes a file another writer added`, () => withPage(async (page) => {
        await storedGame(page);
        // Another writer (an older build in another tab, say) adds a file of its own.
        await storeFile(page, 'notes.txt', [1, 2, 3]);
        await page.evaluate(() => { window.puts = []; });
        await oneMove(page);
        await page.evaluate(() => window.ozrith.synced());
        const stored = await storedFiles(page);
        assert.deepEqual(stored['notes.txt'], [1, 2, 3]);
        assert.ok('session.dat' in stored);
        const puts = await page.evaluate(() => window.puts);
        // A move changes the stored game and its record, nothing else.
        const changed = new Set(['/ozrith/session.dat', '/ozrith/record.dat']);
        assert.ok(puts.length > 0 && puts.every((key) => changed.has(key)), puts.join());
    }, {init: [troubledStore]}));

    test(`${engine}: a file that grew is stored as its new tail and loads whole; tails that follow another record are dropped`, () => withPage(async (page) => {
        await storedGame(page);
        const text = () => page.evaluate(() => new TextDecoder().decode(FS.readFile('/ozrith/notes.log')));
        const tails = async () => Object.keys(await storedFiles(page)).filter((k) => k.startsWith('notes.log/')).sort();
        // Appended as the analytics log is, then written back as the game's changes are.
        const append = (line) => page.evaluate((line) => {
            const bytes = new TextEncoder().encode(line);
            const stream = FS.open('/ozrith/notes.log', 'a');
            FS.write(stream, bytes, 0, bytes.length);
            FS.close(stream);
            OzrithStorage.sync();
            return window.ozrith.synced();
        }, line);
        await append('one\n');
        await page.evaluate(() => { window.puts = []; });
        await append('two\n');
        await append('three\n');
        assert.deepEqual(await page.evaluate(() => window.puts),
                         ['/ozrith/notes.log/tail-4', '/ozrith/notes.log/tail-8']);
        await reloaded(page);
        assert.equal(await text(), 'one\ntwo\nthree\n');
        // Another writer stores the whole file anew: the old tails follow nothing.
        await storeFile(page, 'notes.log', [...new TextEncoder().encode('other\n')]);
        await reloaded(page);
        assert.equal(await text(), 'other\n');
        // Its next growth stores it whole, and the tails go with that.
        await append('more\n');
        assert.deepEqual(await tails(), []);
        await reloaded(page);
        assert.equal(await text(), 'other\nmore\n');
        assert.deepEqual(await page.consoleErrors(), []);
    }, {init: [troubledStore]}));

    test(`${engine}: a move released just before a reload is kept`, () => withPage(async (page) => {
        const before = await storedGame(page);
        const move = firstMove(before);
        assert.ok(move, 'a move to make');
        // The scene the script may have begun is on the screen.
        await page.waitFor(() => !window.ozrith.waiting);
        // The drag, with the game's frames kept back as the finger lifts and one let through: the
        // die is let go and on its way, however long the browser takes to answer the test.
        const from = await cssPoint(page, move.die);
        const to = await cssPoint(page, dropPoint(move.x, move.y));
        await page.touch.start(from);
        await frames(page, 2);
        for (let i = 1; i <= 8; i++) {
            await page.touch.move({x: from.x + (to.x - from.x) * i / 8, y: from.y + (to.y - from.y) * i / 8});
            await frames(page, 1);
        }
        await page.evaluate(() => { window.holdGame = true; });
        await frames(page, 1);
        await page.touch.end();
        await page.evaluate(() => window.stepGame());
        const landing = await dump(page);
        assert.ok(landing.states.includes('DROP_DICE'), landing.states.join());
        const d = await reloaded(page);
        const space = d.board.find((s) => s.key === `${move.x}-${move.y}`);
        assert.deepEqual([space.hasDice, space.color, space.value], [true, move.die.color, move.die.value]);
        assert.equal(d.dice.filter((x) => !x.placed).length, before.dice.filter((x) => !x.placed).length - 1);
        assert.deepEqual(await page.consoleErrors(), []);
    }, {query: '?seed=5', init: [heldGame]}));
});
