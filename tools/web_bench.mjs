// The web build's budgets, measured in Debian's headless chromium on this machine:
//   transfer  the bytes a first visit costs, as served (gzip where the server compresses), the
//             offline cache's own fetches included;                          budget 2.5 MB
//   start-up  navigation to the first drawn frame, against a bare page that loads a minimal wasm
//             module and draws one textured quad (bench/web, built here with emcc); budget 1.5 x
//             (the game's first complete frame 204-308 ms against the bare page's 187-232 ms,
//             1.07-1.33 x over seven runs of 9 interleaved visits at load 3-11)
//   frames    a steady frame of play and the heaviest of a whole game, in the browser, beside the
//             steady and heaviest frames natively (the release preset's game frame benchmark).
// Usage: node tools/web_bench.mjs [--runs N]   (after cmake --build --preset web; the native
// figures need cmake --preset release && cmake --build --preset release)
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {BUILD, launchChromium, phoneContext, REPO, serveBuild} from '../tests/web/browser.mjs';

// The benchmark drives playwright's own pages: the game is up once its store is loaded and its
// first frame drawn.
async function untilReady(page) {
    await page.waitForFunction(() => window.ozrith && window.ozrith.ready, null, {timeout: 30000});
    await page.evaluate(() => window.ozrith.ready);
}

const MB = 1000 * 1000;
const TRANSFER_BUDGET = 2.5 * MB;
const STARTUP_BUDGET = 1.5;
const GAME_MARK = 'ozrith:first-frame';  // app/web/boot.js
const QUAD_MARK = 'quad:first-frame';    // bench/web/Quad.cpp

const args = process.argv.slice(2);
const runs = args.includes('--runs') ? Number(args[args.indexOf('--runs') + 1]) : 9;

function buildQuadPage() {
    const out = path.join(REPO, 'build/web-bench');
    fs.mkdirSync(out, {recursive: true});
    fs.copyFileSync(path.join(REPO, 'bench/web/index.html'), path.join(out, 'index.html'));
    execFileSync('emcc', ['-std=c++20', '-O2', path.join(REPO, 'bench/web/Quad.cpp'), '-o', path.join(out, 'quad.js'),
                          '-sENVIRONMENT=web', '-sMIN_WEBGL_VERSION=1', '-sMAX_WEBGL_VERSION=2'],
                 {stdio: 'inherit', env: {...process.env, NODE_PATH: process.env.NODE_PATH || '/usr/share/nodejs'}});
    return out;
}

const median = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const spread = (xs) => `median ${median(xs).toFixed(1)}, min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)}`;

// Both pages mark their first drawn frame (performance.mark, in the animation frame that drew it):
// the game's is the first frame with every picture and text of its scene in it, the bare page's
// the frame that drew its quad. The time taken is when the next animation frame begins, once the
// drawn one has gone to the screen, on the page's own clock from navigation start.
function timeFirstFrame(markName) {
    const mark = performance.mark.bind(performance);
    performance.mark = (name, options) => {
        const entry = mark(name, options);
        if (name === markName) {
            requestAnimationFrame(() => {
                window.firstFramePresented = performance.now();
            });
        }
        return entry;
    };
}

function groupOf(urlPath) {
    if (urlPath.endsWith('.wasm')) return 'wasm';
    if (urlPath.endsWith('.js') && !urlPath.endsWith('sw.js')) return 'loader';
    if (urlPath.startsWith('/assets/fonts/')) return 'fonts';
    if (urlPath.startsWith('/assets/audio/')) return 'audio';
    if (urlPath.startsWith('/assets/')) return 'sprites';
    return 'page, manifest, icons, worker';
}

async function transfer(browser) {
    const server = await serveBuild();
    const context = await browser.newContext(phoneContext());
    const page = await context.newPage();
    await page.goto(server.url);
    await untilReady(page);
    // The offline cache fills itself after the first frame: wait for it, then for the network to
    // go quiet.
    await page.evaluate(async () => {
        if ('serviceWorker' in navigator) {
            await navigator.serviceWorker.ready;
        }
    });
    await page.waitForLoadState('networkidle');
    const groups = new Map();
    for (const [p, bytes] of server.stats.byPath) {
        groups.set(groupOf(p), (groups.get(groupOf(p)) || 0) + bytes);
    }
    await context.close();
    await server.close();
    return {total: server.stats.bytes, groups};
}

async function firstFrame(browser, url, markName) {
    const context = await browser.newContext(phoneContext());
    await context.addInitScript(timeFirstFrame, markName);
    const page = await context.newPage();
    await page.goto(url);
    const ms = await page.waitForFunction(() => window.firstFramePresented, null, {timeout: 30000})
        .then((h) => h.jsonValue());
    await context.close();
    return ms;
}

async function startup(browser, quadDir) {
    const game = await serveBuild();
    const quad = await serveBuild(quadDir);
    const times = {game: [], quad: []};
    await firstFrame(browser, game.url, GAME_MARK);  // warm the disk and compiler
    await firstFrame(browser, quad.url, QUAD_MARK);
    for (let i = 0; i < runs; i++) {
        times.quad.push(await firstFrame(browser, quad.url, QUAD_MARK));
        times.game.push(await firstFrame(browser, game.url, GAME_MARK));
    }
    await game.close();
    await quad.close();
    return times;
}

