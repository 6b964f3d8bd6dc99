// A whole game in the browser on a slow phone: headless Chromium as a 390 x 844 phone with its CPU
// slowed 4x (the DevTools protocol's CPU throttling), the bot playing the first game of the page
// to its end and then a second one. Each frame's own cost (the game's update and its drawing
// list) is timed one frame at a time; reported per game: median, p95, p99, the heaviest, and the
// frames over 8 and 16.7 ms. After each frame the page runs the tasks it has queued (the saves
// the frame made, their write back, pictures decoded) before the next one, as between two frames
// of a phone; the longest of those gaps, and the frames whose cost with the gap after them comes
// over 16.7 ms, are reported beside them. The page's own frames wait meanwhile. Before that, the page's start at the same rate:
// the tasks of 50 ms or more from navigation until the page is ready with every picture decoded
// (their count, the longest, and their blocking time: the sum of each one's part over 50 ms),
// beside a bare page of one canvas and a heading loaded the same way. The first game starts once
// the title's warm-up is done (ozrith.warmed), as after a player's look at the title.
// With --profile FILE, a CPU profile of the first game's opening (the Play tap and the frames
// after it; --profile-at N: its frames from N on) is written to FILE (.cpuprofile, for DevTools)
// and its heaviest frames are broken down by function; build with names
// (-DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs) to read the game's own.
// --profile-game 2 profiles the second game's opening in its place (the same code run once before).
// --opening plays only the profiled game's opening (its first 120 frames), for a quick look.
// Usage: node tools/web_throttled_bench.mjs [--rate N] [--profile FILE [--profile-at N]
//        [--profile-game 1|2]] [--opening]
//        (after cmake --build --preset web)
import fs from 'node:fs';

import {launchChromium, phoneContext, serveBuild} from '../tests/web/browser.mjs';

const args = process.argv.slice(2);
const option = (name) => (args.includes(name) ? args[args.indexOf(name) + 1] : undefined);
const rate = Number(option('--rate') ?? 4);
const profileFile = option('--profile');
// --profile-at N profiles from the first game's frame N on in place of its opening.
const profileAt = Number(option('--profile-at') ?? 0);
// --profile-game 2: the second game is profiled in place of the first.
const profileGame = Number(option('--profile-game') ?? 1);
// With --opening, only the profiled game's opening is played (quick, beside --profile).
const openingOnly = args.includes('--opening');
// The profiled frames of the opening: the curtain's fall, the load and the scene's first frames.
const PROFILED_FRAMES = 80;

const BARE_PAGE = `<!doctype html><html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1"><title>Bare page</title></head>
<body><h1>Bare page</h1><canvas id="c" width="390" height="422"></canvas><script>
var g = document.getElementById('c').getContext('2d'); g.fillStyle = '#4a8'; g.fillRect(40, 40, 310, 342);
</script></body></html>`;

// Every task of 50 ms or more the page runs, from its first byte.
function watchLongTasks() {
    window.longTasks = [];
    new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.longTasks.push(e.duration);
    }).observe({type: 'longtask', buffered: true});
}

function startLine(name, tasks) {
    const blocking = tasks.reduce((sum, d) => sum + Math.max(0, d - 50), 0);
    const longest = tasks.length ? Math.max(...tasks) : 0;
    return `  ${name}: ${tasks.length} tasks of 50 ms or more, the longest ${longest.toFixed(0)} ms, ` +
        `blocking time ${blocking.toFixed(0)} ms`;
}

// While the script drives the game, the page's own frames wait (they would run the game too).
function holdFrames() {
    const request = window.requestAnimationFrame.bind(window);
    window.framesHeld = false;
    window.requestAnimationFrame = (callback) => request(function step(time) {
        if (window.framesHeld) request(step);
        else callback(time);
    });
}

