// The README's pictures of the web build can be taken: each at its phone's device pixels, with
// something drawn in it, the die held off its slot in the drag.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {eachEngine, launch, serveBuild} from './browser.mjs';
import {takeScreenshots} from '../../tools/web_screenshots.mjs';

let server;
let outDir;
before(async () => {
    server = await serveBuild();
    outDir = fs.mkdtempSync(path.join(os.tmpdir(), 'ozrith-shots-'));
});
after(async () => {
    await server?.close();
    fs.rmSync(outDir, {recursive: true, force: true});
});

eachEngine((engine) => {
    let browser;
    before(async () => {
        browser = await launch(engine);
    });
    after(async () => {
        await browser?.close();
    });

    // Chromium takes the README's six; every other engine its title and game on the narrow phone.
    const title = engine === 'chromium' ? 'title, drag and pause menu at 390 x 844 @3 and 412 x 915 @2.625'
                                        : 'the title and a game on a phone';
    test(`${engine}: ${title}`, async () => {
        const shots = await takeScreenshots(browser, server.url, outDir, {engineShots: engine !== 'chromium'});
        assert.deepEqual(shots.map((s) => `${s.phone} ${s.shot}`).sort(), engine === 'chromium'
            ? ['narrow drag', 'narrow pause', 'narrow title', 'wide drag', 'wide pause', 'wide title']
            : ['narrow drag', 'narrow title']);
        const page = await browser.newPage();
        for (const shot of shots) {
            const png = fs.readFileSync(shot.file);
            // (2.625 device pixels a pixel rounds either way.)
            assert.ok(Math.abs(png.readUInt32BE(16) - shot.width) <= 1, `${shot.file}: width ${png.readUInt32BE(16)}`);
            assert.ok(Math.abs(png.readUInt32BE(20) - shot.height) <= 1, `${shot.file}: height ${png.readUInt32BE(20)}`);
            // Drawn, not a blank canvas: many colours on a coarse grid.
            const colours = await page.evaluate(async (data) => {
                const bitmap = await createImageBitmap(await (await fetch('data:image/png;base64,' + data)).blob());
                const canvas = document.createElement('canvas');
                canvas.width = bitmap.width;
                canvas.height = bitmap.height;
                const ctx = canvas.getContext('2d');
                ctx.drawImage(bitmap, 0, 0);
                const seen = new Set();
                for (let y = 0; y < bitmap.height; y += 37) {
                    for (let x = 0; x < bitmap.width; x += 37) {
                        seen.add(ctx.getImageData(x, y, 1, 1).data.join());
                    }
                }
                return seen.size;
            }, png.toString('base64'));
            assert.ok(colours > 30, `${shot.file}: ${colours} colours`);
        }
        const drag = shots.filter((s) => s.shot === 'drag');
        assert.ok(drag.every((s) => s.held && !s.held.placed), JSON.stringify(drag.map((s) => s.held)));
        await page.close();
    });
});
