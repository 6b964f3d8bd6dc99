// The browser tests' harness: one small adapter per browser engine behind one page API, so the
// same test runs in Chromium (playwright-core), Firefox ESR (puppeteer-core over WebDriver BiDi,
// a real window on a private Xvfb display, sound through a private PulseAudio null sink) and
// WebKitGTK (Debian's WebKitWebDriver driving MiniBrowser, plain W3C WebDriver over fetch, on the
// same private display). Nothing here downloads anything; every port is picked free at run time.
//
// API (stable; test files build on it):
//
//   engines()                      the engines to run: OZRITH_WEB_ENGINES ("chromium,firefox,webkit",
//                                  the default) filtered to the known ones, in that order.
//   eachEngine(body)               describe(engine, () => body(engine)) for each of engines(); put
//                                  the engine's name in every test title: `${engine}: ...`.
//   launch(engine)                 -> Browser (one per test file and engine is plenty).
//   Browser.engine                 'chromium' | 'firefox' | 'webkit'
//   Browser.newPage({phone, init}) -> Page with storage of its own (a fresh profile/context/session).
//                                  phone: one of PHONES (default PHONES.narrow); init: functions (or
//                                  script texts) run in every document of the page and its tabs
//                                  before the page's own scripts.
//   Browser.close()
//   serveBuild(root = BUILD)       -> {url, close()}: the web build on a free port of 127.0.0.1.
//
//   Page.engine, Page.inputKind    'touch' where the engine's driver makes real touch events;
//                                  'mouse' in WebKitGTK, whose WebDriver turns touch into mouse
//                                  pointer events.
//   Page.goto(url) / reload()      navigate and wait for the load event.
//   Page.evaluate(fn, arg)         runs fn(arg) in the page (fn: a function whose text is sent, or
//                                  an expression text); resolves to its (awaited) JSON value.
//   Page.waitFor(fn, arg, {timeout = 120000}) polls fn(arg) in the page until it returns a truthy
//                                  value (resolved to it); rejects with the last value at timeout.
//                                  Survives navigations. Polls on timers, so it works in a hidden tab.
//   Page.screenshot()              -> Buffer, a PNG of the viewport.
//   Page.viewport()                -> {width, height, dpr}: what the page really got (WebKitGTK's
//                                  window is at least 447 CSS px wide; its dpr is 1 or 2).
//   Page.touch.start(p) / move(p) / end() / cancel()
//                                  one finger at CSS point p = {x, y}. cancel() is a cancelled
//                                  gesture: a real one where the driver can (Chromium), else a
//                                  dispatched touchcancel (Firefox) or pointercancel (WebKitGTK).
//   Page.tap(p), Page.drag(from, to, {moves = 8})   built on touch, a frame between steps.
//   Page.console()                 -> [{type, text}] every message and uncaught error so far
//                                  (types: log, info, warning, error, debug, pageerror).
//   Page.consoleErrors()           -> texts of the errors among them; consoleWarnings() likewise.
//   Page.openTab()                 -> a second Page on the same storage (same profile/session);
//                                  it opens blank: goto() it. bringToFront() makes a tab the shown one.
//                                  (WebKitGTK: a second window, as its background tabs are hidden.
//                                  A page left with goto() stays in its back/forward cache with its
//                                  IndexedDB connection: a write from another page may then wait.)
//   Page.setOffline(bool)          cuts the page's network (WebKitGTK: its harness proxy refuses
//                                  every request; navigator.onLine stays true there).
//   Page.close()                   closes a tab; closing the first page ends its whole storage.
//
// And the game's own helpers below: openGame, untilReady, dump, untilDump, frames, cssPoint,
// dropPoint, button, deckDie, tapButton, storedFiles, storeFile.
import {execFileSync, spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {describe} from 'node:test';
import {fileURLToPath} from 'node:url';

import {startServer} from '../../tools/serve.mjs';

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const BUILD = process.env.OZRITH_WEB_BUILD || path.join(REPO, 'build/web');

export const ENGINES = ['chromium', 'firefox', 'webkit'];

export function engines() {
    const asked = (process.env.OZRITH_WEB_ENGINES || ENGINES.join(',')).split(',').map((e) => e.trim());
    for (const e of asked) {
        if (e && !ENGINES.includes(e)) {
            throw new Error(`OZRITH_WEB_ENGINES: unknown engine "${e}" (known: ${ENGINES.join(', ')})`);
        }
    }
    return ENGINES.filter((e) => asked.includes(e));
}

export function eachEngine(body) {
    for (const engine of engines()) {
        describe(engine, () => body(engine));
    }
}

export const PHONES = {
    narrow: {width: 390, height: 844, deviceScaleFactor: 3},
    wide: {width: 412, height: 915, deviceScaleFactor: 2.625},
};

function which(names, envName, hint) {
    if (envName && process.env[envName]) {
        return process.env[envName];
    }
    for (const name of names) {
        if (path.isAbsolute(name)) {
            if (fs.existsSync(name)) return name;
            continue;
        }
        try {
            const found = execFileSync('sh', ['-c', 'command -v "$1"', 'sh', name], {encoding: 'utf8'}).trim();
            if (found) return found;
        } catch {
            // not on PATH
        }
    }
    throw new Error(`${names[0]} is not installed (${hint}${envName ? `, or set ${envName}` : ''})`);
}

export const findChromium = () => which(['chromium', 'chromium-browser'], 'CHROMIUM_PATH', 'apt-get install chromium');

function findMiniBrowser() {
    if (process.env.MINIBROWSER_PATH) return process.env.MINIBROWSER_PATH;
    for (const dir of fs.readdirSync('/usr/lib')) {
        const p = path.join('/usr/lib', dir, 'webkit2gtk-4.1/MiniBrowser');
        if (fs.existsSync(p)) return p;
    }
    throw new Error('MiniBrowser is not installed (apt-get install webkit2gtk-driver)');
}

export function serveBuild(root = BUILD) {
    if (!fs.existsSync(path.join(root, 'index.html'))) {
        throw new Error(`no web build in ${root}: cmake --preset web && cmake --build --preset web`);
    }
    return startServer({root, host: '127.0.0.1', port: 0});
}

async function freePort() {
    const server = net.createServer();
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const {port} = server.address();
    await new Promise((resolve) => server.close(resolve));
    return port;
}

// Waits for cond() (possibly async) to hold, every `every` ms, at most `timeout` ms.
async function until(what, cond, {timeout = 20000, every = 50} = {}) {
    const end = Date.now() + timeout;
    for (;;) {
        try {
            const v = await cond();
            if (v) return v;
        } catch {
            // not yet
        }
        if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
        await new Promise((resolve) => setTimeout(resolve, every));
    }
}

const scriptOf = (fn, arg) => (typeof fn === 'function' ? `(${fn.toString()})(${JSON.stringify(arg ?? null)})` : `(${fn})`);
const initText = (fn) => (typeof fn === 'function' ? `(${fn.toString()})();` : String(fn));
const normalType = (t) => (t === 'warn' ? 'warning' : t);

// ---- the display and the sound server the headful engines need --------------------------------
// Started on demand, each with a private runtime folder, and ended when the last browser that uses
// them closes (or, at the latest, when the process exits).

const scratchDirs = [];
const children = new Set();

function scratch(prefix) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    scratchDirs.push(dir);
    return dir;
}