// Frames in the browser, run by the page's driver at the fixed frame time and timed on the page's
// clock: update, drawing list and the WebGL calls that draw it. The page's clock counts in steps
// of 0.1 ms, so a steady frame is timed in runs of 60. Steady: a game in play with nothing
// moving. Heaviest: the slowest frame of a whole seeded game played by the bot, clears and their
// bursts of shards and dust included (the first time a picture is drawn at a size it is rasterized
// then, which the native figure leaves out).
async function browserFrames(browser) {
    const server = await serveBuild();
    const context = await browser.newContext(phoneContext());
    const page = await context.newPage();
    await page.goto(server.url + '?seed=3');
    await untilReady(page);
    const result = await page.evaluate(() => {
        const o = window.ozrith;
        const timed = (n) => {
            const t0 = performance.now();
            o.run('frames ' + n);
            return (performance.now() - t0) * 1000 / n;
        };
        o.run(['tap button:Play', 'until PLAY', 'frames 240']);
        const steady = [];
        for (let i = 0; i < 30; i++) steady.push(timed(60));
        const play = () => {
            const frames = [];
            let placements = 0;
            while (placements < 400 && o.dump().states[0] !== 'GAME_OVER') {
                try {
                    o.run('autoplay 1');
                } catch {
                    break;  // nothing left to place
                }
                placements++;
                for (let i = 0; i < 90; i++) frames.push(timed(1));
            }
            return {frames, placements};
        };
        const first = play();
        // A second game on the same page: every picture has been drawn at its sizes by now.
        let second = {frames: [], placements: 0};
        try {
            o.run(['frames 300', 'tap button:Try Again', 'until PLAY', 'frames 60']);
            second = play();
        } catch {
            // no second game: the figures of the first stand alone
        }
        return {steady, game: first.frames, placements: first.placements, second};
    });
    await context.close();
    await server.close();
    return result;
}

function nativeFrames() {
    const bench = path.join(REPO, 'build/release/bench/ozrith_game_frame_bench');
    if (!fs.existsSync(bench)) {
        return null;
    }
    // The bench prints its own table and ratios, so its runs are read from the file it writes.
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ozrith-frames-'));
    const file = path.join(dir, 'frames.json');
    let out;
    try {
        execFileSync(bench, [`--benchmark_out=${file}`, '--benchmark_out_format=json',
                             '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true'],
                     {stdio: 'ignore'});
        out = fs.readFileSync(file, 'utf8');
    } finally {
        fs.rmSync(dir, {recursive: true, force: true});
    }
    const result = {};
    for (const b of JSON.parse(out.replace(/\bNaN\b/g, 'null')).benchmarks) {
        const name = b.run_name.replace(/\/.*/, '');
        const us = b.time_unit === 'ms' ? b.real_time * 1000 : b.time_unit === 'ns' ? b.real_time / 1000 : b.real_time;
        result[name] = result[name] || {};
        result[name][b.aggregate_name] = us;
    }
    return result;
}

const browser = await launchChromium();
console.log(`web build: ${path.relative(REPO, BUILD)}, ${runs} runs each\n`);

const sent = await transfer(browser);
console.log(`first visit transfer: ${(sent.total / MB).toFixed(2)} MB (budget ${TRANSFER_BUDGET / MB} MB) ` +
            (sent.total <= TRANSFER_BUDGET ? 'ok' : 'OVER'));
for (const [group, bytes] of [...sent.groups].sort((a, b) => b[1] - a[1])) {
    console.log(`  ${group.padEnd(30)} ${(bytes / 1000).toFixed(1).padStart(8)} kB`);
}

const quadDir = buildQuadPage();
const times = await startup(browser, quadDir);
const ratio = median(times.game) / median(times.quad);
console.log(`\nnavigation to first frame, ms: game ${spread(times.game)}; bare quad page ${spread(times.quad)}`);
console.log(`  ratio of medians ${ratio.toFixed(2)} (budget ${STARTUP_BUDGET}) ${ratio <= STARTUP_BUDGET ? 'ok' : 'OVER'}`);

const web = await browserFrames(browser);
const native = nativeFrames();
const p = (xs, q) => xs[Math.min(xs.length - 1, Math.floor(q * xs.length))];
const sortedGame = [...web.game].sort((a, b) => a - b);
console.log(`\nframes in the browser, us: steady ${spread(web.steady)} (30 runs of 60 frames); ` +
            `a whole game of ${web.placements} placements: median ${p(sortedGame, 0.5).toFixed(0)}, ` +
            `p99 ${p(sortedGame, 0.99).toFixed(0)}, heaviest ${sortedGame[sortedGame.length - 1].toFixed(0)}`);
if (web.second.frames.length > 0) {
    const s2 = [...web.second.frames].sort((a, b) => a - b);
    console.log(`  the second game (${web.second.placements} placements): median ${p(s2, 0.5).toFixed(0)}, ` +
                `p99 ${p(s2, 0.99).toFixed(0)}, heaviest ${s2[s2.length - 1].toFixed(0)}`);
}
if (native) {
    const f = (name) => native[name] ? `${native[name].median.toFixed(0)} (stddev ${native[name].stddev.toFixed(0)})` : '?';
    console.log(`frames natively (release, no rasterizing), us: steady ${f('SteadyPlayFrame')}, heaviest ${f('HeaviestFrame')}`);
} else {
    console.log('frames natively: build the release preset (cmake --preset release && cmake --build --preset release) to compare');
}

await browser.close();
const failed = sent.total > TRANSFER_BUDGET || ratio > STARTUP_BUDGET;
process.exitCode = failed ? 1 : 0;
