// A game's dice come from its seed alone: a game played by touch with ?seed=N deals the same dice
// whatever the title's frame count when Play is tapped; and the record of that game, handed to the
// page as ?replay=, plays the same game again by itself without touching the player's saves.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {
    cssPoint, dropPoint, eachEngine, firstMove, frames, launch, openGame, serveBuild, storedFiles, tapButton, untilDump,
} from './browser.mjs';

const settled = (d) => d.states[0] === 'GAME_OVER' ||
    (d.states[0] === 'PLAY' && d.dice.every((x) => !x.appearing && !x.shattering && !x.pendingShatter));
const deck = (d) => d.dice.filter((x) => !x.placed).map((x) => [x.deckIndex, x.color, x.value]).sort((a, b) => a[0] - b[0]);

let server;
before(async () => {
    server = await serveBuild();
});
after(async () => {
    await server?.close();
});

eachEngine((engine) => {
    let browser;
    before(async () => {
        browser = await launch(engine);
    });
    after(async () => {
        await browser?.close();
    });

    // Eight moves by touch after `titleFrames` frames of the title; the decks dealt along the way.
    async function play(titleFrames) {
        const page = await openGame(browser, {url: server.url, query: '?seed=4242'});
        await untilDump(page, (d) => d.scene === 'TITLE' && d.buttons.some((b) => b.text === 'Play'));
        await frames(page, titleFrames);
        await tapButton(page, 'Play');
        let d = await untilDump(page, (d) => d.states[0] === 'PLAY' && d.dice.every((x) => !x.appearing));
        const decks = [deck(d)];
        for (let i = 0; i < 8 && d.states[0] !== 'GAME_OVER'; i++) {
            const moves = d.record.length;
            const move = firstMove(d);
            if (move) {
                await page.drag(await cssPoint(page, move.die), await cssPoint(page, dropPoint(move.x, move.y)));
            } else {
                await tapButton(page, 'Reroll');
            }
            d = await untilDump(page, new Function('d', `return (${settled})(d) && d.record.length > ${moves};`));
            decks.push(deck(d));
        }
        assert.deepEqual(await page.consoleErrors(), []);
        await page.close();
        return {decks, board: d.board, score: d.score, rerolls: d.rerolls, record: d.record};
    }

    test(`${engine}: ?seed= deals a hand-played game's dice whatever the title's frame count, and ?replay= plays it again`, async () => {
        const brisk = await play(1);
        const slow = await play(97);
        assert.deepEqual(slow.decks, brisk.decks);
        assert.deepEqual(slow.board, brisk.board);
        assert.equal(slow.record, brisk.record);

        const page = await openGame(browser, {url: server.url, query: `?replay=${brisk.record}&speed=2`});
        const d = await untilDump(page, new Function('d', `return (${settled})(d) && d.record === ${JSON.stringify(brisk.record)};`), 120000);
        assert.deepEqual(d.board, brisk.board);
        assert.equal(d.score, brisk.score);
        assert.equal(d.rerolls, brisk.rerolls);
        // The replay's own game is kept nowhere.
        const stored = await storedFiles(page);
        assert.equal(stored['session.dat'], undefined);
        assert.equal(stored['record.dat'], undefined);
        assert.deepEqual(await page.consoleErrors(), []);
        await page.close();
    });
});
