// The page's worker: runs one zarn-cli command of the engine above on the
// chosen files and posts back its outcome. A fresh worker serves each run, so
// nothing of one run (a passphrase, a result) stays for the next; a stop ends
// the worker.
//
// In:  {args: [...], files: {name: File}, secrets: {name: text or bytes}, result: bool,
//       language: "de" or "", catalogue: the language's compiled catalogue}
//      args name the files as /in/<name> and the secrets as /keys/<name>
// Out: {progress: text} now and then, then
//      {status, output, errors, result: {name, bytes} | null}
'use strict';

let engine = null;
// The engine's WebAssembly lies inlined in its script; without fetch the
// engine decodes it there and the worker has no way to ask for anything.
self.fetch = undefined;
self.ZarnProgress = text => self.postMessage({progress: text});

self.onmessage = async event => {
    const request = event.data;
    try {
        if (!engine)
            engine = await ZarnEngine({print: () => {}, printErr: () => {}});
        const FS = engine.FS;
        FS.mkdir('/in');
        // The chosen files are read in slices where they lie, never copied whole.
        FS.mount(engine.WORKERFS, {files: Object.values(request.files)}, '/in');
        FS.mkdir('/keys');
        for (const [name, text] of Object.entries(request.secrets || {})) {
            FS.writeFile('/keys/' + name, text);
            FS.chmod('/keys/' + name, 0o600);
        }
        FS.mkdir('/out');
        if (request.language) {
            const folder = '/zarn/share/locale/' + request.language + '/LC_MESSAGES';
            FS.mkdirTree(folder);
            FS.writeFile(folder + '/zarn.mo', request.catalogue);
            engine.ccall('ZarnUseLanguage', null, ['string'], [request.language]);
        }
        const status = engine.ccall('ZarnRun', 'number', ['string'], [request.args.join('\n')]);
        const output = engine.UTF8ToString(engine._ZarnOutput());
        const errors = engine.UTF8ToString(engine._ZarnErrors());
        let result = null;
        if (status === 0 && request.result) {
            const names = FS.readdir('/out').filter(name => name !== '.' && name !== '..');
            if (names.length === 1) {
                const bytes = FS.readFile('/out/' + names[0]);
                FS.unlink('/out/' + names[0]);
                result = {name: names[0], bytes};
            }
        }
        self.postMessage({status, output, errors, result}, result ? [result.bytes.buffer] : []);
    } catch (error) {
        self.postMessage({status: -1, output: '', errors: String(error), result: null});
    }
};
