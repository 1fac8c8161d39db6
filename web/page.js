// The page: a chosen (or dropped) file is described, opened or made into a
// ZARN file by zarn-cli's engine, which runs in a worker built from the
// script text beside this one. Nothing leaves the page.
'use strict';

(() => {
const $ = id => document.getElementById(id);
const texts = JSON.parse($('texts').textContent);
const language = (navigator.languages || [navigator.language || 'en'])
    .map(tag => tag.toLowerCase().split('-')[0]).find(tag => tag === 'en' || texts.page[tag]) || 'en';
const catalogue = language === 'en' ? {} : texts.page[language];
// A text of the programs' catalogue in the page's language.
const T = english => catalogue[english] || english;
// The engine's own catalogue for that language (a compiled .mo), or none.
const engineCatalogue = language === 'en' ? null : Uint8Array.from(atob(texts.catalogues[language] || ''),
                                                                    c => c.charCodeAt(0));

const engineText = $('engine').textContent;
const workerUrl = URL.createObjectURL(new Blob([engineText], {type: 'text/javascript'}));

let source = null;     // the chosen File
let worker = null;     // the run going on
let saveUrl = null;
let kind = '';         // the chosen file's type, as info words it

document.documentElement.lang = language;
for (const node of document.querySelectorAll('[data-text]'))
    node.textContent = T(node.dataset.text);

function SetStatus(text, busy)
{
    $('status').textContent = text;
    $('stop').hidden = !busy;
    for (const id of ['open', 'make', 'file', 'identity'])
        $(id).disabled = busy || (id !== 'file' && id !== 'identity' && !source);
}

function ClearResult()
{
    const save = $('save');
    save.hidden = true;
    save.removeAttribute('href');
    save.removeAttribute('download');
    save.textContent = '';
    if (saveUrl)
        URL.revokeObjectURL(saveUrl);
    saveUrl = null;
}

function OfferResult(result)
{
    saveUrl = URL.createObjectURL(new Blob([result.bytes], {type: 'application/octet-stream'}));
    const save = $('save');
    save.href = saveUrl;
    save.download = result.name;
    save.textContent = T('Save %s').replace('%s', result.name);
    save.hidden = false;
}

// zarn-cli's lines on standard error, without its name in front, its advice
// for the command line, and the engine's folders: the files under the names
// they were chosen by.
function Message(errors)
{
    const identity = $('identity').files[0];
    return errors.split('\n').filter(line => line.trim() !== '' && !line.includes("'zarn-cli --help'"))
        .map(line => line.replace(/^zarn-cli: /, '').replace(/\/(in|out)\//g, '')
            .replace(/\/keys\/identity/g, identity ? identity.name : 'identity')
            .replace(/\/keys\/recipients/g, T('Recipients')))
        .join('\n');
}

// Runs zarn-cli `args` in a fresh worker; resolves with its outcome.
function Run(args, secrets, withResult, progressText)
{
    return new Promise(resolve => {
        worker = new Worker(workerUrl);
        const mine = worker;
        worker.onmessage = event => {
            if (mine !== worker)
                return;
            const reply = event.data;
            if ('progress' in reply) {
                const percent = /(\d+)%/.exec(reply.progress);
                const what = reply.progress.replace(/^[^:]*: /, '').replace(/\s*\[.*$/, '').trim();
                SetStatus((what || progressText) + (percent ? ' ' + percent[1] + '%' : '...'), true);
                return;
            }
            worker.terminate();
            worker = null;
            resolve(reply);
        };
        worker.onerror = event => {
            if (mine !== worker)
                return;
            event.preventDefault();
            worker.terminate();
            worker = null;
            resolve({status: -1, output: '', errors: String(event.message || 'Operation failed.'), result: null});
        };
        SetStatus(progressText + '...', true);
        worker.postMessage({args, files: {source}, secrets, result: withResult,
                            language: engineCatalogue ? language : '', catalogue: engineCatalogue});
    });
}

// What the chosen file is: zarn-cli's info, as the dialog shows it.
async function Describe()
{
    const about = $('about');
    about.replaceChildren();
    kind = '';
    const reply = await Run(['info', '/in/' + source.name], {}, false, T('Reading'));
    if (reply.status !== 0) {
        SetStatus(Message(reply.errors) || T('Operation failed.'), false);
        return;
    }
    // info's fields (labelled in the engine's language) under the page's labels.
    const shown = new Map([
        [T('file type'), T('File type:')], [T('size'), T('Size:')], [T('stored name'), T('Stored name:')],
        [T('encoded'), T('Encoded:')], [T('message'), T('Message:')], [T('protection'), T('Protection:')],
        [T('check'), T('Check:')], [T('begin line'), T('Begin line:')],
    ]);
    for (const line of reply.output.split('\n')) {
        const field = /^  ([^:]+):\s+(.*)$/.exec(line);
        if (!field || !shown.has(field[1]))
            continue;
        if (field[1] === T('file type'))
            kind = field[2];
        const term = document.createElement('dt');
        term.textContent = shown.get(field[1]);
        const value = document.createElement('dd');
        value.textContent = field[2];
        about.append(term, value);
    }
    SetStatus('', false);
}

function Choose(file)
{
    if (worker)
        return;
    source = file;
    ClearResult();
    $('chosen').textContent = file ? file.name : '';
    if (file)
        Describe();
    else
        SetStatus('', false);
}

// The keys for opening: the passphrase as typed (for a file that needs one,
// none is an empty one, which opens nothing) and the identity chosen.
async function Keys()
{
    const secrets = {};
    const args = [];
    const passphrase = $('passphrase').value;
    const protectedKind = kind.replace(T('unscrambled'), '');
    if (passphrase !== '' || protectedKind.includes(T('scrambled')) || protectedKind.includes(T('encrypted'))) {
        secrets.passphrase = passphrase + '\n';
        args.push('--passphrase-file', '/keys/passphrase');
    }
    const identity = $('identity').files[0];
    if (identity) {
        secrets.identity = new Uint8Array(await identity.arrayBuffer());
        args.push('-i', '/keys/identity');
    }
    return {secrets, args};
}

function Finish(reply)
{
    if (reply.status === 0 && reply.result) {
        OfferResult(reply.result);
        SetStatus(T('Operation successful.'), false);
    } else {
        SetStatus(Message(reply.errors) || T('Operation failed.'), false);
    }
}

async function Open()
{
    ClearResult();
    if (kind.includes(T('encrypted to recipients')) && !$('identity').files[0]) {
        SetStatus(T('Operation failed.') + ' ' + T('There is no identity of yours to open this file with.'), false);
        return;
    }
    SetStatus(T('Decoding') + '...', true);
    const {secrets, args} = await Keys();
    Finish(await Run(['decode', '-T', '1', ...args, '-t', '/out', '/in/' + source.name], secrets, true,
                     T('Decoding')));
}

async function Make()
{
    ClearResult();
    const args = ['encode', '-T', '1'];
    const secrets = {};
    const recipients = $('recipients').value.split('\n').map(line => line.trim()).filter(line => line !== '');
    const passphrase = $('passphrase').value;
    const encrypt = $('encrypt').checked;
    if (recipients.length > 0) {
        secrets.recipients = recipients.join('\n') + '\n';
        args.push('-R', '/keys/recipients');
    } else if (passphrase !== '') {
        const again = $('passphrase2').value;
        if ((encrypt || again !== '') && again !== passphrase) {
            SetStatus(T('the two passphrases differ'), false);
            return;
        }
        secrets.passphrase = passphrase + '\n';
        args.push('--passphrase-file', '/keys/passphrase');
        if (encrypt)
            args.push('-e');
    } else if (encrypt) {
        SetStatus(T('Encrypting needs a passphrase or recipients.'), false);
        return;
    }
    if (!$('compress').checked)
        args.push('--no-compress');
    if ($('uuencode').checked)
        args.push('-u');
    const message = $('message').value;
    if (message !== '')
        args.push('-m', message);
    Finish(await Run([...args, '-t', '/out', '/in/' + source.name], secrets, true, T('Encoding')));
}

function Stop()
{
    if (!worker)
        return;
    worker.terminate();
    worker = null;
    SetStatus(T('Operation stopped.'), false);
}

$('file').addEventListener('change', () => Choose($('file').files[0] || null));
$('open').addEventListener('click', () => { if (source && !worker) Open(); });
$('make').addEventListener('click', () => { if (source && !worker) Make(); });
$('stop').addEventListener('click', Stop);
$('identity').addEventListener('change', ClearResult);
for (const target of [document.body]) {
    target.addEventListener('dragover', event => { event.preventDefault(); document.body.classList.add('dropping'); });
    target.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
    target.addEventListener('drop', event => {
        event.preventDefault();
        document.body.classList.remove('dropping');
        const file = event.dataTransfer.files[0];
        if (file)
            Choose(file);
    });
}
SetStatus('', false);
})();
