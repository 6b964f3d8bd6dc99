// The web build in a phone's browser: real touches through the browser's input, the store in
// IndexedDB across reloads, sound after the first touch.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {
    cssPoint, dropPoint, deckDie, dump, eachEngine, frames, launch, openGame, playUntilScored, serveBuild, storedFiles,
    storeFile, tapButton, untilDump, untilReady,
} from './browser.mjs';

let server;
before(async () => {
    server = await serveBuild();
});
after(async () => {
    await server?.close();
});

// From the title to a game whose deck has rolled in and settled.
async function startGame(page) {
    await untilDump(page, (d) => d.scene === 'TITLE' && d.buttons.some((b) => b.text === 'Play'));
    await tapButton(page, 'Play');
    return untilDump(page, (d) => d.states[0] === 'PLAY' && d.dice.filter((x) => !x.placed).length === 3 &&
                                  d.dice.every((x) => !x.appearing));
}

// Drags deck die SLOT onto board space X,Y with a finger and waits until the game has settled.
async function dragToBoard(page, slot, x, y) {
    const die = deckDie(await dump(page), slot);
    await page.drag(await cssPoint(page, die), await cssPoint(page, dropPoint(x, y)));
    const key = `${x}-${y}`;
    const d = await untilDump(page, new Function('d', `return d.states[0] === 'PLAY' &&
        d.board.some((s) => s.key === '${key}' && s.hasDice) && d.dice.every((x) => !x.appearing);`));
    return {die, d};
}

function deck(d) {
    return d.dice.filter((x) => !x.placed).map(({color, value, deckIndex}) => ({color, value, deckIndex}))
        .sort((a, b) => a.deckIndex - b.deckIndex);
}