// The profiled frames that cost the most, each with the functions it spent the most in
// (inclusive: a function is counted once a sample, with what it called).
function summariseProfile(profile) {
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const parent = new Map();
    for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
    const frames = new Map();  // frame name -> {ms, inclusive: Map(name -> ms)}
    profile.samples.forEach((id, i) => {
        const ms = (profile.timeDeltas[i + 1] ?? 0) / 1000;
        const stack = [];
        for (let at = id; at !== undefined; at = parent.get(at)) stack.push(byId.get(at).callFrame.functionName || '(anonymous)');
        const frame = stack.find((name) => /^frame\d+$/.test(name));
        if (!frame) return;
        const f = frames.get(frame) ?? {ms: 0, inclusive: new Map()};
        f.ms += ms;
        for (const name of new Set(stack)) f.inclusive.set(name, (f.inclusive.get(name) ?? 0) + ms);
        frames.set(frame, f);
    });
    const heaviest = [...frames].sort((a, b) => b[1].ms - a[1].ms).slice(0, 4);
    console.log(`the profile of game ${profileGame}'s opening (${profileFile}), its heaviest frames:`);
    for (const [name, f] of heaviest) {
        console.log(`  ${name}: ${f.ms.toFixed(1)} ms sampled`);
        const top = [...f.inclusive].filter(([n]) => n !== name && !/^frame\d+$/.test(n))
            .sort((a, b) => b[1] - a[1]).slice(0, 40);
        for (const [fn, ms] of top) console.log(`    ${ms.toFixed(1).padStart(6)} ms  ${fn.slice(0, 110)}`);
    }
}

