// The page audit: a mobile audit (simulated mid-range phone and slow 4G, as the audit tool
// defines its mobile run) of the served web build, beside the same audit of a bare page (one
// canvas drawn by a line of script, and a heading) served the same way, taking turns, so the
// figures have their floor in the same run. A benchmark, not a test: it builds nothing and
// asserts nothing.
//
//   (cd tools/audit && PUPPETEER_SKIP_DOWNLOAD=1 npm ci)      once
//   node tools/audit/audit.mjs [--runs N] [--build DIR] [--json FILE] [--trace | --profile]
//
// DIR defaults to build/web (build it with the web preset first). Each audit gets a fresh
// headless Chromium (Debian's, or CHROMIUM_PATH) with a profile of its own, software WebGL and
// none of the browser's own network traffic; the pages are served on 127.0.0.1 on free ports.
// Printed per audit: the four category scores, total blocking time, cumulative layout shift and
// largest contentful paint; then the range over the runs, and what the game's page lost points
// on, so a cause can be found. --trace adds, for the game's page, its own tasks of 12.5 ms or more
// and the requests started before its first contentful paint, as traced; --profile also samples
// its functions (which slows the page a little, so its scores are not the page's own).
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import lighthouse from 'lighthouse';
import {NetworkRecorder} from 'lighthouse/core/lib/network-recorder.js';
import {MainThreadTasks} from 'lighthouse/core/lib/tracehouse/main-thread-tasks.js';
import {TraceProcessor} from 'lighthouse/core/lib/tracehouse/trace-processor.js';

import {CHROMIUM_ARGS, findChromium} from '../../tests/web/browser.mjs';
import {startServer} from '../serve.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];

// The floor: what any page with one canvas scores on this machine in this run.
const BARE_PAGE = `<!doctype html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <link rel="icon" href="data:,">
  <title>Bare page</title>
  <meta name="description" content="One canvas and a heading, the floor of the page audit.">
  <style>html, body { margin: 0; background: #000; color: #fff; font: 16px sans-serif; }
  canvas { display: block; width: 100vw; height: 50vh; }</style>
</head>
<body>
  <h1>Bare page</h1>
  <canvas id="c" width="390" height="422"></canvas>
  <script>
    var g = document.getElementById('c').getContext('2d');
    g.fillStyle = '#4a8';
    g.fillRect(40, 40, 310, 342);
  </script>
</body>
</html>
`;

function parseArgs(argv) {
    const options = {runs: 3, build: path.join(REPO, 'build/web'), json: null, trace: false, profile: false};
    for (let i = 0; i < argv.length; i++) {
        const a = argv[i];
        const value = () => {
            if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
            return argv[++i];
        };
        if (a === '--runs') {
            options.runs = Number(value());
            if (!Number.isInteger(options.runs) || options.runs < 1) throw new Error(`bad run count: ${argv[i]}`);
        } else if (a === '--build') {
            options.build = path.resolve(value());
        } else if (a === '--trace') {
            options.trace = true;
        } else if (a === '--profile') {
            options.trace = options.profile = true;
        } else if (a === '--json') {
            options.json = path.resolve(value());
        } else {
            throw new Error(`unknown option ${a}`);
        }
    }
    if (!fs.existsSync(path.join(options.build, 'index.html'))) {
        throw new Error(`no index.html in ${options.build}: cmake --preset web && cmake --build --preset web`);
    }
    return options;
}