process.once('exit', () => {
    for (const child of children) {
        try {
            child.kill('SIGKILL');
        } catch {
            // gone
        }
    }
    for (const dir of scratchDirs) {
        fs.rmSync(dir, {recursive: true, force: true});
    }
});

function track(child) {
    children.add(child);
    child.once('exit', () => children.delete(child));
    return child;
}

// Once a helper is up, nothing of it keeps this process alive: its pipes are closed.
function started(child) {
    for (const stream of child.stdio) stream?.destroy();
    child.unref();
    return child;
}

async function stop(child) {
    if (!child || child.exitCode !== null || child.signalCode !== null) return;
    const gone = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    const late = setTimeout(() => child.kill('SIGKILL'), 5000);
    await gone;
    clearTimeout(late);
}

let helpers = null;  // {display, sound: promises of {value, child}}
let helperUsers = 0;

// A private X display, large enough for a phone window at three device pixels a pixel.
async function startDisplay() {
    const xvfb = which(['Xvfb'], null, 'apt-get install xvfb');
    const child = track(spawn(xvfb, ['-displayfd', '3', '-screen', '0', '1600x3000x24', '-nolisten', 'tcp', '-noreset'],
                              {stdio: ['ignore', 'ignore', 'pipe', 'pipe']}));
    let err = '';
    child.stderr.on('data', (d) => (err += d));
    const number = await new Promise((resolve, reject) => {
        let out = '';
        child.stdio[3].on('data', (d) => {
            out += d;
            if (out.includes('\n')) resolve(out.trim());
        });
        child.once('exit', (code) => reject(new Error(`Xvfb stopped (${code}): ${err.trim().split('\n').pop()}`)));
    });
    return {value: `:${number}`, child: started(child)};
}

// A PulseAudio server with one null sink, for Firefox: without a sound server its AudioContext
// never leaves "suspended".
async function startSound() {
    const pulse = which(['pulseaudio'], null, 'apt-get install pulseaudio');
    const dir = scratch('ozrith-pulse-');
    fs.chmodSync(dir, 0o700);
    const env = {...process.env, XDG_RUNTIME_DIR: dir, HOME: dir, XDG_CONFIG_HOME: path.join(dir, 'config')};
    const socket = path.join(dir, 'native');
    const child = track(spawn(pulse, ['-n', '--daemonize=no', '--exit-idle-time=-1', '--disallow-exit', '--use-pid-file=no',
                                      '--disable-shm=yes', '--load=module-null-sink sink_name=null',
                                      `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`],
                              {env, stdio: ['ignore', 'ignore', 'pipe']}));
    let err = '';
    child.stderr.on('data', (d) => (err += d));
    let gone = null;
    child.once('exit', (code) => (gone = code));
    try {
        await until('PulseAudio to start', () => {
            if (gone !== null) throw new Error('stopped');
            return fs.existsSync(socket);
        });
    } catch (e) {
        child.kill('SIGKILL');
        throw new Error(`pulseaudio did not start (${gone ?? e.message}): ${err.trim().split('\n').pop()}`);
    }
    return {value: `unix:${socket}`, child: started(child)};
}

