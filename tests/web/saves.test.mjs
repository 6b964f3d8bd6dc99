// The browser's saves keep the desktop's promises: a stored game resumes on every visit, an ended
// game stays ended, a full or failing store is retried and never blocks the next write, a browser
// without IndexedDB plays on, two tabs never delete each other's files, and a move released just
// before the page goes is kept.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {
    cssPoint, dropPoint, dump, frames, launch, openGame, phoneContext, serveBuild, storedFiles, storeFile, tapButton,
    touchDrag, untilDump, untilReady,
} from './browser.mjs';

const FULL = "Progress can't be saved in this browser";
const GUEST = "The game is open in another tab: progress here isn't saved";

let server;
let browser;

before(async () => {
    server = await serveBuild();
    browser = await launch();
});
after(async () => {
    await browser?.close();
    await server?.close();
});

async function withPhone(body, {init = []} = {}) {
    const context = await browser.newContext(phoneContext());
    try {
        for (const script of init) {
            await context.addInitScript(script);
        }
        await body(context);
    } finally {
        await context.close();
    }
}

const SPECIAL = new Set(['WILDCARD', 'COUNTDOWN', 'CLEAR_ALL']);

// A deck die and an empty space it may take: every die beside it shares its colour or value.
function firstMove(d) {
    const at = (x, y) => d.board.find((s) => s.key === `${x}-${y}`);
    const fits = (x, y, die) => SPECIAL.has(die.color) || [[x + 1, y], [x - 1, y], [x, y + 1], [x, y - 1]].every(
        ([nx, ny]) => {
            const n = at(nx, ny);
            return !n || !n.hasDice || SPECIAL.has(n.color) || n.color === die.color || n.value === die.value;
        });
    for (const die of d.dice.filter((x) => !x.placed).sort((a, b) => a.deckIndex - b.deckIndex)) {
        for (let y = 1; y <= 4; y++) {
            for (let x = 1; x <= 4; x++) {
                if (!at(x, y).hasDice && fits(x, y, die)) return {die, x, y};
            }
        }
    }
    return null;
}

const settled = (d) => d.states[0] === 'PLAY' &&
    d.dice.every((x) => !x.appearing && !x.shattering && !x.pendingShatter);

