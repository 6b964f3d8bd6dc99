// The site's own tools: the static server and the stamp that makes the build an offline app.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {describe, test} from 'node:test';
import zlib from 'node:zlib';

import {REPO} from './browser.mjs';
import {startServer} from '../../tools/serve.mjs';

function scratch(files) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ozrith-site-'));
    for (const [name, body] of Object.entries(files)) {
        fs.mkdirSync(path.dirname(path.join(dir, name)), {recursive: true});
        fs.writeFileSync(path.join(dir, name), body);
    }
    return dir;
}

// A raw request: the path goes out exactly as written, dots and all.
function get(url, rawPath, headers = {}) {
    const {hostname, port} = new URL(url);
    return new Promise((resolve, reject) => {
        http.get({hostname, port, path: rawPath, headers}, (res) => {
            const chunks = [];
            res.on('data', (c) => chunks.push(c));
            res.on('end', () => resolve({status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks)}));
        }).on('error', reject);
    });
}

describe('serve.mjs', () => {
    test('types, compression, revalidation, and nothing outside its folder', async () => {
        const wasm = Buffer.concat([Buffer.from('\0asm\x01\0\0\0'), Buffer.alloc(4000)]);
        const root = scratch({'index.html': '<p>game</p>', 'ozrith.wasm': wasm, 'a/b.mp3': 'ID3', 'manifest.webmanifest': '{}'});
        const secret = path.join(path.dirname(root), path.basename(root) + '-secret.txt');
        fs.writeFileSync(secret, 'secret');
        const server = await startServer({root});
        try {
            assert.ok(server.url.startsWith('http://127.0.0.1:'));
            const types = {'/': 'text/html; charset=utf-8', '/ozrith.wasm': 'application/wasm', '/a/b.mp3': 'audio/mpeg',
                           '/manifest.webmanifest': 'application/manifest+json'};
            for (const [p, type] of Object.entries(types)) {
                assert.equal((await get(server.url, p)).headers['content-type'], type, p);
            }
            const gz = await get(server.url, '/ozrith.wasm', {'Accept-Encoding': 'gzip, br'});
            assert.equal(gz.headers['content-encoding'], 'gzip');
            assert.deepEqual(zlib.gunzipSync(gz.body), wasm);
            assert.ok(gz.body.length < wasm.length / 4);
            assert.equal((await get(server.url, '/a/b.mp3', {'Accept-Encoding': 'gzip'})).headers['content-encoding'], undefined);
            assert.equal((await get(server.url, '/ozrith.wasm', {'If-None-Match': gz.headers.etag, 'Accept-Encoding': 'gzip'})).status, 304);
            assert.equal((await get(server.url, '/missing.js')).status, 404);
            const outside = '/../' + path.basename(secret);
            for (const p of [outside, outside.replaceAll('.', '%2e'), '/%2e%2e%2f' + path.basename(secret), '/a/../../' + path.basename(secret),
                             '//', '//..' + outside, '/%']) {
                const r = await get(server.url, p);
                assert.ok(!r.body.toString().includes('secret'), `${p} reached outside`);
            }
            // None of them stopped the server.
            assert.equal((await get(server.url, '/')).status, 200);
        } finally {
            await server.close();
            fs.rmSync(root, {recursive: true, force: true});
            fs.rmSync(secret);
        }
    });
});

describe('web_pwa.py', () => {
    const page = '<html><head>\n  <!-- BEGIN installable app -->\n  <!-- END installable app -->\n</head><body></body></html>\n';
    const worker = fs.readFileSync(path.join(REPO, 'web/sw.js'), 'utf8');
    const stamp = (dir) => spawnSync('python3', [path.join(REPO, 'tools/web_pwa.py'), dir], {encoding: 'utf8'});
    const stamped = (dir) => {
        const sw = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
        return {build: JSON.parse(/^const BUILD = (.*); \/\/ @build$/m.exec(sw)[1]), files: JSON.parse(/^const FILES = (.*); \/\/ @files$/m.exec(sw)[1])};
    };

    test('lists the served files under a name that changes with any of them, and registers the worker once', () => {
        const dir = scratch({'index.html': page, 'sw.js': worker, 'ozrith.wasm': 'w', 'assets/audio/a b.ogg': 'o',
                             'CMakeCache.txt': 'x', 'CMakeFiles/x.js': 'x', 'Makefile': 'x', 'compile_commands.json': '[]',
                             'libgame.a': 'x', 'web-include/json.hpp': 'x'});
        try {
            assert.equal(stamp(dir).status, 0);
            const first = stamped(dir);
            assert.deepEqual(first.files, ['./', 'assets/audio/a%20b.ogg', 'index.html', 'ozrith.wasm']);
            assert.match(first.build, /^[0-9a-f]{16}$/);
            // Run again on its own output: the same page, the same name.
            const html = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
            assert.equal(stamp(dir).status, 0);
            assert.equal(fs.readFileSync(path.join(dir, 'index.html'), 'utf8'), html);
            assert.equal(stamped(dir).build, first.build);
            assert.equal(html.match(/serviceWorker\.register/g).length, 1);
            assert.ok(html.includes('<link rel="manifest" href="manifest.webmanifest">'));
            // A build-system file does not count; a served one does.
            fs.writeFileSync(path.join(dir, 'Makefile'), 'changed');
            stamp(dir);
            assert.equal(stamped(dir).build, first.build);
            fs.writeFileSync(path.join(dir, 'ozrith.wasm'), 'w2');
            stamp(dir);
            assert.notEqual(stamped(dir).build, first.build);
        } finally {
            fs.rmSync(dir, {recursive: true, force: true});
        }
    });

    test('refuses a folder it cannot make an app of, with one line', () => {
        const cases = {
            'no worker': {'index.html': page},
            'no page': {'sw.js': worker},
            'no marked block': {'index.html': '<html></html>', 'sw.js': worker},
            'an unmarked worker': {'index.html': page, 'sw.js': 'self.x = 1;\n'},
        };
        for (const [name, files] of Object.entries(cases)) {
            const dir = scratch(files);
            try {
                const r = stamp(dir);
                assert.equal(r.status, 1, name);
                assert.match(r.stderr, /^web_pwa: [^\n]+\n$/, name);
            } finally {
                fs.rmSync(dir, {recursive: true, force: true});
            }
        }
        assert.equal(spawnSync('python3', [path.join(REPO, 'tools/web_pwa.py')]).status, 2);
    });
});