// The display (and, with sound, the sound server) for one more browser; give them back with
// releaseHelpers(). OZRITH_DISPLAY / PULSE_SERVER name ones to use instead.
async function acquireHelpers({sound: withSound = false} = {}) {
    helperUsers++;
    helpers ||= {};
    if (!process.env.OZRITH_DISPLAY) helpers.display ||= startDisplay();
    if (withSound && !process.env.PULSE_SERVER) helpers.sound ||= startSound();
    try {
        return {
            display: process.env.OZRITH_DISPLAY || (await helpers.display).value,
            sound: withSound ? process.env.PULSE_SERVER || (await helpers.sound).value : undefined,
        };
    } catch (e) {
        await releaseHelpers();
        throw e;
    }
}

async function releaseHelpers() {
    if (--helperUsers > 0 || !helpers) return;
    const {display, sound} = helpers;
    helpers = null;
    for (const pending of [sound, display]) {
        const h = await pending?.catch(() => null);
        await stop(h?.child);
    }
}

// ---- pages, whichever the engine ---------------------------------------------------------------

class Page {
    constructor(engine, inputKind) {
        this.engine = engine;
        this.inputKind = inputKind;
        this.touch = {
            start: (p) => this._touch('start', p),
            move: (p) => this._touch('move', p),
            end: () => this._touch('end'),
            cancel: () => this._touch('cancel'),
        };
    }

    async waitFor(fn, arg, {timeout = 120000} = {}) {
        const end = Date.now() + timeout;
        const test = scriptOf(fn, arg);
        // Up to a second of polling in the page per round trip.
        const poll = `new Promise((resolve) => {
            const end = Date.now() + 1000;
            const step = async () => {
                let v;
                try { v = await ${test}; } catch (e) { v = undefined; }
                if (v || Date.now() > end) { resolve({v: v === undefined ? null : v}); return; }
                setTimeout(step, 16);
            };
            step();
        })`;
        let last = null;
        for (;;) {
            try {
                last = (await this.evaluate(poll)).v;
                if (last) return last;
            } catch (e) {
                last = `(${e.message.split('\n')[0]})`;  // a navigation in between: ask again
                await new Promise((resolve) => setTimeout(resolve, 50));
            }
            if (Date.now() > end) {
                throw new Error(`${this.engine}: timed out after ${timeout} ms waiting for ${String(fn).slice(0, 300)}; last: ${JSON.stringify(last)}`);
            }
        }
    }

    viewport() {
        return this.evaluate(() => ({width: innerWidth, height: innerHeight, dpr: devicePixelRatio}));
    }

    async consoleErrors() {
        return (await this.console()).filter((m) => m.type === 'error' || m.type === 'pageerror').map((m) => m.text);
    }

    async consoleWarnings() {
        return (await this.console()).filter((m) => m.type === 'warning').map((m) => m.text);
    }

    async tap(p) {
        await this.touch.start(p);
        await frames(this, 1);
        await this.touch.end();
    }

    async drag(from, to, {moves = 8} = {}) {
        await this.touch.start(from);
        await frames(this, 2);
        for (let i = 1; i <= moves; i++) {
            const t = i / moves;
            await this.touch.move({x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t});
            await frames(this, 1);
        }
        await this.touch.end();
        await frames(this, 1);
    }
}

// A touchcancel the page dispatches to itself, for drivers with no cancel of their own: the
// finger that is down at the last point, taken away.
function dispatchTouchCancel({x, y}) {
    const target = document.elementFromPoint(x, y) || document.body;
    const touch = new Touch({identifier: window.__ozrithTouchId ?? 1, target, clientX: x, clientY: y, pageX: x, pageY: y, screenX: x, screenY: y});
    target.dispatchEvent(new TouchEvent('touchcancel', {bubbles: true, cancelable: false, touches: [],
                                                        targetTouches: [], changedTouches: [touch]}));
}

function dispatchPointerCancel({x, y}) {
    const target = document.elementFromPoint(x, y) || document.body;
    target.dispatchEvent(new PointerEvent('pointercancel', {bubbles: true, pointerId: 1, pointerType: 'mouse',
                                                            isPrimary: true, clientX: x, clientY: y}));
}

// ---- Chromium: playwright-core, headless -------------------------------------------------------

// Software WebGL through SwiftShader, asked for by name so it keeps working, and none of the
// browser's own network traffic: the tests only ever talk to 127.0.0.1.
export const CHROMIUM_ARGS = [
    '--enable-unsafe-swiftshader',
    '--use-angle=swiftshader',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--disable-domain-reliability',
    '--no-first-run',
    '--no-default-browser-check',
];

export function phoneContext({width, height, deviceScaleFactor} = PHONES.narrow) {
    return {
        viewport: {width, height},
        screen: {width, height},
        deviceScaleFactor,
        isMobile: true,
        hasTouch: true,
        userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) AppleWebKit/537.36 (KHTML, like Gecko) ' +
            'Chrome/130.0.0.0 Mobile Safari/537.36',
    };
}