// A headless Chromium with its debugging port on a free port of 127.0.0.1; resolves once it
// listens. The sandbox needs an unprivileged user: it is turned off only when running as root.
async function startChromium(profile) {
    const args = [
        '--headless',
        ...CHROMIUM_ARGS,
        '--remote-debugging-address=127.0.0.1',
        '--remote-debugging-port=0',
        `--user-data-dir=${profile}`,
        '--disable-extensions',
        '--disable-default-apps',
        '--mute-audio',
        ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
        'about:blank',
    ];
    const child = spawn(findChromium(), args, {stdio: ['ignore', 'ignore', 'pipe']});
    const port = await new Promise((resolve, reject) => {
        let text = '';
        const timer = setTimeout(() => reject(new Error('chromium did not open its debugging port in 30 s')), 30000);
        child.stderr.on('data', (chunk) => {
            text += chunk;
            const m = /DevTools listening on ws:\/\/[^:]+:(\d+)\//.exec(text);
            if (m) {
                clearTimeout(timer);
                resolve(Number(m[1]));
            }
        });
        child.once('exit', (code) => {
            clearTimeout(timer);
            reject(new Error(`chromium exited (${code}) before opening its debugging port`));
        });
    });
    child.stderr.resume();
    return {
        port,
        close: async () => {
            if (child.exitCode !== null || child.signalCode !== null) return;
            const gone = new Promise((resolve) => child.once('exit', resolve));
            child.kill('SIGTERM');
            const late = setTimeout(() => child.kill('SIGKILL'), 5000);
            await gone;
            clearTimeout(late);
        },
    };
}

async function audit(url, options) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ozrith-audit-'));
    const chrome = await startChromium(profile);
    try {
        const result = await lighthouse(url, {
            port: chrome.port,
            output: 'json',
            logLevel: 'error',
            onlyCategories: CATEGORIES,
            ...(options.profile ? {additionalTraceCategories: 'disabled-by-default-v8.cpu_profiler'} : {}),
        });
        const lhr = result.lhr;
        if (lhr.runtimeError) {
            throw new Error(`${url}: ${lhr.runtimeError.code}: ${lhr.runtimeError.message}`);
        }
        const num = (id) => lhr.audits[id]?.numericValue ?? NaN;
        // The page as it really loaded here, before the phone and its network are simulated.
        const observed = lhr.audits.metrics?.details?.items?.[0] ?? {};
        const lost = [];
        for (const id of CATEGORIES) {
            for (const ref of lhr.categories[id].auditRefs) {
                const a = lhr.audits[ref.id];
                if (ref.weight > 0 && a.score !== null && a.score < 1) {
                    lost.push({key: `${id}: ${a.id}`, value: `${a.score}${a.displayValue ? ` (${a.displayValue})` : ''}`});
                }
            }
        }
        return {
            scores: Object.fromEntries(CATEGORIES.map((id) => [id, lhr.categories[id].score])),
            tbt: num('total-blocking-time'),
            cls: num('cumulative-layout-shift'),
            lcp: num('largest-contentful-paint'),
            fcp: num('first-contentful-paint'),
            observedFcp: observed.observedFirstContentfulPaint ?? NaN,
            observedLcp: observed.observedLargestContentfulPaint ?? NaN,
            lcpElement: lhr.audits['largest-contentful-paint-element']?.details?.items?.[0]?.items?.[0]?.node?.selector ?? null,
            lost,
            longTasks: lhr.audits['long-tasks']?.details?.items ?? [],
            warnings: lhr.runWarnings,
            trace: options.trace ? traceReport(result.artifacts) : null,
        };
    } finally {
        await chrome.close();
        // The browser's helper processes may still be writing the profile for a moment.
        fs.rmSync(profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 200});
    }
}

