// A whole game in the browser on a slow phone: headless Chromium as a 390 x 844 phone with its CPU
// slowed 4x (the DevTools protocol's CPU throttling), the bot playing the first game of the page
// to its end and then a second one. Each frame's own cost (the game's update, its drawing list
// and its WebGL calls) is timed one frame at a time; reported per game: median, p95, p99, the
// heaviest, and the frames over 8 and 16.7 ms. Before that, the page's start at the same rate:
// the tasks of 50 ms or more from navigation until the page is ready with every picture decoded
// (their count, the longest, and their blocking time: the sum of each one's part over 50 ms),
// beside a bare page of one canvas and a heading loaded the same way.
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
    const games = await page.evaluate(() => {
        const o = window.ozrith;
        const timed = () => {
            const t0 = performance.now();
            o.run('frames 1');
            return performance.now() - t0;
        };
        const play = () => {
            const frames = [];
            for (let i = 0; i < 120; i++) frames.push(timed());  // the scene's opening
            let placements = 0;
            while (placements < 400 && o.dump().states[0] !== 'GAME_OVER') {
                try {
                    o.run('autoplay 1');
                } catch {
                    break;
                }
                placements++;
                for (let i = 0; i < 90; i++) frames.push(timed());
            }
            for (let i = 0; i < 180; i++) frames.push(timed());  // game over comes in
            return {frames, placements};
        };
        o.run('tap button:Play');
        const first = play();
        o.run(['tap button:Try Again']);
        const second = play();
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
    });
    await context.close();
} finally {
    await browser.close();
    await server.close();
}