// Chromium itself, for the tools that need playwright's own API (the web benchmark).
export async function launchChromium(extraArgs = []) {
    const {chromium} = await import('playwright-core');
    return chromium.launch({executablePath: findChromium(), headless: true, args: [...CHROMIUM_ARGS, ...extraArgs]});
}

class ChromiumPage extends Page {
    constructor(page, owner) {
        super('chromium', 'touch');
        this.page = page;
        this.owner = owner;  // the first page of the context, which closes it
        this.messages = [];
        page.on('console', (m) => this.messages.push({type: normalType(m.type()), text: m.text()}));
        page.on('pageerror', (e) => this.messages.push({type: 'pageerror', text: e.message}));
        this.last = {x: 0, y: 0};
    }

    goto(url) {
        return this.page.goto(url);
    }

    reload() {
        return this.page.reload();
    }

    evaluate(fn, arg) {
        return this.page.evaluate(scriptOf(fn, arg));
    }

    screenshot() {
        return this.page.screenshot();
    }

    async console() {
        return this.messages.slice();
    }

    async _touch(kind, p) {
        if (!this.cdp) this.cdp = await this.page.context().newCDPSession(this.page);
        if (p) this.last = p;
        const point = [{x: this.last.x, y: this.last.y, id: 1, radiusX: 4, radiusY: 4, force: 1}];
        const type = {start: 'touchStart', move: 'touchMove', end: 'touchEnd', cancel: 'touchCancel'}[kind];
        await this.cdp.send('Input.dispatchTouchEvent', {type, touchPoints: kind === 'start' || kind === 'move' ? point : []});
    }

    async openTab() {
        return new ChromiumPage(await this.page.context().newPage(), null);
    }

    bringToFront() {
        return this.page.bringToFront();
    }

    setOffline(offline) {
        return this.page.context().setOffline(offline);
    }

    async close() {
        if (this.owner === this) {
            await this.page.context().close();
        } else {
            await this.page.close();
        }
    }
}

class ChromiumBrowser {
    constructor(browser) {
        this.engine = 'chromium';
        this.browser = browser;
    }

    async newPage({phone = PHONES.narrow, init = []} = {}) {
        const context = await this.browser.newContext(phoneContext(phone));
        for (const fn of init) await context.addInitScript(initText(fn));
        const page = new ChromiumPage(await context.newPage(), null);
        page.owner = page;
        return page;
    }

    close() {
        return this.browser.close();
    }
}

// ---- Firefox ESR: puppeteer-core over WebDriver BiDi, headful on the private display ------------

class FirefoxPage extends Page {
    static async open(page, {phone, init}, owner) {
        const self = new FirefoxPage(page, owner);
        self.phone = phone;
        self.init = init;
        // The finger the driver put down, for a cancel dispatched in the page to name.
        await page.evaluateOnNewDocument(initText(() => {
            addEventListener('touchstart', (e) => {
                window.__ozrithTouchId = e.changedTouches[0].identifier;
            }, true);
        }));
        for (const fn of init) await page.evaluateOnNewDocument(initText(fn));
        await page.setViewport({width: phone.width, height: phone.height, deviceScaleFactor: phone.deviceScaleFactor,
                                hasTouch: true, isMobile: true});
        return self;
    }

    constructor(page, owner) {
        super('firefox', 'touch');
        this.page = page;
        this.owner = owner || this;
        this.messages = [];
        page.on('console', (m) => this.messages.push({type: normalType(m.type()), text: m.text()}));
        page.on('pageerror', (e) => this.messages.push({type: 'pageerror', text: e.message}));
        this.last = {x: 0, y: 0};
    }

    goto(url) {
        return this.page.goto(url, {waitUntil: 'load'});
    }

    reload() {
        return this.page.reload({waitUntil: 'load'});
    }

    evaluate(fn, arg) {
        return this.page.evaluate(scriptOf(fn, arg));
    }

    async screenshot() {
        return Buffer.from(await this.page.screenshot());
    }

    async console() {
        return this.messages.slice();
    }

    async _touch(kind, p) {
        if (p) this.last = p;
        const ts = this.page.touchscreen;
        if (kind === 'start') await ts.touchStart(p.x, p.y);
        else if (kind === 'move') await ts.touchMove(p.x, p.y);
        else if (kind === 'end') await ts.touchEnd();
        else {
            // The driver has no cancel: the page dispatches one, and the driver's finger is lifted
            // off the page (the game has ended that gesture already).
            await this.evaluate(dispatchTouchCancel, this.last);
            await ts.touchEnd().catch(() => {});
        }
    }

    async openTab() {
        return FirefoxPage.open(await this.page.browserContext().newPage(), {phone: this.phone, init: this.init}, this.owner);
    }

    bringToFront() {
        return this.page.bringToFront();
    }

    setOffline(offline) {
        return this.page.setOfflineMode(offline);
    }

    async close() {
        if (this.owner === this) {
            await this.page.browserContext().close();
        } else {
            await this.page.close();
        }
    }
}

