// The web page in a real browser: headless Chromium opens pages that fretwright wrote from
// file:// paths and checks that alphaTab draws every bar, that nothing reaches the console as
// an error, that play starts the player and moves the cursor, and that tempo, loop, the part
// choice and hostile texts work as they should. Exit 77 (skipped) without Chromium, without
// web/node_modules or without a renderer built into fretwright.
//   node check_page.mjs --fretwright BIN --web WEB_DIR --example example.mid --scratch DIR [--chromium PATH]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, arg, i, all) => {
  if (arg.startsWith('--')) pairs.push([arg.slice(2), all[i + 1]]);
  return pairs;
}, []));
for (const key of ['fretwright', 'web', 'example', 'scratch']) args[key] = path.resolve(args[key]);
const chromium = args.chromium ?? '/usr/bin/chromium';
const skip = (why) => {
  console.log(`SKIP: ${why}`);
  process.exit(77);
};
if (!fs.existsSync(chromium)) skip(`no ${chromium}`);
if (!fs.existsSync(path.join(args.web, 'node_modules', 'puppeteer-core'))) skip(`no ${args.web}/node_modules (npm ci)`);
const puppeteer = createRequire(path.join(args.web, 'package.json'))('puppeteer-core');

fs.mkdirSync(args.scratch, { recursive: true });
const scratch = fs.mkdtempSync(path.join(args.scratch, 'run-'));
const failures = [];
const check = (ok, what) => {
  if (!ok) failures.push(what);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
};

// --- MIDI files of our own --------------------------------------------------------------------
const varlen = (n) => {
  const bytes = [n & 0x7f];
  while ((n >>= 7) > 0) bytes.unshift((n & 0x7f) | 0x80);
  return bytes;
};
const meta = (type, data) => [0xff, type, ...varlen(data.length), ...data];
const latin = (text) => [...Buffer.from(text, 'latin1')];
// One track: its name, texts at tick 0, then `bars` bars of 4/4 quarters climbing from `low`.
const track = ({ name, texts = [], bars, low, tempo = false }) => {
  const events = [0, ...meta(0x03, name)];
  for (const [type, bytes] of texts) events.push(0, ...meta(type, bytes));
  if (tempo) events.push(0, ...meta(0x51, [0x07, 0xa1, 0x20]), 0, ...meta(0x58, [4, 2, 24, 8]));
  for (let i = 0; i < bars * 4; ++i) {
    const pitch = low + (i % 12);
    events.push(0, 0x90, pitch, 80, ...varlen(480), 0x80, pitch, 0);
  }
  events.push(0, ...meta(0x2f, []));
  const length = events.length;
  return [0x4d, 0x54, 0x72, 0x6b, length >>> 24, (length >> 16) & 255, (length >> 8) & 255, length & 255, ...events];
};
const midi = (tracks) =>
  Buffer.from([0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 1, 0, tracks.length, 0x01, 0xe0, ...tracks.flat()]);

const hostile = '</script><script>window.pwned = 1</script><!-- "quoted" \'single\' & <b>bold</b>';
const hostileBytes = [...latin(hostile), 0x07, 0x00, 0x1b, 0xff, 0xfe, 0xc3];
const fixtures = {
  'two parts.mid': midi([
    track({ name: latin('Lead'), bars: 5, low: 64, tempo: true }),
    track({ name: latin('Bass line'), bars: 5, low: 40 }),
  ]),
  // The file name itself is hostile too.
  'x"<b>&\'.mid': midi([
    track({
      name: hostileBytes,
      texts: [[0x02, hostileBytes], [0x01, latin('<img src=x onerror="window.pwned=2">')], [0x01, [0xe2, 0x80, 0xa8]]],
      bars: 3,
      low: 52,
      tempo: true,
    }),
  ]),
};
const sources = path.join(scratch, 'midi');
fs.mkdirSync(path.join(sources, 'deep', 'er'), { recursive: true });
fs.copyFileSync(args.example, path.join(sources, 'example.mid'));
for (const [name, bytes] of Object.entries(fixtures)) fs.writeFileSync(path.join(sources, 'deep', 'er', name), bytes);

