// A small static file server for the web build.
//   node tools/serve.mjs [--host ADDRESS] [--port N] [DIR]   (defaults: 127.0.0.1, 8080, build/web)
// Text, scripts and the wasm are sent gzip-compressed when the browser accepts it, as a web host
// would; every response carries a validator and "no-cache", so a browser always revalidates and a
// new build is seen at once while an unchanged file costs a 304. Only GET and HEAD.
// As a module: startServer({root, host, port}) resolves to {server, url, stats, close()}; stats
// counts the bytes sent per path (bodies as sent, after compression).
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const MIME = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.txt': 'text/plain; charset=utf-8',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
    '.webp': 'image/webp',
    '.ico': 'image/x-icon',
    '.ogg': 'audio/ogg',
    '.mp3': 'audio/mpeg',
    '.woff2': 'font/woff2',
    '.woff': 'font/woff',
    '.ttf': 'font/ttf',
    '.otf': 'font/otf',
};
// Already compressed formats are sent as they are.
const COMPRESSIBLE = new Set(['.html', '.js', '.mjs', '.css', '.json', '.webmanifest', '.wasm', '.data', '.txt',
                              '.svg', '.ttf', '.otf']);

export function mimeType(file) {
    return MIME[path.extname(file).toLowerCase()] || 'application/octet-stream';
}

export async function startServer({root, host = '127.0.0.1', port = 0, log = false} = {}) {
    const base = path.resolve(root);
    const gzipped = new Map();  // file -> {mtimeMs, body}
    const stats = {bytes: 0, requests: 0, byPath: new Map()};

    function resolveFile(urlPath) {
        let rel;
        try {
            rel = decodeURIComponent(urlPath);
        } catch {
            return null;
        }
        const file = path.resolve(base, '.' + path.posix.normalize('/' + rel));
        if (file !== base && !file.startsWith(base + path.sep)) {
            return null;
        }
        return file;
    }

    // The path of a request as sent: a target such as "//" is a path here, not an address of
    // another host, and one that cannot be read at all is null.
    function requestPath(req) {
        try {
            return new URL('http://h' + (req.url.startsWith('/') ? '' : '/') + req.url).pathname;
        } catch {
            return null;
        }
    }

    function send(req, res, status, headers, body) {
        res.writeHead(status, headers);
        if (req.method === 'HEAD' || !body) {
            res.end();
            return;
        }
        res.end(body);
        stats.bytes += body.length;
        stats.requests += 1;
        const key = requestPath(req) ?? '';
        stats.byPath.set(key, (stats.byPath.get(key) || 0) + body.length);
    }

    const server = http.createServer((req, res) => {
        if (req.method !== 'GET' && req.method !== 'HEAD') {
            send(req, res, 405, {'Allow': 'GET, HEAD'});
            return;
        }
        const urlPath = requestPath(req);
        let file = urlPath === null ? null : resolveFile(urlPath);
        if (file === null) {
            send(req, res, 403, {'Content-Type': 'text/plain'}, Buffer.from('forbidden\n'));
            return;
        }
        let st;
        try {
            st = fs.statSync(file);
            if (st.isDirectory()) {
                file = path.join(file, 'index.html');
                st = fs.statSync(file);
            }
        } catch {
            send(req, res, 404, {'Content-Type': 'text/plain'}, Buffer.from('not found\n'));
            return;
        }
        const ext = path.extname(file).toLowerCase();
        const gzip = COMPRESSIBLE.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '');
        const etag = `"${st.size.toString(36)}-${Math.floor(st.mtimeMs).toString(36)}${gzip ? '-gz' : ''}"`;
        const headers = {
            'Content-Type': mimeType(file),
            'Cache-Control': 'no-cache',
            'ETag': etag,
            'Vary': 'Accept-Encoding',
        };
        if (req.headers['if-none-match'] === etag) {
            send(req, res, 304, headers);
            return;
        }
        let body = fs.readFileSync(file);
        if (gzip) {
            const cached = gzipped.get(file);
            if (cached && cached.mtimeMs === st.mtimeMs) {
                body = cached.body;
            } else {
                body = zlib.gzipSync(body, {level: 9});
                gzipped.set(file, {mtimeMs: st.mtimeMs, body});
            }
            headers['Content-Encoding'] = 'gzip';
        }
        headers['Content-Length'] = body.length;
        send(req, res, 200, headers, body);
        if (log) {
            console.log(`${req.method} ${req.url} ${body.length}`);
        }
    });

    await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, host, resolve);
    });
    // The big files at the top (the wasm and its loader) are compressed ahead, off the request
    // path, so the first visit does not wait for them.
    for (const name of fs.readdirSync(base)) {
        const file = path.join(base, name);
        if (COMPRESSIBLE.has(path.extname(name).toLowerCase()) && fs.statSync(file).isFile()) {
            const {mtimeMs} = fs.statSync(file);
            zlib.gzip(fs.readFileSync(file), {level: 9}, (err, body) => {
                if (!err && !gzipped.has(file)) {
                    gzipped.set(file, {mtimeMs, body});
                }
            });
        }
    }
    const address = server.address();
    const shownHost = address.family === 'IPv6' ? `[${address.address}]` : address.address;
    return {
        server,
        stats,
        url: `http://${shownHost}:${address.port}/`,
        close: () => new Promise((resolve) => {
            server.closeAllConnections();
            server.close(() => resolve());
        }),
    };
}

function parseArgs(argv) {
    const options = {root: 'build/web', host: '127.0.0.1', port: 8080, log: false};
    for (let i = 0; i < argv.length; i++) {
        const a = argv[i];
        const value = () => {
            if (i + 1 >= argv.length) {
                throw new Error(`${a} needs a value`);
            }
            return argv[++i];
        };
        if (a === '--host') {
            options.host = value();
        } else if (a === '--port') {
            options.port = Number(value());
            if (!Number.isInteger(options.port) || options.port < 0 || options.port > 65535) {
                throw new Error(`bad port: ${argv[i]}`);
            }
        } else if (a === '--log') {
            options.log = true;
        } else if (a.startsWith('-')) {
            throw new Error(`unknown option ${a}`);
        } else {
            options.root = a;
        }
    }
    return options;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    let options;
    try {
        options = parseArgs(process.argv.slice(2));
        if (!fs.existsSync(path.join(options.root, 'index.html'))) {
            throw new Error(`no index.html in ${options.root}: build the web preset first`);
        }
    } catch (e) {
        console.error(`serve: ${e.message}`);
        process.exit(2);
    }
    try {
        const s = await startServer(options);
        console.log(`Ozrith is served at ${s.url}  (Ctrl+C stops)`);
        if (options.host === '0.0.0.0' || options.host === '::') {
            // Every address: name the ones a phone on the same network can reach.
            const port = s.server.address().port;
            for (const nets of Object.values(os.networkInterfaces())) {
                for (const net of nets || []) {
                    if (net.family === 'IPv4' && !net.internal) {
                        console.log(`  on the local network: http://${net.address}:${port}/`);
                    }
                }
            }
        }
    } catch (e) {
        console.error(`serve: cannot listen on ${options.host}:${options.port}: ${e.code || e.message}`);
        process.exit(1);
    }
}
