// What phones ask of a page beyond a desktop browser: canvases let go once their pixels are
// uploaded (iOS caps the memory of all canvases together), a WebGL context taken away in the
// background and given back, saves on the page's last moments (no unload handlers, which phones
// never run), a home-screen app, and a page that neither zooms nor scrolls under the finger.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {eachEngine, frames, launch, openGame, serveBuild, tapButton, untilDump} from './browser.mjs';

let server;
before(async () => {
    server = await serveBuild();
});
after(async () => {
    await server?.close();
});

// Every canvas the page makes, every picture drawn into one (the size of the canvas and the
// rows of the picture it took), the object URLs made and not revoked, and the events the page
// listens for on the window and the document.
function watchPage() {
    window.watched = {canvases: [], listens: [], pictures: [], urls: new Set()};
    const draw = CanvasRenderingContext2D.prototype.drawImage;
    CanvasRenderingContext2D.prototype.drawImage = function (image, ...rest) {
        if (image instanceof HTMLImageElement) {
            const sy = rest.length === 8 ? rest[1] : 0;
            window.watched.pictures.push({pixels: this.canvas.width * this.canvas.height, sy});
        }
        return draw.call(this, image, ...rest);
    };
    const make = URL.createObjectURL;
    URL.createObjectURL = function (...args) {
        const url = make.apply(URL, args);
        window.watched.urls.add(url);
        return url;
    };
    const revoke = URL.revokeObjectURL;
    URL.revokeObjectURL = function (url) {
        window.watched.urls.delete(url);
        return revoke.call(URL, url);
    };
    const create = Document.prototype.createElement;
    Document.prototype.createElement = function (name, ...rest) {
        const element = create.call(this, name, ...rest);
        if (String(name).toLowerCase() === 'canvas') window.watched.canvases.push(element);
        return element;
    };
    const listen = EventTarget.prototype.addEventListener;
    EventTarget.prototype.addEventListener = function (type, ...rest) {
        if (this === window || this === document) window.watched.listens.push(type);
        return listen.call(this, type, ...rest);
    };
}

// Distinct colours on a coarse grid of a PNG: a drawn screen has many, a blank one a few.
function colours(page, png) {
    return page.evaluate(async (data) => {
        const bitmap = await createImageBitmap(await (await fetch('data:image/png;base64,' + data)).blob());
        const canvas = document.createElement('canvas');
        canvas.width = bitmap.width;
        canvas.height = bitmap.height;
        const ctx = canvas.getContext('2d');
        ctx.drawImage(bitmap, 0, 0);
        const seen = new Set();
        for (let y = 0; y < bitmap.height; y += 37) {
            for (let x = 0; x < bitmap.width; x += 37) seen.add(ctx.getImageData(x, y, 1, 1).data.join());
        }
        canvas.width = canvas.height = 0;
        return seen.size;
    }, png.toString('base64'));
}