// --- fretwright writes the pages ----------------------------------------------------------------
const run = (argv) => {
  try {
    return { status: 0, out: execFileSync(args.fretwright, argv, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }) };
  } catch (e) {
    return { status: e.status, out: `${e.stdout}${e.stderr}` };
  }
};
const single = path.join(scratch, 'single');
fs.mkdirSync(single);
const pagesOf = {};
for (const [from, to] of [['example.mid', 'example.html'], ['deep/er/two parts.mid', 'two parts.html'],
                          ['deep/er/x"<b>&\'.mid', 'hostile.htm']]) {
  const result = run(['convert', '-q', path.join(sources, from), '-o', path.join(single, to)]);
  if (result.status !== 0 && /not in this build/.test(result.out)) skip(result.out.trim());
  check(result.status === 0, `convert ${from} to ${to} ${result.out.trim()}`);
  pagesOf[to] = path.join(single, to);
}
const batchDir = path.join(scratch, 'batch');
const batch = run(['batch', '-j', '2', sources, '--out', batchDir, '--format', 'html']);
check(batch.status === 0, `batch --format html ${batch.out.trim()}`);
const shared = fs.readdirSync(path.join(batchDir, 'fretwright-page')).sort();
check(JSON.stringify(shared) === JSON.stringify(['LICENSES.txt', 'alphaTab.js', 'assets.js']),
      `one shared renderer folder (${shared})`);
const sharedPage = path.join(batchDir, 'deep', 'er', 'two parts.html');
check(fs.statSync(sharedPage).size < 100000, 'a batch page holds no renderer of its own');

// --- the browser ----------------------------------------------------------------------------------
const browserArgs = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${path.join(scratch, 'profile')}`];
if (process.getuid?.() === 0) browserArgs.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: browserArgs });

const requests = [];
async function open(file) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('request', (request) => {
    if (!/^(file|data|blob):/.test(request.url())) requests.push(request.url());
  });
  await page.goto(`file://${file.split('/').map(encodeURIComponent).join('/')}`);
  await page.waitForFunction(() => document.getElementById('score').hasAttribute('data-rendered-bars') ||
                                   /^alphaTab|not found/.test(document.getElementById('status').textContent),
                             { timeout: 60000 });
  return { page, errors };
}

// Every bar drawn: the writer's count, alphaTab's score, its layout, and the page's own line.
async function checkBars(page, name, bars) {
  const seen = await page.evaluate(() => ({
    written: JSON.parse(document.getElementById('fretwright-score').textContent).bars,
    model: window.fretwrightPage.api.score.masterBars.length,
    laid: window.fretwrightPage.api.boundsLookup.staffSystems.reduce((n, system) => n + system.bars.length, 0),
    shown: document.getElementById('score').getAttribute('data-rendered-bars'),
    status: document.getElementById('status').textContent,
    notation: window.fretwrightPage.api.score.tracks.every((t) => t.staves.every((s) => s.showStandardNotation && s.showTablature)),
  }));
  check(seen.written === bars && seen.model === bars && seen.laid === bars && seen.shown === String(bars) &&
        seen.status === `${bars} bars`, `${name}: ${bars} bars drawn ${JSON.stringify(seen)}`);
  check(seen.notation, `${name}: notation and tab`);
}

async function checkPlayer(page, name) {
  await page.waitForFunction(() => !document.getElementById('play').disabled, { timeout: 60000 });
  const cursor = () => page.evaluate(() => document.querySelector('.at-cursor-beat')?.style.transform ?? null);
  const before = await cursor();
  await page.click('#play');
  await page.waitForFunction(() => window.fretwrightPage.api.tickPosition > 0, { timeout: 20000 });
  await new Promise((resolve) => setTimeout(resolve, 700));
  const after = await cursor();
  const state = await page.evaluate(() => [window.fretwrightPage.api.playerState, document.getElementById('play').textContent]);
  check(state[0] === 1 && state[1] === 'Pause', `${name}: play starts the player (${state})`);
  check(before !== null && after !== null && before !== after, `${name}: the cursor moves (${before} -> ${after})`);
  await page.click('#play');
  await page.waitForFunction(() => window.fretwrightPage.api.playerState === 0, { timeout: 10000 });
  await page.select('#speed', '0.5');
  await page.click('#loop');
  const controls = await page.evaluate(() => [window.fretwrightPage.api.playbackSpeed, window.fretwrightPage.api.isLooping]);
  check(controls[0] === 0.5 && controls[1] === true, `${name}: tempo and loop reach the player (${controls})`);
}

