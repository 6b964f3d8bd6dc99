// A whole game by touch in a phone's browser: from the title, every die dragged by a finger onto a
// space it may take, rerolls tapped when nothing fits, until the demon wins.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {
    cssPoint, dropPoint, eachEngine, firstMove, launch, openGame, serveBuild, tapButton, untilDump,
} from './browser.mjs';

// The game waiting for the player, or over; the text of the board and deck, to see a change.
const settled = (d) => d.states[0] === 'GAME_OVER' ||
    (d.states[0] === 'PLAY' && d.dice.every((x) => !x.appearing && !x.shattering && !x.pendingShatter));
const position = (d) => JSON.stringify([d.board, d.dice.filter((x) => !x.placed).map((x) => [x.color, x.value, x.deckIndex])]);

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

    test(`${engine}: a whole game by touch, from the title to game over`, async () => {
        const page = await openGame(browser, {url: server.url, query: '?seed=21'});
        await untilDump(page, (d) => d.scene === 'TITLE' && d.buttons.some((b) => b.text === 'Play'));
        await tapButton(page, 'Play');
        let d = await untilDump(page, (d) => d.states[0] === 'PLAY' && d.dice.every((x) => !x.appearing));
        let placements = 0;
        let rerolls = 0;
        for (let turn = 0; turn < 400 && d.states[0] !== 'GAME_OVER'; turn++) {
            const before = position(d);
            const move = firstMove(d);
            if (move) {
                await page.drag(await cssPoint(page, move.die), await cssPoint(page, dropPoint(move.x, move.y)));
                placements++;
            } else {
                await tapButton(page, 'Reroll');
                rerolls++;
            }
            d = await untilDump(page, new Function('d', `return (${settled})(d) && (${position})(d) !== ${JSON.stringify(before)};`));
        }
        assert.equal(d.states[0], 'GAME_OVER', `still ${d.states[0]} after ${placements} placements`);
        assert.ok(d.score > 0 && placements >= 8, `score ${d.score} from ${placements} placements`);
        assert.equal(d.rerolls, 0);
        assert.ok(rerolls >= 3, `${rerolls} rerolls`);
        assert.deepEqual(await page.consoleErrors(), []);
        await page.close();
    });
});