eachEngine((engine) => {
    let browser;
    before(async () => {
        browser = await launch(engine);
    });
    after(async () => {
        await browser?.close();
    });

    // A fresh phone's page for the body, closed after it.
    async function withPage(body, options = {}) {
        const page = await openGame(browser, {url: server.url, ...options});
        try {
            await body(page);
        } finally {
            await page.close();
        }
    }

    test(`${engine}: the page loads clean and sharp, the title appears, and a tap on Play starts a game`, () => withPage(async (page) => {
        const d = await untilDump(page, (d) => d.scene === 'TITLE');
        assert.deepEqual(d.states, []);
        assert.ok(d.buttons.some((b) => b.text === 'Play'), JSON.stringify(d.buttons));
        // The canvas has the page's size in device pixels, and the game draws at that size.
        const canvas = await page.evaluate(() => {
            const c = document.querySelector('canvas');
            return {width: c.width, height: c.height, css: [c.clientWidth, c.clientHeight]};
        });
        const {width, height, dpr} = await page.viewport();
        const pixels = [Math.round(width * dpr), Math.round(height * dpr)];
        assert.deepEqual(canvas, {width: pixels[0], height: pixels[1], css: [width, height]});
        assert.deepEqual(d.screen.pixels, pixels);

        await tapButton(page, 'Play');
        await untilDump(page, (d) => d.states[0] === 'PLAY');
        // The page itself never moves under the finger, and a long press opens no menu over it.
        // (Headless, a pinch zooms no page at all, so zooming is left to the phones.)
        assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, visualViewport.scale]), [0, 0, 1]);
        assert.equal(await page.evaluate(() => !document.querySelector('canvas').dispatchEvent(
            new MouseEvent('contextmenu', {bubbles: true, cancelable: true}))), true);
        assert.deepEqual(await page.consoleErrors(), []);
        // The start-up notes of the stand-in services are information, and name the browser.
        assert.deepEqual(await page.consoleWarnings(), []);
        const notes = (await page.console()).map((m) => m.text).filter((t) => /stand-in/.test(t));
        assert.ok(notes.length >= 3 && notes.every((t) => t.includes('browser stand-in')), notes.join(' | '));
    }));

    test(`${engine}: a finger drags the first deck die onto a free space: placed, scored nothing, the deck one short`, () => withPage(async (page) => {
        const before = await startGame(page);
        assert.equal(before.score, 0);
        const {die, d} = await dragToBoard(page, 0, 2, 2);

        const space = d.board.find((s) => s.key === '2-2');
        assert.deepEqual([space.color, space.value], [die.color, die.value]);
        const placed = d.dice.filter((x) => x.placed);
        assert.equal(placed.length, 1);
        assert.deepEqual([placed[0].x, placed[0].y], [-0.5, -0.5]);
        assert.equal(d.board.filter((s) => s.hasDice).length, 1);
        assert.equal(d.score, 0);
        assert.ok(d.labels.includes('Score: 0'), d.labels.join());
        assert.equal(d.rerolls, before.rerolls);
        // The two other dice wait in their slots as they were.
        assert.deepEqual(deck(d), deck(before).filter((x) => x.deckIndex !== 0));
        assert.deepEqual(await page.consoleErrors(), []);
    }));

    // Chromium's driver cancels a real touch; Firefox's has no cancel, so the page gets a
    // touchcancel dispatched to it; WebKitGTK's touch is a mouse, so it gets a pointercancel.
    test(`${engine}: a touch the system cancels puts the held die back in its slot, and says nothing on the console`, () => withPage(async (page) => {
        const before = await startGame(page);
        for (let round = 0; round < 2; round++) {
            const die = deckDie(await dump(page), 0);
            const from = await cssPoint(page, die);
            const to = await cssPoint(page, dropPoint(2, 2));
            await page.touch.start(from);
            await frames(page, 2);
            for (let i = 1; i <= 8; i++) {
                await page.touch.move({x: from.x + (to.x - from.x) * i / 8, y: from.y + (to.y - from.y) * i / 8});
                await frames(page, 1);
            }
            const held = await dump(page);
            assert.equal(held.states[0], 'DRAG_DICE');
            await page.touch.cancel();
            // Back in PLAY with the die home again, in its slot.
            const d = await untilDump(page, new Function('d', `const die = d.dice.find((x) => !x.placed && x.deckIndex === 0);
                return d.states[0] === 'PLAY' && die && Math.hypot(die.x - ${die.x}, die.y - ${die.y}) < 0.01;`));
            assert.equal(d.board.filter((s) => s.hasDice).length, 0, `round ${round}: a die was placed`);
            assert.deepEqual(deck(d), deck(before));
        }
        // The next drag is a plain one, not the rest of the cancelled gesture.
        await dragToBoard(page, 0, 2, 2);
        assert.deepEqual(await page.consoleErrors(), []);
        assert.deepEqual(await page.consoleWarnings(), []);
    }));

    test(`${engine}: the first touch starts the sound, and a placement plays its cues`, async () => {
        // Any script the test runs in the page may count as a user's gesture and let the sound
        // start, so until the first touch the page reports on its own: the sound's state whenever
        // it changes, and where "Play" is once the title shows it.
        const page = await browser.newPage({init: [() => {
            let said = null;
            let last = null;
            let still = 0;  // frames "Play" has stayed where it is
            const watch = () => {
                const o = window.ozrith;
                if (o && o.audio && o.dump) {
                    const d = o.dump();
                    const seen = d.buttons.find((b) => b.text === 'Play');
                    still = seen && last && seen.x === last.x && seen.y === last.y ? still + 1 : 0;
                    last = seen;
                    // Only once it has come to rest: a slow page draws frames between report and tap.
                    const play = still >= 10 ? seen : null;
                    const box = document.querySelector('canvas').getBoundingClientRect();
                    const [w, h] = d.screen.pixels;
                    const at = play && {x: box.left + (w / 2 + play.x * h / d.screen.height) * box.width / w,
                                        y: box.top + (h / 2 - play.y * h / d.screen.height) * box.width / w};
                    const news = JSON.stringify({audio: o.audio().state, play: at || null});
                    if (news !== said) {
                        said = news;
                        console.log('ozrith-test ' + news);
                    }
                }
                requestAnimationFrame(watch);
            };
            requestAnimationFrame(watch);
        }]});
        try {
            const report = async (test) => {
                const end = Date.now() + 30000;
                for (;;) {
                    const found = (await page.console()).map((m) => m.text).filter((t) => t.startsWith('ozrith-test '))
                        .map((t) => JSON.parse(t.slice(12))).find(test);
                    if (found) return found;
                    if (Date.now() > end) throw new Error('the page never reported it');
                    await new Promise((resolve) => setTimeout(resolve, 50));
                }
            };
            await page.goto(server.url);
            const {audio, play} = await report((r) => r.play !== null);
            // Only Chromium holds the sound back until a gesture here: Firefox allows it with a
            // sound server, and MiniBrowser's driver gives no gesture at all, so it runs with sound allowed.
            if (engine === 'chromium') assert.notEqual(audio, 'running');
            await page.tap(play);
            await report((r) => r.audio === 'running');

            await untilDump(page, (d) => d.states[0] === 'PLAY' && d.dice.every((x) => !x.appearing));
            const cuesBefore = (await page.evaluate(() => window.ozrith.audio())).played.length;
            await dragToBoard(page, 0, 1, 1);
            const cues = (await page.evaluate(() => window.ozrith.audio())).played.slice(cuesBefore);
            assert.ok(cues.includes('pickup') && cues.includes('place'), cues.join());
            assert.ok(cues.indexOf('pickup') < cues.lastIndexOf('place'), cues.join());
        } finally {
            await page.close();
        }
    });

    test(`${engine}: a reload resumes the game as it was; a damaged session is set aside for the title`, () => withPage(async (page) => {
        await startGame(page);
        await playUntilScored(page);
        const played = await untilDump(page, (d) => d.states[0] === 'PLAY' && d.score > 0 &&
            d.dice.every((x) => !x.appearing && !x.shattering && !x.pendingShatter));
        await page.evaluate(() => window.ozrith.synced());
        assert.ok(played.files.includes('session.dat'), played.files.join());

        await page.reload();
        await untilReady(page);
        // The title is skipped: the game goes on where it was.
        const resumed = await untilDump(page, (d) => d.states[0] === 'PLAY' && d.dice.every((x) => !x.appearing));
        assert.equal(resumed.score, played.score);
        assert.ok(resumed.labels.includes(`Score: ${played.score}`), resumed.labels.join());
        assert.equal(resumed.rerolls, played.rerolls);
        assert.deepEqual(resumed.board, played.board);
        assert.deepEqual(deck(resumed), deck(played));
        assert.deepEqual(await page.consoleErrors(), []);

        // Garbage in place of the session, written while no game runs on the origin.
        await page.goto('about:blank');
        const plain = await page.openTab();
        // A picture of the origin: a page every engine shows (Firefox offers a manifest as a download).
        await plain.goto(server.url + 'favicon.svg');
        const garbage = Array.from({length: 300}, (_, i) => (i * 37 + 11) % 256);
        await storeFile(plain, 'session.dat', garbage);
        await plain.close();
        await page.goto(server.url);
        await untilReady(page);
        const fresh = await untilDump(page, (d) => d.scene === 'TITLE');
        assert.ok(!fresh.files.includes('session.dat'), fresh.files.join());
        await page.evaluate(() => window.ozrith.synced());
        const stored = await storedFiles(page);
        assert.deepEqual(stored['session.dat.corrupt'], garbage);
        assert.ok(!('session.dat' in stored));
        assert.deepEqual(await page.consoleErrors(), []);
    }));

    test(`${engine}: no frame is drawn while a picture it needs is still being decoded`, async () => {
        // The browser's picture decoding is held back until the test lets it go; WebGL draw calls
        // are counted meanwhile.
        const page = await browser.newPage({init: [() => {
            const held = [];
            let released = false;
            window.decoding = {held: 0, drawsWhileHeld: 0};
            const decode = HTMLImageElement.prototype.decode;
            HTMLImageElement.prototype.decode = function () {
                if (released) return decode.call(this);
                window.decoding.held++;
                return new Promise((resolve) => held.push(resolve)).then(() => decode.call(this));
            };
            for (const Context of [WebGL2RenderingContext, WebGLRenderingContext]) {
                const draw = Context.prototype.drawElements;
                Context.prototype.drawElements = function (...args) {
                    if (!released) window.decoding.drawsWhileHeld++;
                    return draw.apply(this, args);
                };
            }
            window.releaseDecoding = () => {
                released = true;
                held.splice(0).forEach((resolve) => resolve());
            };
        }]});
        await page.goto(server.url);
        await page.waitFor(() => window.decoding.held > 0);
        await frames(page, 20);
        const waiting = await page.evaluate(() => ({
            ...window.decoding,
            marked: performance.getEntriesByName('ozrith:first-frame').length,
            spinner: !document.getElementById('loading').hidden,
        }));
        assert.deepEqual({...waiting, held: waiting.held > 0}, {held: true, drawsWhileHeld: 0, marked: 0, spinner: true});

        await page.evaluate(() => window.releaseDecoding());
        await untilReady(page);
        const d = await untilDump(page, (d) => d.scene === 'TITLE');
        assert.ok(d.buttons.some((b) => b.text === 'Play'), JSON.stringify(d.buttons));
        assert.equal(await page.evaluate(() => performance.getEntriesByName('ozrith:first-frame').length), 1);
        assert.ok(!(await page.evaluate(() => window.decoding.drawsWhileHeld)));
        assert.deepEqual(await page.consoleErrors(), []);
        await page.close();
    });
});