class FirefoxBrowser {
    static async launch() {
        const puppeteer = (await import('puppeteer-core')).default;
        const {display, sound} = await acquireHelpers({sound: true});
        const env = {...process.env, DISPLAY: display, PULSE_SERVER: sound};
        // A fresh profile of puppeteer's own, with the touch events of a phone.
        const browser = await puppeteer.launch({
            browser: 'firefox',
            executablePath: which(['firefox-esr', 'firefox'], 'FIREFOX_PATH', 'apt-get install firefox-esr'),
            headless: false,  // WebGL needs a real window here
            env,
            extraPrefsFirefox: {
                'dom.w3c_touch_events.enabled': 1,
                'dom.maxtouchpoints.testing.value': 5,
                'media.autoplay.default': 0,
                'browser.shell.checkDefaultBrowser': false,
                'datareporting.policy.dataSubmissionEnabled': false,
                'app.update.enabled': false,
            },
        }).catch(async (e) => {
            await releaseHelpers();
            throw e;
        });
        return new FirefoxBrowser(browser);
    }

    constructor(browser) {
        this.engine = 'firefox';
        this.browser = browser;
    }

    async newPage({phone = PHONES.narrow, init = []} = {}) {
        const context = await this.browser.createBrowserContext();
        return FirefoxPage.open(await context.newPage(), {phone, init}, null);
    }

    async close() {
        try {
            await this.browser.close();
        } finally {
            await releaseHelpers();
        }
    }
}

// ---- WebKitGTK: WebKitWebDriver and MiniBrowser on the private display ---------------------------
// The driver has no way to run a script before the page's own, nor a console log: a small proxy
// in front of each server the page visits puts the console hook and the init scripts at the top of
// every HTML page it passes on. The hook keeps the messages in the tab's sessionStorage, so a
// reload loses none of them; each round trip takes the new ones.

const CONSOLE_KEY = 'ozrith-harness-console';

function consoleHook(key) {
    if (window.__ozrithConsoleHooked) return;
    window.__ozrithConsoleHooked = true;
    const tag = Math.random().toString(36).slice(2);
    let count = 0;
    const push = (type, text) => {
        try {
            const all = JSON.parse(sessionStorage.getItem(key) || '[]');
            all.push({id: `${tag}-${count++}`, type, text});
            sessionStorage.setItem(key, JSON.stringify(all));
        } catch {
            // no storage for this document
        }
    };
    const show = (a) => (a instanceof Error ? a.message : typeof a === 'object' && a !== null ? (() => {
        try {
            return JSON.stringify(a);
        } catch {
            return String(a);
        }
    })() : String(a));
    for (const [name, type] of [['log', 'log'], ['info', 'info'], ['warn', 'warning'], ['error', 'error'], ['debug', 'debug']]) {
        const original = console[name];
        console[name] = function (...args) {
            push(type, args.map(show).join(' '));
            return original.apply(this, args);
        };
    }
    addEventListener('error', (e) => push('pageerror', e.message));
    addEventListener('unhandledrejection', (e) => push('pageerror', String(e.reason && e.reason.message || e.reason)));
}

class InjectingProxy {
    constructor(headScript) {
        this.headScript = headScript;
        this.byTarget = new Map();  // 'host:port' -> {server, port}
        this.offline = false;
    }

    async url(url) {
        const u = new URL(url);
        if (u.protocol !== 'http:') return url;
        const target = u.host;
        if (!this.byTarget.has(target)) {
            this.byTarget.set(target, this.listen(u.hostname, Number(u.port || 80)));
        }
        const {port} = await this.byTarget.get(target);
        u.host = `127.0.0.1:${port}`;
        return u.toString();
    }

    async listen(host, port) {
        const server = http.createServer((req, res) => {
            if (this.offline) {
                req.socket.destroy();
                return;
            }
            const headers = {...req.headers, host: `${host}:${port}`};
            const html = (req.headers.accept || '').includes('text/html');
            if (html) {
                delete headers['accept-encoding'];
                delete headers['if-none-match'];
                delete headers['if-modified-since'];
            }
            const up = http.request({host, port, method: req.method, path: req.url, headers}, (upRes) => {
                const type = upRes.headers['content-type'] || '';
                if (!type.startsWith('text/html') || upRes.headers['content-encoding']) {
                    res.writeHead(upRes.statusCode, upRes.headers);
                    upRes.pipe(res);
                    return;
                }
                const chunks = [];
                upRes.on('data', (c) => chunks.push(c));
                upRes.on('end', () => {
                    let body = Buffer.concat(chunks).toString('utf8');
                    const tag = `<script>${this.headScript}</script>`;
                    const head = /<head[^>]*>/i.exec(body);
                    body = head ? body.slice(0, head.index + head[0].length) + tag + body.slice(head.index + head[0].length)
                                : tag + body;
                    const out = Buffer.from(body, 'utf8');
                    const h = {...upRes.headers, 'content-length': out.length};
                    delete h.etag;
                    res.writeHead(upRes.statusCode, h);
                    res.end(req.method === 'HEAD' ? undefined : out);
                });
            });
            // Nothing answers: the browser sees the network fail, not a made-up error page.
            up.on('error', () => req.socket.destroy());
            req.pipe(up);
        });
        server.keepAliveTimeout = 1000;
        await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
        return {server, port: server.address().port};
    }

    async close() {
        for (const pending of this.byTarget.values()) {
            const {server} = await pending;
            server.closeAllConnections();
            await new Promise((resolve) => server.close(resolve));
        }
    }
}

