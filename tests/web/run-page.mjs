// Opens the browser build's page in Debian's chromium, headless, and prints what the page writes to
// its console, one line each. Used by the web tests (tests/release/web_test.cpp).
//
//   node run-page.mjs --site DIR --profile DIR [--archive missing|damaged] STEP...
//   STEP: --script FILE   the page plays the script; the step ends at its "frames=N exit=C" line,
//                         once what it wrote is stored
//         --files         the page starts (a run of one frame) and prints each file of its working
//                         directory as "file PATH BASE64", as the browser's storage gave them back
//         --shot FILE     the page plays; once the game has run FRAMES frames (--frames, 150) the
//                         picture is written to FILE as PNG and the time from opening the page to the
//                         game's first frame is printed as "start-ms=N"
//
// Every step opens the page anew in the same browser profile, which is how a reload is tested. The
// page is served from DIR by a small server here. Chromium is found on PATH (chromium, then
// chromium-browser) or taken from KORIN_CHROMIUM.
import { launch } from 'puppeteer-core';
import { createServer } from 'node:http';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';

function fail(message) {
  console.error('run-page: ' + message);
  process.exit(2);
}

const args = process.argv.slice(2);
let site = null, profile = null, archive = 'served', frames = 150;
const steps = [];
for (let i = 0; i < args.length; ++i) {
  const a = args[i], value = args[i + 1];
  if (a === '--files') {
    steps.push({ script: '0 end\n', files: true });
    continue;
  }
  if (value === undefined) fail('missing value after ' + a);
  ++i;
  if (a === '--site') site = value;
  else if (a === '--profile') profile = value;
  else if (a === '--archive') archive = value;
  else if (a === '--frames') frames = Number(value);
  else if (a === '--script') steps.push({ script: readFileSync(value, 'utf8') });
  else if (a === '--shot') steps.push({ shot: value });
  else fail('unknown argument ' + a);
}
if (!site || !profile || steps.length === 0) fail('usage: --site DIR --profile DIR STEP...');

function findChromium() {
  if (process.env.KORIN_CHROMIUM) return process.env.KORIN_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' }).trim();
    } catch (e) { /* not this one */ }
  }
  fail('no chromium on PATH (scripts/install-deps.sh installs it; KORIN_CHROMIUM names another)');
}

// The site as a static host serves it; the archive can be left out or damaged.
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = createServer((request, response) => {
  const path = normalize(decodeURIComponent(new URL(request.url, 'http://host').pathname)).replace(/^\/+/, '');
  const file = join(site, path);
  if (path.includes('..') || !existsSync(file)) {
    response.writeHead(404);
    return response.end();
  }
  let body = readFileSync(file);
  if (path === 'tpabj.dat' && archive === 'missing') {
    response.writeHead(404);
    return response.end();
  }
  if (path === 'tpabj.dat' && archive === 'damaged') {
    body = Buffer.from(body);
    for (let at = 64; at < body.length; at += 997) body[at] ^= 0x5a;
  }
  response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
  response.end(body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = 'http://127.0.0.1:' + server.address().port + '/korin.html';

const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--autoplay-policy=user-gesture-required'];
if (process.getuid?.() === 0) flags.push('--no-sandbox');
const browser = await launch({
  executablePath: findChromium(), headless: true, userDataDir: profile, args: flags,
  defaultViewport: { width: 640, height: 480 },
});

let status = 0;
try {
  for (const step of steps) {
    const page = await browser.newPage();
    let done, ended;
    const finished = new Promise((resolve) => { done = resolve; });
    page.on('console', (message) => {
      const text = message.text();
      console.log(text);
      if (/^frames=\d+ exit=-?\d+$/.test(text)) ended = text, done();
    });
    page.on('pageerror', (error) => { console.log('pageerror: ' + error.message); done(); });
    const opened = Date.now();
    if (step.script !== undefined) {
      await page.goto(base + '?script=' + encodeURIComponent(step.script));
      // A page that hangs ends the step instead of the test's time.
      await Promise.race([finished, new Promise((resolve) => setTimeout(resolve, 300000))]);
      if (!ended) console.log('run-page: the script did not end'), status = 1;
      // What the run wrote is copied into IndexedDB after it ends.
      await page.waitForFunction('!persisting && !persistAgain', { polling: 50 });
      if (step.files) {
        const files = await page.evaluate(() => {
          const out = [];
          const walk = (dir) => {
            for (const name of FS.readdir(dir).sort()) {
              if (name === '.' || name === '..') continue;
              const path = dir + '/' + name;
              const mode = FS.lstat(path).mode;
              if (FS.isDir(mode)) walk(path);
              else if (!FS.isFile(mode)) out.push('file ' + path + ' (not a file)');
              else {
                const bytes = FS.readFile(path);
                let text = '';
                for (let at = 0; at < bytes.length; at += 8192)
                  text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
                out.push('file ' + path.slice('/korin/'.length) + ' ' + btoa(text));
              }
            }
          };
          walk('/korin');
          return out;
        });
        for (const line of files) console.log(line);
      }
    } else {
      await page.goto(base);
      const started = await page.waitForFunction('(Module.korinFrames || 0) > 0', { polling: 5 })
        .then(() => Date.now());
      console.log('start-ms=' + (started - opened));
      await page.waitForFunction('Module.korinFrames >= ' + frames, { polling: 20, timeout: 60000 });
      // The cost of the frames after the first second (the loading of the title is in that).
      console.log(await page.evaluate(() => {
        const t = Module.korinFrameMs.slice(60).sort((a, b) => a - b);
        const at = (q) => t[Math.min(t.length - 1, Math.floor(q * t.length))].toFixed(2);
        return 'frame-ms median=' + at(0.5) + ' p99=' + at(0.99) + ' max=' + at(1) + ' frames=' + t.length;
      }));
      const canvas = await page.$('#canvas');
      writeFileSync(step.shot, await canvas.screenshot({ type: 'png' }));
    }
    await page.close();
  }
} catch (e) {
  console.log('run-page: ' + e.message + (e.errno !== undefined ? ' errno ' + e.errno : ''));
  status = 1;
}
await browser.close();
server.close();
process.exit(status);
