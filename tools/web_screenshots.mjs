// Screenshots of the web build on two phones, for the README: the title, a die held mid-drag over
// the board and the pause menu, each at 390 x 844 CSS px at 3 device pixels a pixel and at
// 412 x 915 at 2.625, taken in headless chromium through real touches.
// Usage: node tools/web_screenshots.mjs [OUT_DIR]   (default docs/; after building the web preset)
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {
    cssPoint, dropPoint, deckDie, dump, frames, launch, openGame, phoneContext, PHONES, REPO, serveBuild, tapButton,
    untilDump,
} from '../tests/web/browser.mjs';

// Takes the six pictures; resolves to [{file, phone, shot, width, height, held}].
export async function takeScreenshots(browser, url, outDir) {
    fs.mkdirSync(outDir, {recursive: true});
    const taken = [];
    for (const [phoneName, phone] of Object.entries(PHONES)) {
        const context = await browser.newContext(phoneContext(phone));
        const {page} = await openGame(context, {url, query: '?seed=11'});
        const shoot = async (shot, extra = {}) => {
            const file = path.join(outDir, `web-${shot}-${phone.width}.png`);
            await frames(page, 2);
            await page.screenshot({path: file});
            taken.push({file, phone: phoneName, shot, width: Math.round(phone.width * phone.deviceScaleFactor),
                        height: Math.round(phone.height * phone.deviceScaleFactor), ...extra});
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
        const cdp = await context.newCDPSession(page);
        const touch = (p) => [{x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1}];
        await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: touch(from)});
        await frames(page, 2);
        for (let i = 1; i <= 10; i++) {
            const t = i / 10;
            await cdp.send('Input.dispatchTouchEvent',
                           {type: 'touchMove', touchPoints: touch({x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t})});
            await frames(page, 1);
        }
        await frames(page, 20);
        const held = (await dump(page)).dice.find((x) => !x.placed && x.deckIndex === 1);
        await shoot('drag', {held});
        await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
        await untilDump(page, (d) => d.states[0] === 'PLAY' && d.dice.every((x) => !x.appearing));

        await tapButton(page, 'pause');
        await untilDump(page, (d) => d.states[0] === 'PAUSED');
        await frames(page, 45);  // the menu slides in
        await shoot('pause');
        await context.close();
    }
    return taken;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const outDir = path.resolve(process.argv[2] || path.join(REPO, 'docs'));
    const server = await serveBuild();
    const browser = await launch();
    try {
        for (const shot of await takeScreenshots(browser, server.url, outDir)) {
            console.log(`${path.relative(process.cwd(), shot.file)}  ${shot.width} x ${shot.height}`);
        }
    } finally {
        await browser.close();
        await server.close();
    }
}
