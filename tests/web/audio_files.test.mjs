// Both encodings of every sound decode in the browser to the samples that were rendered: the MP3
// fallback has neither the encoder's lead-in nor its padding, so a music loop wraps without a gap.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {eachEngine, launch, REPO} from './browser.mjs';
import {startServer} from '../../tools/serve.mjs';

const AUDIO = path.join(REPO, 'assets/audio');
// The number of samples an OGG file holds: the granule position of its last page.
function oggSamples(file) {
    const bytes = fs.readFileSync(file);
    const last = bytes.lastIndexOf(Buffer.from('OggS'));
    return Number(bytes.readBigInt64LE(last + 6));
}

let server;
before(async () => {
    server = await startServer({root: AUDIO});
});
after(async () => {
    await server?.close();
});

eachEngine((engine) => {
    let browser;
    before(async () => {
        browser = await launch(engine);
    });
    after(async () => {
        await browser?.close();
    });

    test(`${engine}: every sound has an MP3 twin that decodes to its exact length, and the loops lose nothing`, async () => {
        const names = fs.readdirSync(AUDIO).filter((f) => f.endsWith('.ogg')).map((f) => f.slice(0, -4));
        assert.ok(names.includes('game_music') && names.includes('title_music'), names.join());
        const page = await browser.newPage();
        await page.goto(server.url + 'missing-page');  // any page of the origin will do
        for (const name of names) {
            assert.ok(fs.existsSync(path.join(AUDIO, name + '.mp3')), `${name}.mp3 is missing`);
            const [ogg, mp3] = await page.evaluate(async (name) => {
                const decode = async (file) => {
                    const bytes = await (await fetch(file)).arrayBuffer();
                    const buffer = await new OfflineAudioContext(1, 1, 44100).decodeAudioData(bytes);
                    const samples = buffer.getChannelData(0);
                    let sum = 0;
                    for (const s of samples) sum += s * s;
                    // The first and last few milliseconds are where a lead-in or padding would show.
                    const edge = (from, to) => samples.subarray(from, to).reduce((m, s) => Math.max(m, Math.abs(s)), 0);
                    return {length: buffer.length, rate: buffer.sampleRate, rms: Math.sqrt(sum / samples.length),
                            head: edge(0, 256), tail: edge(samples.length - 256, samples.length)};
                };
                return [await decode(name + '.ogg'), await decode(name + '.mp3')];
            }, name);
            assert.equal(mp3.rate, ogg.rate, name);
            const rendered = oggSamples(path.join(AUDIO, name + '.ogg'));
            assert.equal(mp3.length, rendered, `${name}: the MP3 decodes to ${mp3.length} samples of ${rendered}`);
            assert.ok(Math.abs(mp3.rms - ogg.rms) < 0.15 * ogg.rms, `${name}: level ${mp3.rms} against ${ogg.rms}`);
            if (name.endsWith('_music')) {
                // (The browser's Vorbis decoder drops up to a block at the very end of a short cue,
                // which nobody hears; of a loop it must keep every sample.)
                // (WebKitGTK's GStreamer decoder hands back one sample past the last page's
                // granule position: 23 µs, nothing anyone hears at the seam.)
                const slack = engine === 'webkit' ? 1 : 0;
                assert.ok(ogg.length >= rendered && ogg.length <= rendered + slack,
                          `${name}: the OGG decodes to ${ogg.length} samples of ${rendered}`);
                // A loop is sound from its first sample to its last: silence there would be a gap.
                assert.ok(mp3.head > 0.01 && mp3.tail > 0.01, `${name}: edges ${mp3.head} ${mp3.tail}`);
            }
        }
        await page.close();
    });
});