eachEngine((engine) => {
    let browser;
    before(async () => {
        browser = await launch(engine);
    });
    after(async () => {
        await browser?.close();
    });

    test(`${engine}: no canvas keeps its pixels after a picture or a text is uploaded, a large picture is rasterized a band at a time, no object URL is left; saves go on pagehide and visibilitychange, never on unload`, async () => {
        const page = await openGame(browser, {url: server.url, init: [watchPage]});
        try {
            await untilDump(page, (d) => d.scene === 'TITLE' && d.buttons.some((b) => b.text === 'Play'));
            await tapButton(page, 'Play');
            await untilDump(page, (d) => d.states[0] === 'PLAY' && d.dice.every((x) => !x.appearing));
            await frames(page, 10);
            const seen = await page.evaluate(() => ({
                made: window.watched.canvases.length,
                // Only the text measurer, one pixel, may stay.
                holding: window.watched.canvases.filter((c) => c.width * c.height > 1).map((c) => `${c.width}x${c.height}`),
                largestBand: Math.max(...window.watched.pictures.map((p) => p.pixels)),
                lowerBands: window.watched.pictures.filter((p) => p.sy > 0).length,
                urls: [...window.watched.urls],
                listens: [...new Set(window.watched.listens)].sort(),
                onbeforeunload: window.onbeforeunload,
                onunload: window.onunload,
            }));
            assert.ok(seen.made > 1, `${seen.made} canvases: the pictures and texts were not rasterized in the page`);
            assert.deepEqual(seen.holding, []);
            // The backdrops are millions of pixels at this phone's size: none is rasterized whole.
            assert.ok(seen.largestBand <= 1 << 17, `a picture rasterized ${seen.largestBand} pixels at once`);
            assert.ok(seen.lowerBands > 0, 'no picture was rasterized in bands');
            assert.deepEqual(seen.urls, []);
            assert.ok(seen.listens.includes('pagehide') && seen.listens.includes('visibilitychange'), seen.listens.join());
            assert.ok(!seen.listens.includes('beforeunload') && !seen.listens.includes('unload'), seen.listens.join());
            assert.deepEqual([seen.onbeforeunload, seen.onunload], [null, null]);
            assert.deepEqual(await page.consoleErrors(), []);
        } finally {
            await page.close();
        }
    });

    test(`${engine}: a WebGL context taken away and given back draws the game again, and play goes on`, async () => {
        const page = await openGame(browser, {url: server.url});
        try {
            await untilDump(page, (d) => d.scene === 'TITLE' && d.buttons.some((b) => b.text === 'Play'));
            const lost = await page.evaluate(() => new Promise((resolve) => {
                const canvas = document.querySelector('canvas');
                const gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
                const lose = gl && gl.getExtension('WEBGL_lose_context');
                if (!lose) {
                    resolve('no WEBGL_lose_context');
                    return;
                }
                window.loseContext = lose;
                canvas.addEventListener('webglcontextlost', () => resolve(gl.isContextLost()), {once: true});
                lose.loseContext();
            }));
            assert.equal(lost, true);
            await frames(page, 5);
            // Counted from the restore on: every draw call of the context made anew.
            await page.evaluate(() => new Promise((resolve) => {
                const canvas = document.querySelector('canvas');
                window.drawsAfterRestore = 0;
                for (const Context of [WebGL2RenderingContext, WebGLRenderingContext]) {
                    const draw = Context.prototype.drawElements;
                    Context.prototype.drawElements = function (...args) {
                        window.drawsAfterRestore++;
                        return draw.apply(this, args);
                    };
                }
                canvas.addEventListener('webglcontextrestored', () => resolve(true), {once: true});
                window.loseContext.restoreContext();
            }));
            await page.waitFor(() => window.drawsAfterRestore > 20);
            await frames(page, 5);
            const shot = await page.screenshot();
            assert.ok(await colours(page, shot) > 30, 'the title is not drawn again');
            await tapButton(page, 'Play');
            await untilDump(page, (d) => d.states[0] === 'PLAY');
            assert.deepEqual(await page.consoleErrors(), []);
        } finally {
            await page.close();
        }
    });

    test(`${engine}: a home-screen app that neither zooms, scrolls nor hides under the browser's bars`, async () => {
        const page = await openGame(browser, {url: server.url});
        try {
            const p = await page.evaluate(async () => {
                const style = (selector) => getComputedStyle(document.querySelector(selector));
                const icon = document.querySelector('link[rel="apple-touch-icon"]');
                const bitmap = icon && await createImageBitmap(await (await fetch(icon.href)).blob());
                const canvas = document.querySelector('canvas');
                return {
                    viewport: document.querySelector('meta[name="viewport"]').content,
                    capable: document.querySelector('meta[name="apple-mobile-web-app-capable"]')?.content,
                    icon: bitmap ? `${icon.getAttribute('sizes')} ${bitmap.width}x${bitmap.height}` : null,
                    canvasTouch: style('canvas').touchAction,
                    pageTouch: [style('html').touchAction, style('body').touchAction],
                    overscroll: [style('html').overscrollBehaviorY, style('body').overscrollBehaviorY],
                    // The canvas fills what is visible, not the largest viewport a browser has.
                    fills: Math.abs(canvas.getBoundingClientRect().height - innerHeight) < 1,
                    dvh: [...document.styleSheets].some((sheet) => [...sheet.cssRules].some((r) => /100dvh/.test(r.cssText))),
                };
            });
            assert.match(p.viewport, /viewport-fit=cover/);
            assert.equal(p.capable, 'yes');
            assert.equal(p.icon, '180x180 180x180');
            assert.equal(p.canvasTouch, 'none');
            assert.deepEqual(p.pageTouch, ['manipulation', 'manipulation']);
            assert.deepEqual(p.overscroll, ['none', 'none']);
            assert.equal(p.fills, true);
            assert.equal(p.dvh, true);
        } finally {
            await page.close();
        }
    });

    // Only Chromium's driver can give a page the insets of a notch and a home bar.
    test(`${engine}: the notch's and home bar's insets reach the game's safe area`, {skip: engine !== 'chromium' && 'no way to set safe-area insets in this engine'}, async () => {
        const page = await browser.newPage();
        try {
            const cdp = await page.page.context().newCDPSession(page.page);
            await cdp.send('Emulation.setSafeAreaInsetsOverride', {insets: {top: 47, bottom: 34}});
            await page.goto(server.url);
            await page.waitFor(() => !!(window.ozrith && window.ozrith.ready));
            const d = await untilDump(page, (d) => d.scene === 'TITLE');
            // The screen is 844 CSS px high; the game keeps clear of 47 at the top and 34 below.
            const expected = d.screen.height * (844 - 47 - 34) / 844;
            assert.ok(Math.abs(d.screen.safeHeight - expected) < 0.05, `safe height ${d.screen.safeHeight}, expected ${expected}`);
        } finally {
            await page.close();
        }
    });
});