{
  const { page, errors } = await open(pagesOf['example.html']);
  await checkBars(page, 'example', 4);
  await checkPlayer(page, 'example');
  check(errors.length === 0, `example: no error in the console ${errors}`);
  await page.close();
}
for (const [name, file] of [['two parts', pagesOf['two parts.html']], ['two parts from the batch', sharedPage]]) {
  const { page, errors } = await open(file);
  await checkBars(page, name, 5);
  const parts = await page.$$eval('#part option', (options) => options.map((o) => o.textContent));
  check(JSON.stringify(parts) === JSON.stringify(['All parts', 'Lead', 'Bass line']), `${name}: part choice ${parts}`);
  await page.evaluate(() => {
    document.getElementById('score').removeAttribute('data-rendered-bars');
  });
  await page.select('#part', '1');
  await page.waitForFunction(() => document.getElementById('score').hasAttribute('data-rendered-bars'));
  const tracks = await page.evaluate(() => window.fretwrightPage.api.tracks.map((t) => t.name));
  check(JSON.stringify(tracks) === JSON.stringify(['Bass line']), `${name}: one part drawn on its own (${tracks})`);
  await checkPlayer(page, name);
  check(errors.length === 0, `${name}: no error in the console ${errors}`);
  await page.close();
}
for (const [name, file] of [['hostile', pagesOf['hostile.htm']], ['hostile from the batch',
                                                                   path.join(batchDir, 'deep', 'er', 'x"<b>&\'.html')]]) {
  const { page, errors } = await open(file);
  await checkBars(page, name, 3);
  const seen = await page.evaluate(() => ({
    pwned: window.pwned ?? null,
    scripts: document.scripts.length,
    bold: document.querySelectorAll('b, img').length,
    title: document.title,
    heading: document.querySelector('h1').textContent,
    copyright: document.querySelector('.copyright').textContent,
    track: window.fretwrightPage.api.score.tracks[0].name,
  }));
  check(seen.pwned === null && seen.scripts === 4 && seen.bold === 0, `${name}: no text runs or adds markup ${JSON.stringify(seen)}`);
  check(seen.title.startsWith(hostile) && seen.heading === seen.title, `${name}: the title as the file's track names it`);
  check(seen.copyright.startsWith(hostile), `${name}: the copyright as text (${seen.copyright})`);
  check(seen.track.startsWith(hostile.slice(0, 20)), `${name}: the part's name reaches alphaTab (${seen.track})`);
  await checkPlayer(page, name);
  check(errors.length === 0, `${name}: no error in the console ${errors}`);
  await page.close();
}
{
  const page = await browser.newPage();
  await page.goto(`file://${batchDir}/index.html`);
  const links = await page.$$eval('a', (anchors) => anchors.map((a) => [decodeURIComponent(new URL(a.href).pathname), a.textContent]));
  const missing = links.filter(([file]) => !fs.existsSync(file));
  check(links.length === 3 && missing.length === 0, `index: a link to every page (${JSON.stringify(links)})`);
  const rows = await page.$$eval('tbody tr', (trs) => trs.map((tr) => tr.textContent));
  check(rows.some((row) => /Lead: E2 A2 D3 G3 B3 E4, 20 notes/.test(row)), `index: parts and playability (${rows})`);
  await page.close();
}
check(requests.length === 0, `no request leaves the disk (${requests})`);

await browser.close();
fs.rmSync(scratch, { recursive: true, force: true });
if (failures.length > 0) {
  console.log(`${failures.length} checks failed`);
  process.exit(1);
}
console.log('all checks passed');
