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
// Usage: node tools/web_throttled_bench.mjs [--rate N]   (after cmake --build --preset web)
import {launchChromium, phoneContext, serveBuild} from '../tests/web/browser.mjs';

const args = process.argv.slice(2);
const rate = args.includes('--rate') ? Number(args[args.indexOf('--rate') + 1]) : 4;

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
    const games = await page.evaluate(async () => {
        const o = window.ozrith;
        window.framesHeld = true;
        const channel = new MessageChannel();
        let resume = null;
        channel.port1.onmessage = () => resume();
        // A task of its own: what the page queued before it runs first.
        const tasksBetween = () => new Promise((resolve) => {
            resume = resolve;
            channel.port2.postMessage(0);
        });
        const play = async () => {
            const frames = [];
            const gaps = [];
            const timed = async () => {
                const t0 = performance.now();
                o.run('frames 1');
                const t1 = performance.now();
                await tasksBetween();
                frames.push(t1 - t0);
                gaps.push(performance.now() - t1);
            };
            for (let i = 0; i < 120; i++) await timed();  // the scene's opening
            let placements = 0;
            while (placements < 400 && o.dump().states[0] !== 'GAME_OVER') {
                try {
                    o.run('autoplay 1');
                } catch {
                    break;
                }
                placements++;
                for (let i = 0; i < 90; i++) await timed();
            }
            for (let i = 0; i < 180; i++) await timed();  // game over comes in
            return {frames, gaps, placements};
        };
        o.run('tap button:Play');
        const first = await play();
        o.run(['tap button:Try Again']);
        const second = await play();
        window.framesHeld = false;
        return [first, second];
    });
    const p = (xs, q) => xs[Math.min(xs.length - 1, Math.floor(q * xs.length))];
    console.log(`CPU throttled ${rate}x, the game's own cost per frame, ms:`);
    games.forEach((g, i) => {
        const s = [...g.frames].sort((a, b) => a - b);
        console.log(`  game ${i + 1} (${g.placements} placements, ${s.length} frames): median ` +
                    `${p(s, 0.5).toFixed(2)}, p95 ${p(s, 0.95).toFixed(2)}, p99 ${p(s, 0.99).toFixed(2)}, ` +
                    `heaviest ${s[s.length - 1].toFixed(2)}; over 8 ms ${s.filter((x) => x > 8).length}, ` +
                    `over 16.7 ms ${s.filter((x) => x > 16.7).length}`);
        const together = g.frames.filter((x, j) => x + g.gaps[j] > 16.7).length;
        console.log(`    the page's tasks after a frame: the longest ${Math.max(...g.gaps).toFixed(2)} ms; ` +
                    `a frame and those tasks over 16.7 ms: ${together}`);
    });
    await context.close();
} finally {
    await browser.close();
    await server.close();
}
