// Screenshots of the web build for the README: the title, a die held mid-drag over the board and
// the pause menu, each at 390 x 844 CSS px at 3 device pixels a pixel and at 412 x 915 at 2.625,
// taken in headless chromium through real touches; and the title and a game in each browser engine.
// Usage: node tools/web_screenshots.mjs [OUT_DIR]   (default docs/; after building the web preset;
// OZRITH_WEB_ENGINES picks the engines, as for the tests)
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {
    cssPoint, dropPoint, deckDie, dump, engines, frames, launch, openGame, PHONES, REPO, serveBuild, tapButton,
    untilDump,
} from '../tests/web/browser.mjs';

// Takes the six pictures, or with {engineShots: true} the engine's title and game on the narrow
// phone (named web-ENGINE-title.png and web-ENGINE-game.png); resolves to
// [{file, phone, shot, width, height, held}], the sizes the device pixels asked for.
export async function takeScreenshots(browser, url, outDir, {engineShots = false} = {}) {
    fs.mkdirSync(outDir, {recursive: true});
    const taken = [];
    const phones = engineShots ? {narrow: PHONES.narrow} : PHONES;
    for (const [phoneName, phone] of Object.entries(phones)) {
        const page = await openGame(browser, {url, query: '?seed=11', phone});
        const shoot = async (shot, extra = {}) => {
            const file = path.join(outDir, engineShots ? `web-${browser.engine}-${shot === 'drag' ? 'game' : shot}.png`
                                                       : `web-${shot}-${phone.width}.png`);
            await frames(page, 2);
            fs.writeFileSync(file, await page.screenshot());
            const {width, height, dpr} = await page.viewport();
            taken.push({file, phone: phoneName, shot, width: Math.round(width * dpr), height: Math.round(height * dpr), ...extra});
        };

        await untilDump(page, (d) => d.scene === 'TITLE' && d.buttons.some((b) => b.text === 'Play'));
        await frames(page, 60);  // the title's own entrance
        await shoot('title');

        await tapButton(page, 'Play');
        await untilDump(page, (d) => d.states[0] === 'PLAY' && d.dice.filter((x) => !x.placed).length === 3 &&
                                     d.dice.every((x) => !x.appearing));
        // A die lifted from the deck and held over the board, the finger still down.
        const die = deckDie(await dump(page), 1);
        const from = await cssPoint(page, die);
        const to = await cssPoint(page, dropPoint(2, 3));
        await page.touch.start(from);
        await frames(page, 2);
        for (let i = 1; i <= 10; i++) {
            const t = i / 10;
            await page.touch.move({x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t});
            await frames(page, 1);
        }
        await frames(page, 20);
        const held = (await dump(page)).dice.find((x) => !x.placed && x.deckIndex === 1);
        await shoot('drag', {held});
        await page.touch.end();
        await untilDump(page, (d) => d.states[0] === 'PLAY' && d.dice.every((x) => !x.appearing));

        if (!engineShots) {
            await tapButton(page, 'pause');
            await untilDump(page, (d) => d.states[0] === 'PAUSED');
            await frames(page, 45);  // the menu slides in
            await shoot('pause');
        }
        await page.close();
    }
    return taken;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const outDir = path.resolve(process.argv[2] || path.join(REPO, 'docs'));
    const server = await serveBuild();
    try {
        for (const engine of engines()) {
            const browser = await launch(engine);
            try {
                const shots = [...(engine === 'chromium' ? await takeScreenshots(browser, server.url, outDir) : []),
                               ...await takeScreenshots(browser, server.url, outDir, {engineShots: true})];
                for (const shot of shots) {
                    console.log(`${path.relative(process.cwd(), shot.file)}  ${shot.width} x ${shot.height}`);
                }
            } finally {
                await browser.close();
            }
        }
    } finally {
        await server.close();
    }
}