// The space MiniBrowser's toolbar takes from its window.
const WEBKIT_TOOLBAR = 38;

class WebKitSession {
    constructor(driverUrl, id, proxy) {
        this.base = `${driverUrl}/session/${id}`;
        this.proxy = proxy;
        this.current = null;
        this.queue = Promise.resolve();
    }

    async raw(method, where, body) {
        const r = await fetch(this.base + where, {method, headers: {'Content-Type': 'application/json'},
                                                   body: body === undefined ? undefined : JSON.stringify(body)});
        const j = await r.json();
        if (!r.ok || (j.value && j.value.error)) {
            throw new Error(`webkit: ${method} ${where}: ${j.value && (j.value.message || j.value.error)}`);
        }
        return j.value;
    }

    // Every command goes to one window at a time, in order.
    command(handle, method, where, body) {
        const run = this.queue.then(async () => {
            if (handle && this.current !== handle) {
                await this.raw('POST', '/window', {handle});
                this.current = handle;
            }
            return this.raw(method, where, body);
        });
        this.queue = run.catch(() => {});
        return run;
    }
}

class WebKitPage extends Page {
    constructor(session, handle, owner) {
        super('webkit', 'mouse');
        this.session = session;
        this.handle = handle;
        this.owner = owner || this;
        this.messages = [];
        this.seen = new Set();
        this.last = {x: 0, y: 0};
    }

    cmd(method, where, body) {
        return this.session.command(this.handle, method, where, body);
    }

    async goto(url) {
        await this.drain();
        await this.cmd('POST', '/url', {url: await this.session.proxy.url(url)});
    }

    async reload() {
        await this.drain();
        await this.cmd('POST', '/refresh', {});
    }

    async evaluate(fn, arg) {
        const script = `const done = arguments[arguments.length - 1];
            const take = () => {
                try {
                    return JSON.parse(sessionStorage.getItem(${JSON.stringify(CONSOLE_KEY)}) || '[]');
                } catch (e) { return []; }
            };
            Promise.resolve().then(() => ${scriptOf(fn, arg)}).then(
                (v) => done({ok: v === undefined ? null : v, console: take()}),
                (e) => done({error: String(e && e.stack || e), console: take()}));`;
        const r = await this.cmd('POST', '/execute/async', {script, args: []});
        this.take(r.console);
        if ('error' in r) throw new Error(`webkit: ${r.error}`);
        return r.ok;
    }

    take(all) {
        // The tab's list as a whole: only what is new since the last look is kept.
        for (const m of Array.isArray(all) ? all : []) {
            if (!this.seen.has(m.id)) {
                this.seen.add(m.id);
                this.messages.push({type: m.type, text: m.text});
            }
        }
    }

    async drain() {
        try {
            await this.evaluate('null');
        } catch {
            // a page of no origin (about:blank) keeps no list
        }
    }

    async screenshot() {
        return Buffer.from(await this.cmd('GET', '/screenshot'), 'base64');
    }

    async console() {
        await this.evaluate('null').catch(() => {});
        return this.messages.slice();
    }

    async _touch(kind, p) {
        if (p) this.last = p;
        // WebKitGTK's driver delivers a touch source as mouse pointer events, the closest it has.
        const source = (actions) => this.cmd('POST', '/actions', {actions: [{type: 'pointer', id: 'finger', parameters: {pointerType: 'touch'}, actions}]});
        const at = (q) => ({type: 'pointerMove', duration: 0, x: Math.round(q.x), y: Math.round(q.y), origin: 'viewport'});
        if (kind === 'start') await source([at(p), {type: 'pointerDown', button: 0}]);
        else if (kind === 'move') await source([at(p)]);
        else if (kind === 'end') await source([{type: 'pointerUp', button: 0}]);
        else {
            // No cancel in WebDriver: the page dispatches a pointercancel; then the driver lets go
            // of its button, which the game, its gesture over, ignores.
            await this.evaluate(dispatchPointerCancel, this.last);
            await this.cmd('DELETE', '/actions');
        }
    }

    async openTab() {
        const {handle} = await this.cmd('POST', '/window/new', {type: 'window'});
        const tab = new WebKitPage(this.session, handle, this.owner);
        return tab;
    }

    bringToFront() {
        return this.cmd('POST', '/window', {handle: this.handle});
    }

    async setOffline(offline) {
        this.session.proxy.offline = offline;
    }

    async close() {
        if (this.owner === this) {
            await this.session.raw('DELETE', '').catch(() => {});
            await this.session.proxy.close();
            this.browser?.sessions.delete(this);
        } else {
            await this.cmd('DELETE', '/window');
            this.session.current = null;
        }
    }
}

class WebKitBrowser {
    constructor() {
        this.engine = 'webkit';
        this.drivers = new Map();  // device pixel ratio -> driver url
        this.sessions = new Set();
    }