// The profiler's samples on the page's main thread: [{ts, frames}] with ts in microseconds on the
// trace's clock and frames from the innermost out.
function profileSamples(trace, pid, tid) {
    const profiles = new Map();
    for (const e of trace.traceEvents) {
        if (e.pid !== pid || (e.name !== 'Profile' && e.name !== 'ProfileChunk')) continue;
        let p = profiles.get(e.id);
        if (!p) profiles.set(e.id, p = {tid: e.tid, start: 0, nodes: new Map(), samples: [], deltas: []});
        const data = e.args?.data ?? {};
        if (e.name === 'Profile') {
            p.tid = e.tid;
            p.start = data.startTime ?? e.ts;
            continue;
        }
        for (const n of data.cpuProfile?.nodes ?? []) p.nodes.set(n.id, n);
        p.samples.push(...(data.cpuProfile?.samples ?? []));
        p.deltas.push(...(data.timeDeltas ?? []));
    }
    const out = [];
    for (const p of profiles.values()) {
        if (p.tid !== tid) continue;
        let ts = p.start;
        p.samples.forEach((id, i) => {
            ts += p.deltas[i] ?? 0;
            const frames = [];
            for (let n = p.nodes.get(id); n; n = p.nodes.get(n.parent)) {
                const f = n.callFrame;
                frames.push(`${f.functionName || '(anonymous)'}${f.url ? ` ${f.url.replace(/^.*\//, '')}` : ''}`);
            }
            out.push({ts, frames});
        });
    }
    return out;
}

// What the page's own trace shows, as it really loaded here (unthrottled): every main-thread
// task of 12.5 ms or more (the mobile audit counts a task four times as long, so after the first
// contentful paint these are the ones that block), each with its chain of longest events and,
// when the trace has the profiler's samples, the functions its time went to; and every request
// started before that paint.
function traceReport(artifacts) {
    const trace = artifacts.Trace;
    const processed = TraceProcessor.processTrace(trace);
    const navigation = TraceProcessor.processNavigation(processed);
    const origin = processed.timestamps.timeOrigin;
    const fcp = (navigation.timestamps.firstContentfulPaint - origin) / 1000;
    const tasks = MainThreadTasks.getMainThreadTasks(processed.mainThreadEvents, processed.frames,
        processed.timestamps.traceEnd, origin);
    const main = processed.mainThreadEvents[0];
    const samples = main ? profileSamples(trace, main.pid, main.tid) : [];
    const label = (e) => {
        const d = e.args?.data ?? {};
        const what = d.functionName || (d.url ? d.url.replace(/^.*\//, '') : '') || d.type || '';
        return what ? `${e.name}(${what})` : e.name;
    };
    const long = tasks.filter((t) => !t.parent && t.duration >= 12.5).map((t) => {
        const chain = [];
        for (let n = t; n; n = n.children.reduce((a, b) => (!a || b.duration > a.duration ? b : a), null)) {
            if (n !== t && n.duration < t.duration * 0.3) break;
            chain.push(`${label(n.event)} ${n.duration.toFixed(0)}`);
        }
        // A task whose time no child event takes most of: its longest events at any depth, so
        // the browser's own work in it (a decode, a collection, a compile) is named.
        const inner = [];
        if (chain.length === 1) {
            const walk = (n) => n.children.forEach((c) => {
                inner.push(c);
                walk(c);
            });
            walk(t);
            inner.sort((a, b) => b.duration - a.duration);
        }
        const within = inner.slice(0, 4).map((n) => `${label(n.event)} ${n.duration.toFixed(1)}`);
        const start = origin + t.startTime * 1000;
        const end = origin + t.endTime * 1000;
        const counts = new Map();
        let inside = 0;
        for (const s of samples) {
            if (s.ts < start || s.ts > end) continue;
            inside++;
            // The innermost frame that is the page's own code, else the innermost one.
            const own = s.frames.find((f) => /ozrith\.js|\.wasm|wasm:/.test(f)) ?? s.frames[0];
            counts.set(own, (counts.get(own) || 0) + 1);
        }
        const top = [...counts].sort((a, b) => b[1] - a[1]).slice(0, 3)
            .map(([f, n]) => `${f} ${Math.round((100 * n) / inside)}%`);
        return {start: t.startTime, duration: t.duration, afterPaint: t.startTime >= fcp, chain, within, top};
    });
    const requests = NetworkRecorder.recordsFromLogs(artifacts.DevtoolsLog)
        .map((r) => ({url: r.url.replace(/^[a-z]+:\/\/[^/]+/, ''), start: r.networkRequestTime - origin / 1000,
            end: r.networkEndTime - origin / 1000, priority: r.priority, type: r.resourceType, bytes: r.transferSize}))
        .filter((r) => r.start <= fcp)
        .sort((a, b) => a.start - b.start);
    return {fcp, long, requests};
}

function printTrace(t) {
    console.log(`  first contentful paint at ${t.fcp.toFixed(0)} ms here; tasks of 12.5 ms or more:`);
    for (const task of t.long) {
        console.log(`    ${task.afterPaint ? 'after ' : 'before'} ${task.start.toFixed(0).padStart(5)} ms ` +
            `${task.duration.toFixed(1).padStart(6)} ms  ${task.chain.join(' > ')}`);
        if (task.within.length) console.log(`${' '.repeat(30)}within: ${task.within.join(', ')}`);
        if (task.top.length) console.log(`${' '.repeat(30)}${task.top.join(', ')}`);
    }
    console.log('  requests started before the first contentful paint:');
    for (const r of t.requests) {
        console.log(`    ${r.start.toFixed(0).padStart(5)}–${r.end.toFixed(0).padStart(5)} ms  ${String(r.priority).padEnd(8)} ` +
            `${String(r.type).padEnd(10)} ${String(r.bytes).padStart(8)} B  ${r.url.slice(0, 80)}`);
    }
}

const pad = (s, n) => String(s).padEnd(n);
const score = (v) => (v === null || v === undefined ? ' -  ' : v.toFixed(2));

function line(name, r) {
    return `${pad(name, 6)} ${CATEGORIES.map((c) => score(r.scores[c])).join('  ')}   ` +
        `TBT ${pad(Math.round(r.tbt) + ' ms', 7)} CLS ${r.cls.toFixed(3)}  LCP ${Math.round(r.lcp)} ms  ` +
        `FCP ${Math.round(r.fcp)} ms  (as loaded here: FCP ${Math.round(r.observedFcp)} ms, LCP ` +
        `${Math.round(r.observedLcp)} ms${r.lcpElement ? ` on ${r.lcpElement}` : ''})`;
}

function range(values, fmt) {
    const lo = Math.min(...values);
    const hi = Math.max(...values);
    return lo === hi ? fmt(lo) : `${fmt(lo)}–${fmt(hi)}`;
}

async function main() {
    const options = parseArgs(process.argv.slice(2));
    const bareRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'ozrith-bare-'));
    fs.writeFileSync(path.join(bareRoot, 'index.html'), BARE_PAGE);
    const game = await startServer({root: options.build, host: '127.0.0.1', port: 0});
    const bare = await startServer({root: bareRoot, host: '127.0.0.1', port: 0});
    const results = {game: [], bare: []};
    try {
        console.log(`load average ${os.loadavg().map((l) => l.toFixed(0)).join(' ')}`);
        console.log(`page   ${CATEGORIES.map((c) => c.slice(0, 4)).join('  ')}`);
        for (let run = 0; run < options.runs; run++) {
            // Taking turns, so a change in the machine's load falls on both.
            for (const [name, server] of run % 2 === 0 ? [['game', game], ['bare', bare]] : [['bare', bare], ['game', game]]) {
                const r = await audit(server.url, options);
                results[name].push(r);
                console.log(line(name, r));
                if (r.trace) printTrace(r.trace);
            }
        }
    } finally {
        await game.close();
        await bare.close();
        fs.rmSync(bareRoot, {recursive: true, force: true});
    }

    console.log(`load average ${os.loadavg().map((l) => l.toFixed(0)).join(' ')}`);
    console.log(`\nover ${options.runs} run(s):`);
    for (const name of ['game', 'bare']) {
        const rs = results[name];
        const cats = CATEGORIES.map((c) => `${c} ${range(rs.map((r) => r.scores[c]), (v) => v.toFixed(2))}`);
        console.log(`${pad(name, 6)} ${cats.join(', ')}; TBT ${range(rs.map((r) => Math.round(r.tbt)), String)} ms, ` +
            `CLS ${range(rs.map((r) => r.cls), (v) => v.toFixed(3))}, LCP ${range(rs.map((r) => Math.round(r.lcp)), String)} ms`);
    }
    const lost = new Map();
    for (const {key, value} of results.game.flatMap((r) => r.lost)) {
        lost.set(key, [...(lost.get(key) || []), value]);
    }
    if (lost.size) {
        console.log('\nthe game page lost points on (score and value in each run that lost them):');
        for (const [key, values] of lost) console.log(`  ${key}: ${values.join(', ')}`);
    }
    const warnings = [...new Set(results.game.flatMap((r) => r.warnings))];
    for (const w of warnings) console.log(`warning: ${w}`);
    if (options.json) {
        fs.writeFileSync(options.json, JSON.stringify(results, null, 2) + '\n');
    }
}

main().then(() => process.exit(0), (e) => {
    console.error(`audit: ${e.message}`);
    process.exit(1);
});
