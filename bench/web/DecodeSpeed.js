// node DecodeSpeed.js ENGINE FILE ROUNDS [ARG...]: the page's engine (the
// WebAssembly of zarn.html) decoding FILE from memory into memory, as the
// page does: a fresh engine for every run. Prints the median seconds of
// ROUNDS runs. ARGs go to decode; one that names a file (a passphrase file)
// is read into the engine's /keys/pass.
'use strict';
const fs = require('fs');
const [engine, file, rounds, ...extra] = process.argv.slice(2);
const ZarnEngine = require(engine);
const source = fs.readFileSync(file);

async function Round()
{
    const m = await ZarnEngine({print: () => {}, printErr: () => {}});
    m.FS.mkdir('/in');
    m.FS.mkdir('/keys');
    m.FS.mkdir('/out');
    m.FS.writeFile('/in/source.zrn', source);
    const args = extra.map(arg => {
        if (!fs.existsSync(arg))
            return arg;
        m.FS.writeFile('/keys/pass', fs.readFileSync(arg));
        m.FS.chmod('/keys/pass', 0o600);
        return '/keys/pass';
    });
    const start = process.hrtime.bigint();
    const status = m.ccall('ZarnRun', 'number', ['string'],
                           [['decode', '-T', '1', '-q', ...args, '-t', '/out', '/in/source.zrn'].join('\n')]);
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    if (status !== 0)
        throw new Error('decode failed: ' + m.UTF8ToString(m._ZarnErrors()));
    return seconds;
}

(async () => {
    const times = [];
    for (let round = 0; round < Number(rounds); ++round)
        times.push(await Round());
    times.sort((a, b) => a - b);
    console.log(times[Math.floor(times.length / 2)].toFixed(3));
})();