    // A driver per device pixel ratio: GTK takes the scale from its environment, whole numbers only.
    async driver(scale) {
        if (!this.drivers.has(scale)) {
            this.drivers.set(scale, (async () => {
                const exe = which(['WebKitWebDriver'], 'WEBKIT_DRIVER_PATH', 'apt-get install webkit2gtk-driver');
                for (let attempt = 0; ; attempt++) {
                    const port = await freePort();
                    const env = {...process.env, DISPLAY: this.display, GDK_SCALE: String(scale),
                                 // No accessibility bus or session bus to look for.
                                 NO_AT_BRIDGE: '1', GTK_A11Y: 'none', WEBKIT_DISABLE_COMPOSITING_MODE: '0'};
                    const child = track(spawn(exe, [`--port=${port}`, '--host=127.0.0.1'], {env, stdio: 'ignore'}));
                    const url = `http://127.0.0.1:${port}`;
                    let exited = false;
                    child.once('exit', () => (exited = true));
                    try {
                        await until('WebKitWebDriver', async () => {
                            if (exited) throw new Error('stopped');
                            return (await fetch(url + '/status')).ok;
                        }, {timeout: 10000});
                        return {url, child: started(child)};
                    } catch (e) {
                        child.kill();
                        if (attempt >= 2) throw new Error(`WebKitWebDriver did not start: ${e.message}`);
                    }
                }
            })());
        }
        return this.drivers.get(scale);
    }

    async newPage({phone = PHONES.narrow, init = []} = {}) {
        // At most 2: GTK scales by whole numbers only, and at 3 a frame of software GL in a
        // 447-pixel-wide window takes too long on a busy machine.
        const {url} = await this.driver(Math.min(2, Math.max(1, Math.round(phone.deviceScaleFactor))));
        const r = await fetch(url + '/session', {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify({
            capabilities: {alwaysMatch: {'webkitgtk:browserOptions': {
                binary: findMiniBrowser(),
                // Sound may start without a gesture: the driver's input counts as none here.
                args: ['--automation', '--autoplay-policy=allow'],
            }}},
        })});
        const j = await r.json();
        if (!r.ok || j.value.error) throw new Error(`webkit: no session: ${j.value.message || j.value.error}`);
        const proxy = new InjectingProxy([consoleHook.toString(), `consoleHook(${JSON.stringify(CONSOLE_KEY)});`,
                                          ...init.map(initText)].map((s) => `try { ${s} } catch (e) { console.error(e); }`).join('\n'));
        const session = new WebKitSession(url, j.value.sessionId, proxy);
        await session.raw('POST', '/timeouts', {script: 180000, pageLoad: 120000});
        await session.raw('POST', '/window/rect', {width: phone.width, height: phone.height + WEBKIT_TOOLBAR});
        const page = new WebKitPage(session, await session.raw('GET', '/window'), null);
        session.current = page.handle;
        page.browser = this;
        this.sessions.add(page);
        return page;
    }

    async close() {
        try {
            for (const page of [...this.sessions]) await page.close();
            for (const pending of this.drivers.values()) {
                const {child} = await pending.catch(() => ({}));
                await stop(child);
            }
        } finally {
            await releaseHelpers();
        }
    }
}

export async function launch(engine = 'chromium') {
    switch (engine) {
        case 'chromium':
            return new ChromiumBrowser(await launchChromium());
        case 'firefox':
            return FirefoxBrowser.launch();
        case 'webkit': {
            const browser = new WebKitBrowser();
            browser.display = (await acquireHelpers()).display;
            return browser;
        }
        default:
            throw new Error(`unknown engine "${engine}"`);
    }
}

// ---- the game page ------------------------------------------------------------------------

// Opens the game in a fresh page and waits until its store is loaded and its first frame drawn.
// The placement rule as a player reads it: an empty space whose every die beside it (not
// diagonally) shares the die's colour or value; special dice go anywhere and bar nothing.
const SPECIAL = new Set(['WILDCARD', 'COUNTDOWN', 'CLEAR_ALL']);

export function mayTake(board, x, y, die) {
    const at = (x, y) => board.find((s) => s.key === `${x}-${y}`);
    const space = at(x, y);
    if (!space || space.hasDice) return false;
    if (SPECIAL.has(die.color)) return true;
    return [[x + 1, y], [x - 1, y], [x, y + 1], [x, y - 1]].every(([nx, ny]) => {
        const n = at(nx, ny);
        return !n || !n.hasDice || SPECIAL.has(n.color) || n.color === die.color || n.value === die.value;
    });
}

// The first deck die, by slot, and the first space (row by row) it may take; null when none fits.
export function firstMove(d) {
    for (const die of d.dice.filter((x) => !x.placed).sort((a, b) => a.deckIndex - b.deckIndex)) {
        for (let y = 1; y <= 4; y++) {
            for (let x = 1; x <= 4; x++) {
                if (mayTake(d.board, x, y, die)) return {die, x, y};
            }
        }
    }
    return null;
}

// A game is kept once it has points: from PLAY the bot places dice until the first line shatters.
// A random seed can deal a game the bot loses before it scores; that one is left and another begun.
export function playUntilScored(page) {
    return page.evaluate(() => {
        const o = window.ozrith;
        const state = () => o.dump().states[0];
        for (let i = 0; i < 400 && o.dump().score === 0; i++) {
            o.run(['autoplay 1']);
            for (let f = 0; f < 3600 && state() !== 'PLAY' && state() !== 'GAME_OVER'; f++) {
                o.run(['frames 1']);
            }
            if (state() === 'GAME_OVER') {
                o.run(['frames 120', 'tap button:Exit', 'frames 120', 'tap button:Play', 'until PLAY', 'frames 60']);
            }
        }
        return o.dump().score;
    });
}

