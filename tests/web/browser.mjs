// What the browser tests and the web benchmark share: Debian's chromium driven by playwright-core,
// a phone context, the build served on 127.0.0.1, and the way from the game's world units to the
// page's CSS pixels.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';

import {startServer} from '../../tools/serve.mjs';

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const BUILD = process.env.OZRITH_WEB_BUILD || path.join(REPO, 'build/web');

export function findChromium() {
    if (process.env.CHROMIUM_PATH) {
        return process.env.CHROMIUM_PATH;
    }
    for (const name of ['chromium', 'chromium-browser']) {
        try {
            const found = execFileSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).trim();
            if (found) {
                return found;
            }
        } catch {
            // not on PATH
        }
    }
    throw new Error('chromium is not on PATH (apt-get install chromium, or set CHROMIUM_PATH)');
}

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

export const PHONES = {
    narrow: {width: 390, height: 844, deviceScaleFactor: 3},
    wide: {width: 412, height: 915, deviceScaleFactor: 2.625},
};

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

export function launch(extraArgs = []) {
    return chromium.launch({executablePath: findChromium(), headless: true, args: [...CHROMIUM_ARGS, ...extraArgs]});
}

// A browser whose profile (IndexedDB, the offline cache) lives in its own scratch folder.
export async function launchPersistent(extraArgs = [], context = phoneContext()) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ozrith-profile-'));
    const browserContext = await chromium.launchPersistentContext(
        profile, {executablePath: findChromium(), headless: true, args: [...CHROMIUM_ARGS, ...extraArgs], ...context});
    const close = browserContext.close.bind(browserContext);
    browserContext.close = async () => {
        await close();
        fs.rmSync(profile, {recursive: true, force: true});
    };
    return browserContext;
}

export function serveBuild(root = BUILD) {
    if (!fs.existsSync(path.join(root, 'index.html'))) {
        throw new Error(`no web build in ${root}: cmake --preset web && cmake --build --preset web`);
    }
    return startServer({root, host: '127.0.0.1', port: 0});
}

// Every console message and page error, to check that a page ran clean.
export function watchConsole(page) {
    const messages = [];
    page.on('console', (m) => messages.push({type: m.type(), text: m.text()}));
    page.on('pageerror', (e) => messages.push({type: 'pageerror', text: e.message}));
    return {
        messages,
        errors: () => messages.filter((m) => m.type === 'error' || m.type === 'pageerror').map((m) => m.text),
    };
}