const browser = await launchChromium();
const server = await serveBuild();
try {
    const bareContext = await browser.newContext(phoneContext());
    await bareContext.addInitScript(watchLongTasks);
    const bare = await bareContext.newPage();
    await (await bareContext.newCDPSession(bare)).send('Emulation.setCPUThrottlingRate', {rate});
    await bare.route('**/bare', (route) => route.fulfill({contentType: 'text/html', body: BARE_PAGE}));
    await bare.goto(server.url + 'bare');
    // Loaded, and two frames drawn.
    await bare.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const bareTasks = await bare.evaluate(() => window.longTasks);
    await bareContext.close();

    const context = await browser.newContext(phoneContext());
    await context.addInitScript(watchLongTasks);
    await context.addInitScript(holdFrames);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', {rate});
    await page.goto(server.url + '?seed=3');
    await page.waitForFunction(() => window.ozrith && window.ozrith.ready, null, {timeout: 120000});
    await page.evaluate(() => window.ozrith.ready.then(() => true));
    const startTasks = await page.evaluate(() => window.longTasks.slice());
    console.log(`CPU throttled ${rate}x, the page's start until every picture is decoded:`);
    console.log(startLine('game', startTasks));
    console.log(startLine('bare page', bareTasks));
    // A player looks at the title for a moment: the game runs its first game's code ahead then.
    const t0 = Date.now();
    const warmed = await page.waitForFunction(() => window.ozrith.warmed, null, {timeout: 60000})
        .then(() => true, () => false);
    console.log(warmed ? `the title's warm-up done in ${((Date.now() - t0) / 1000).toFixed(1)} s`
                       : 'the title\'s warm-up not done within 60 s: the first game starts without it');
    if (profileFile) {
        await cdp.send('Profiler.enable');
        await cdp.send('Profiler.setSamplingInterval', {interval: 100});
        await page.exposeFunction('benchProfile', async (start) => {
            if (start) return cdp.send('Profiler.start');
            const {profile} = await cdp.send('Profiler.stop');
            fs.writeFileSync(profileFile, JSON.stringify(profile));
            return true;
        });
    }
    const games = await page.evaluate(async ({profiled, opening, from, game}) => {
        const o = window.ozrith;
        // Each profiled frame runs in a function of its own named after it (frame0, frame1, ...),
        // so the profile tells the frames apart.
        const named = Array.from({length: profiled}, (_, i) =>
            new Function('o', `return function frame${from + i}() { o.run('frames 1'); };`)(o));
        window.framesHeld = true;
        const channel = new MessageChannel();
        let resume = null;
        channel.port1.onmessage = () => resume();
        // A task of its own: what the page queued before it runs first.
        const tasksBetween = () => new Promise((resolve) => {
            resume = resolve;
            channel.port2.postMessage(0);
        });
        const play = async (profiling, short) => {
            const frames = [];
            const gaps = [];
            const timed = async () => {
                const i = frames.length;
                if (profiling && i === from && from > 0) await window.benchProfile(true);
                const t0 = performance.now();
                if (profiling && i >= from && i < from + named.length) named[i - from]();
                else o.run('frames 1');
                const t1 = performance.now();
                await tasksBetween();
                frames.push(t1 - t0);
                gaps.push(performance.now() - t1);
            };
            const stopProfile = async () => {
                if (profiling && frames.length === from + named.length) await window.benchProfile(false);
            };
            for (let i = 0; i < 120; i++) {
                await timed();  // the scene's opening
                await stopProfile();
            }
            let placements = 0;
            while (!short && placements < 400 && o.dump().states[0] !== 'GAME_OVER') {
                try {
                    o.run('autoplay 1');
                } catch {
                    break;
                }
                placements++;
                for (let i = 0; i < 90; i++) {
                    await timed();
                    await stopProfile();
                }
            }
            for (let i = 0; i < (short ? 0 : 180); i++) {
                await timed();  // game over comes in
                await stopProfile();
            }
            return {frames, gaps, placements};
        };
        if (profiled && from === 0 && game === 1) await window.benchProfile(true);
        o.run('tap button:Play');
        const first = await play(profiled > 0 && game === 1, opening && game === 1);
        if (opening && game === 1) {
            window.framesHeld = false;
            return [first];
        }
        if (profiled && from === 0 && game === 2) await window.benchProfile(true);
        o.run(['tap button:Try Again']);
        const second = await play(profiled > 0 && game === 2, opening);
        window.framesHeld = false;
        return [first, second];
    }, {profiled: profileFile ? PROFILED_FRAMES : 0, opening: openingOnly, from: profileAt, game: profileGame});
    const p = (xs, q) => xs[Math.min(xs.length - 1, Math.floor(q * xs.length))];
    console.log(`CPU throttled ${rate}x, the game's own cost per frame, ms:`);
    games.forEach((g, i) => {
        const s = [...g.frames].sort((a, b) => a - b);
        console.log(`  game ${i + 1} (${g.placements} placements, ${s.length} frames): median ` +
                    `${p(s, 0.5).toFixed(2)}, p95 ${p(s, 0.95).toFixed(2)}, p99 ${p(s, 0.99).toFixed(2)}, ` +
                    `heaviest ${s[s.length - 1].toFixed(2)} (frame ${g.frames.indexOf(s[s.length - 1])}); over 8 ms ${s.filter((x) => x > 8).length}, ` +
                    `over 16.7 ms ${s.filter((x) => x > 16.7).length}`);
        const over = g.frames.map((x, j) => [j, x]).filter(([, x]) => x > 16.7);
        if (over.length) console.log(`    those over 16.7 ms (frame: ms): ${over.slice(0, 8).map(([j, x]) => `${j}: ${x.toFixed(1)}`).join(', ')}`);
        const together = g.frames.filter((x, j) => x + g.gaps[j] > 16.7).length;
        const longest = g.gaps.indexOf(Math.max(...g.gaps));
        console.log(`    the page's tasks after a frame: the longest ${g.gaps[longest].toFixed(2)} ms ` +
                    `(after frame ${longest}); ` +
                    `a frame and those tasks over 16.7 ms: ${together}`);
    });
    if (profileFile) summariseProfile(JSON.parse(fs.readFileSync(profileFile, 'utf8')));
    await context.close();
} finally {
    await browser.close();
    await server.close();
}