export async function openGame(browser, {url, query = '', phone, init} = {}) {
    const page = await browser.newPage({phone, init});
    await page.goto(url + query);
    await untilReady(page);
    return page;
}

export async function untilReady(page) {
    await page.waitFor(() => !!(window.ozrith && window.ozrith.ready), null, {timeout: 90000});
    await page.evaluate(() => window.ozrith.ready.then(() => true));
}

export function dump(page) {
    return page.evaluate(() => window.ozrith.dump());
}

// Waits until fn(dump) holds in the page, where fn is given as the text of a function.
export async function untilDump(page, fn, timeout = 120000) {
    return page.waitFor((source) => {
        const d = window.ozrith && window.ozrith.dump && window.ozrith.dump();
        return d && new Function('return ' + source)()(d) ? d : null;
    }, fn.toString(), {timeout});
}

// Lets the page draw N more frames.
export function frames(page, n = 1) {
    return page.evaluate((n) => new Promise((resolve) => {
        const step = () => (n-- <= 0 ? resolve(true) : requestAnimationFrame(step));
        step();
    }), n);
}

// The world point (x, y) of the game in the page's CSS pixels: the camera shows the screen's
// height in world units across the canvas' height, centred, y up.
export function cssPoint(page, {x, y}) {
    return page.evaluate(({x, y}) => {
        const d = window.ozrith.dump();
        const canvas = document.querySelector('canvas');
        const box = canvas.getBoundingClientRect();
        const [w, h] = d.screen.pixels;
        const perUnit = h / d.screen.height;
        const scale = box.width / w;
        return {x: box.left + (w / 2 + x * perUnit) * scale, y: box.top + (h / 2 - y * perUnit) * scale};
    }, {x, y});
}

// Where a finger lets go to drop a die on board space X,Y (1..4): the space's centre is at
// (X - 2.5, Y - 2.5) in world units, and a held die floats 0.4 units above the finger.
export function dropPoint(x, y) {
    return {x: x - 2.5, y: y - 2.5 - 0.4};
}

export function button(d, text) {
    const found = d.buttons.find((b) => b.text.startsWith(text) && !b.disabled);
    if (!found) {
        throw new Error(`no button "${text}" among ${d.buttons.map((b) => b.text).join(', ')}`);
    }
    return found;
}

export function deckDie(d, slot) {
    const found = d.dice.find((die) => !die.placed && die.deckIndex === slot);
    if (!found) {
        throw new Error(`no die in deck slot ${slot}`);
    }
    return found;
}

// Taps a button once it has come to rest: a button sliding in is where the dump saw it only for
// that frame, and a slow page may draw several before the tap arrives.
export async function tapButton(page, text) {
    const at = await page.waitFor((text) => new Promise((resolve) => {
        const where = () => {
            const b = window.ozrith.dump().buttons.find((b) => b.text.startsWith(text) && !b.disabled);
            return b ? `${b.x},${b.y}` : null;
        };
        const first = where();
        let n = 3;
        const step = () => {
            if (n-- > 0) {
                requestAnimationFrame(step);
                return;
            }
            resolve(first !== null && where() === first ? first : null);
        };
        requestAnimationFrame(step);
    }), text);
    const [x, y] = at.split(',').map(Number);
    await page.tap(await cssPoint(page, {x, y}));
}

// ---- the saves in IndexedDB ---------------------------------------------------------------
// The game keeps its data folder in emscripten's IndexedDB file system: one database named after
// the folder, one record a file, keyed by its path.
const DATA_FOLDER = '/ozrith';

// The files of the data folder as stored, name -> bytes (as an array), from any page of the game's
// origin.
export function storedFiles(page) {
    return page.evaluate((folder) => new Promise((resolve, reject) => {
        const open = indexedDB.open(folder);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
            const db = open.result;
            const files = {};
            const cursor = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
            cursor.onsuccess = () => {
                const c = cursor.result;
                if (!c) {
                    db.close();
                    resolve(files);
                    return;
                }
                if (c.value.contents) {
                    files[String(c.key).slice(folder.length + 1)] = Array.from(c.value.contents);
                }
                c.continue();
            };
            cursor.onerror = () => reject(cursor.error);
        };
    }), DATA_FOLDER);
}

// Replaces one stored file's bytes, as a damaged disk or a meddling hand would. Do it from a page
// of the origin that is not running the game, or the game writes its own copy back over it.
export function storeFile(page, name, bytes) {
    return page.evaluate(({folder, name, bytes}) => new Promise((resolve, reject) => {
        const open = indexedDB.open(folder);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
            const db = open.result;
            const tx = db.transaction('FILE_DATA', 'readwrite');
            tx.objectStore('FILE_DATA').put({timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(bytes)},
                                            `${folder}/${name}`);
            tx.oncomplete = () => {
                db.close();
                resolve(true);
            };
            tx.onerror = () => reject(tx.error);
        };
    }), {folder: DATA_FOLDER, name, bytes});
}
