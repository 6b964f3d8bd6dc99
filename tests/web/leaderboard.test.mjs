// A game played in the browser reaches a real leaderboard service: the service (built by the dev
// preset) runs on a SQLite file in a temporary folder, the page is told of it by ?leaderboard=,
// the finished game's record, replayed by the service, is found on the shared board, and "Watch"
// on the leaderboard screen plays it again from the service's copy.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {
    REPO, dump, eachEngine, frames, launch, openGame, serveBuild, storedFiles, tapButton, untilDump,
} from './browser.mjs';

const SERVICE = process.env.OZRITH_LEADERBOARD_BIN ||
    path.join(REPO, 'build/dev/server/ozrith-leaderboard');

// Starts the service on a free port; resolves with its address once it listens.
function startService(folder) {
    const child = spawn(SERVICE, ['--sqlite', path.join(folder, 'boards.db'), '--port', '0', '--quiet'],
        {stdio: ['ignore', 'pipe', 'inherit']});
    return new Promise((resolve, reject) => {
        let out = '';
        child.on('error', reject);
        child.on('exit', (code) => reject(new Error(`the leaderboard service ended (${code})`)));
        child.stdout.on('data', (chunk) => {
            out += chunk;
            const m = /listening on (127\.0\.0\.1:\d+)/.exec(out);
            if (m) resolve({child, url: `http://${m[1]}`});
        });
    });
}

// Asks the service until `fn` holds for its answer, for at most thirty seconds.
async function until(url, fn) {
    const deadline = Date.now() + 30000;
    for (;;) {
        const body = await (await fetch(url)).json();
        if (fn(body)) return body;
        if (Date.now() > deadline) throw new Error(`not so in time: ${JSON.stringify(body)}`);
        await new Promise((r) => setTimeout(r, 50));
    }
}

function stopService(service) {
    if (service) {
        service.child.removeAllListeners('exit');
        service.child.kill('SIGTERM');
    }
}

let folder;
let site;
before(async () => {
    if (!fs.existsSync(SERVICE)) {
        throw new Error(`no leaderboard service at ${SERVICE}: cmake --build --preset dev`);
    }
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ozrith-board-'));
    site = await serveBuild();
});
after(async () => {
    await site?.close();
    if (folder) fs.rmSync(folder, {recursive: true, force: true});
});

eachEngine((engine) => {
    // A board of each engine's own, so the one game on it is the one this engine played.
    let service;
    let browser;
    before(async () => {
        service = await startService(fs.mkdtempSync(path.join(folder, `${engine}-`)));
        browser = await launch(engine);
    });
    after(async () => {
        await browser?.close();
        stopService(service);
    });

    test(`${engine}: a game played in the browser is on the shared board, checked by replay, and watched from it`, async () => {
        const seed = {chromium: 21, firefox: 22, webkit: 23}[engine];
        const page = await openGame(browser,
            {url: site.url, query: `?seed=${seed}&leaderboard=${encodeURIComponent(service.url)}`});
        try {
            await untilDump(page, (d) => d.scene === 'TITLE' && d.buttons.some((b) => b.text === 'Play'));
            // The driver plays it all at once, through real touches; the requests go as the page runs on.
            await page.evaluate(() => window.ozrith.run(['tap button:Play', 'until PLAY', 'autoplay',
                'until GAME_OVER']));
            const score = (await dump(page)).score;

            const board = await until(`${service.url}/v1/boards/all?limit=100`,
                (b) => b.entries.some((e) => e.score === score));
            const entry = board.entries.find((e) => e.score === score);
            const record = await until(`${service.url}/v1/records/${entry.record}`, (r) => !!r.text);
            assert.ok(record.moves > 0);

            // Back at the title, the player's stored files once they have settled.
            await page.evaluate(() => window.ozrith.run(['frames 120', 'tap button:Exit', 'frames 120']));
            let stored = await storedFiles(page);
            for (let same = false; !same;) {
                await frames(page, 10);
                const again = await storedFiles(page);
                same = JSON.stringify(again) === JSON.stringify(stored);
                stored = again;
            }
            assert.ok(stored['records.dat']);

            // "Watch" on the shared board's row, by touch: the record comes from the service and
            // plays by itself to its end, then the title is back.
            await page.evaluate(() => window.ozrith.run(['tap button:leaderboard']));
            await tapButton(page, 'Watch');
            await untilDump(page, (d) => d.scene === 'GAME');
            const watched = await page.evaluate(() => {
                const o = window.ozrith;
                let over = null;
                for (let f = 0; f < 20000 && !(over && o.dump().scene === 'TITLE'); f++) {
                    o.run(['frames 1']);
                    const d = o.dump();
                    if (d.states[0] === 'GAME_OVER') over = {score: d.score, record: d.record};
                }
                return {over, scene: o.dump().scene};
            });
            assert.deepEqual(watched, {over: {score, record: record.text}, scene: 'TITLE'});
            await frames(page, 30);
            assert.deepEqual(await storedFiles(page), stored);
            assert.deepEqual(await page.consoleErrors(), []);
        } finally {
            await page.close();
        }
    });
});