// From the title to a game with points (only a game with points is kept), waiting for the player.
async function storedGame(page) {
    await untilDump(page, (d) => d.scene === 'TITLE' && d.buttons.some((b) => b.text === 'Play'));
    await tapButton(page, 'Play');
    await untilDump(page, (d) => d.states[0] === 'PLAY' && d.dice.every((x) => !x.appearing));
    await page.evaluate(() => {
        const o = window.ozrith;
        for (let i = 0; i < 80 && o.dump().score === 0; i++) {
            o.run(['autoplay 1', 'until PLAY']);
        }
    });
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

async function reloaded(page) {
    await page.reload();
    await untilReady(page);
    return untilDump(page, (d) => d.scene === 'TITLE' || (d.states[0] === 'PLAY' && d.dice.every((x) => !x.appearing)));
}

const notice = (page) => page.evaluate(() => {
    const box = document.getElementById('notice');
    return box && !box.hidden ? box.textContent : null;
});

describe('the saves in a browser', () => {
    test('a stored game resumes on each of 20 reloads, also when the WebAssembly is slower than the store', () => withPhone(async (context) => {
        const {page, console} = await openGame(context, {url: server.url});
        const played = game(await storedGame(page));
        for (let i = 0; i < 20; i++) {
            // Every other visit the module's compile is held back for some frames, so the stored
            // files are read long before the module's memory exists.
            await page.evaluate((slow) => sessionStorage.setItem('slowWasm', slow ? '1' : ''), i % 2 === 1);
            const d = await reloaded(page);
            assert.deepEqual({visit: i, ...game(d)}, {visit: i, ...played});
        }
        assert.deepEqual(console.errors(), []);
        assert.ok(!console.messages.some((m) => m.text.includes('cannot be loaded')), JSON.stringify(console.messages));
    }, {init: [() => {
        if (!sessionStorage.getItem('slowWasm')) return;
        const held = (fn) => function (...args) {
            return new Promise((resolve) => {
                let n = 20;
                const step = () => (n-- <= 0 ? resolve() : requestAnimationFrame(step));
                step();
            }).then(() => fn.apply(WebAssembly, args));
        };
        WebAssembly.instantiateStreaming = held(WebAssembly.instantiateStreaming);
        WebAssembly.instantiate = held(WebAssembly.instantiate);
    }]}));

    test('Exit ends the game: from the pause menu and from game over the title stays, after a reload too', () => withPhone(async (context) => {
        const {page, console} = await openGame(context, {url: server.url, query: '?seed=21'});
        for (const how of ['pause', 'game over']) {
            await storedGame(page);
            if (how === 'pause') {
                await page.evaluate(() => window.ozrith.run(['tap button:pause', 'until PAUSED', 'frames 30']));
            } else {
                await page.evaluate(() => window.ozrith.run(['autoplay', 'until GAME_OVER', 'frames 120']));
            }
            await page.evaluate(() => window.ozrith.run(['tap button:Exit']));
            const title = await untilDump(page, (d) => d.scene === 'TITLE' && d.buttons.some((b) => b.text === 'Play'));
            await frames(page, 30);
            const still = await dump(page);
            assert.deepEqual({how, scene: still.scene, states: still.states, files: still.files.includes('session.dat')},
                             {how, scene: 'TITLE', states: [], files: false});
            assert.equal(title.scene, 'TITLE');
            await page.evaluate(() => window.ozrith.synced());
            assert.ok(!('session.dat' in await storedFiles(page)), how);
            assert.equal((await reloaded(page)).scene, 'TITLE', how);
        }
        assert.deepEqual(console.errors(), []);
    }));

    test('a full or hung store is given up, retried and never blocks the next write; freed, the saves land again', () => withPhone(async (context) => {
        const {page} = await openGame(context, {url: server.url});
        await storedGame(page);
        const base = await page.evaluate(() => window.ozrith.storage());
        assert.equal(base.mode, 'owner');
        assert.equal(await notice(page), null);

        await page.evaluate(() => { window.storeTrouble = 'full'; });
        await oneMove(page);
        await page.waitForFunction(() => window.ozrith.storage().failing, null, {timeout: 20000});
        assert.equal(await notice(page), FULL);

        // A write that never ends (the transaction kept busy forever) times out.
        await page.evaluate(() => { window.storeTrouble = 'hang'; });
        const failures = (await page.evaluate(() => window.ozrith.storage())).failures;
        await oneMove(page);
        await page.waitForFunction((n) => window.ozrith.storage().failures > n + 1, failures, {timeout: 20000});

        // Space freed: the retry lands what the game has now, with no further move.
        await page.evaluate(() => { window.storeTrouble = ''; });
        const last = game(await dump(page));
        await page.waitForFunction(() => !window.ozrith.storage().failing, null, {timeout: 40000});
        // The notice is shown once a visit, not again for the next trouble.
        await page.evaluate(() => { window.storeTrouble = 'full'; });
        await oneMove(page);
        await page.waitForFunction(() => window.ozrith.storage().failing, null, {timeout: 20000});
        assert.equal(await page.evaluate(() => document.querySelectorAll('#notice').length), 1);
        await page.evaluate(() => { window.storeTrouble = ''; });
        const now = game(await dump(page));
        assert.notDeepEqual(now, last);
        await page.waitForFunction(() => !window.ozrith.storage().failing, null, {timeout: 40000});
        assert.deepEqual(game(await reloaded(page)), now);
    }, {init: [() => {
        window.ozrithStorageTimeoutMs = 500;
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (...args) {
            if (window.storeTrouble === 'full') {
                throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
            }
            if (window.storeTrouble === 'hang') {
                // Keeps its transaction busy for as long as the page lives.
                const store = this;
                const busy = () => {
                    try {
                        store.count().onsuccess = busy;
                    } catch {
                        // the transaction was aborted
                    }
                };
                busy();
                return store.count();
            }
            return put.apply(this, args);
        };
    }]}));

    test('without IndexedDB the game plays on with a folder for the visit, and says so once', () => withPhone(async (context) => {
        const {page, console} = await openGame(context, {url: server.url});
        const d = await storedGame(page);
        assert.ok(d.files.includes('session.dat'), d.files.join());
        assert.equal((await page.evaluate(() => window.ozrith.storage())).mode, 'memory');
        assert.equal(await notice(page), FULL);
        // Over the title's logo, clear of its buttons, and never in the way of a touch.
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
        assert.deepEqual(console.errors(), []);
    }, {init: [() => {
        Object.defineProperty(window, 'indexedDB', {value: undefined, configurable: true});
    }]}));

    for (const locks of [true, false]) {
        test(`two tabs: the first keeps the saves, the second says so and stores nothing (${locks ? 'Web Locks' : 'without Web Locks'})`, () => withPhone(async (context) => {
            const first = await openGame(context, {url: server.url});
            const played = game(await storedGame(first.page));
            const second = await openGame(context, {url: server.url});
            const guest = await untilDump(second.page, (d) => d.states[0] === 'PLAY' && d.dice.every((x) => !x.appearing));
            assert.deepEqual(game(guest), played);
            assert.equal((await second.page.evaluate(() => window.ozrith.storage())).mode, 'guest');
            assert.equal(await notice(second.page), GUEST);
            assert.equal(await notice(first.page), null);
            // The second tab ends the stored game and plays on; the first plays a move.
            await second.page.evaluate(() => window.ozrith.run(['tap button:pause', 'until PAUSED', 'frames 30', 'tap button:Exit']));
            await untilDump(second.page, (d) => d.scene === 'TITLE');
            const moved = game(await oneMove(first.page));
            await first.page.evaluate(() => window.ozrith.synced());
            await second.page.evaluate(() => window.ozrith.synced());
            assert.equal((await second.page.evaluate(() => window.ozrith.storage())).writes, 0);
            // The first tab goes; a reload of the second takes the saves and finds the first's game.
            await first.page.close();
            await second.page.waitForFunction(() => !navigator.locks ||
                navigator.locks.query().then((q) => q.held.length === 0), null, {timeout: 20000});
            assert.deepEqual(game(await reloaded(second.page)), moved);
            assert.equal((await second.page.evaluate(() => window.ozrith.storage())).mode, 'owner');
            assert.deepEqual([...first.console.errors(), ...second.console.errors()], []);
        }, {init: locks ? [] : [() => {
            Object.defineProperty(Navigator.prototype, 'locks', {get: () => undefined, configurable: true});
        }]}));
    }

    test('a write back stores only what changed and never removes a file another writer added', () => withPhone(async (context) => {
        const {page} = await openGame(context, {url: server.url});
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
        assert.ok(puts.length > 0 && puts.every((key) => key === '/ozrith/session.dat'), puts.join());
    }, {init: [() => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (value, key) {
            window.puts?.push(String(key));
            return put.call(this, value, key);
        };
    }]}));

    test('a move released just before a reload is kept', () => withPhone(async (context) => {
        const {page, console} = await openGame(context, {url: server.url, query: '?seed=5'});
        const before = await storedGame(page);
        const move = firstMove(before);
        assert.ok(move, 'a move to make');
        await touchDrag(page, await cssPoint(page, move.die), await cssPoint(page, dropPoint(move.x, move.y)));
        // touchDrag lets one frame pass after the finger lifts: the die is still on its way.
        const landing = await dump(page);
        assert.ok(landing.states.includes('DROP_DICE'), landing.states.join());
        const d = await reloaded(page);
        const space = d.board.find((s) => s.key === `${move.x}-${move.y}`);
        assert.deepEqual([space.hasDice, space.color, space.value], [true, move.die.color, move.die.value]);
        assert.equal(d.dice.filter((x) => !x.placed).length, before.dice.filter((x) => !x.placed).length - 1);
        assert.deepEqual(console.errors(), []);
    }));
});
