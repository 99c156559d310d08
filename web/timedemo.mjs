// The page's speed against the native show's, measured in one run on this machine:
//
//   node timedemo.mjs SITE VELMORA DATA [RES]
//
// runs the native VELMORA --timedemo --resolution RES (default 320) with DATA, then the page in
// SITE (scripts/web.sh's output) as ?timedemo&res=RES in Debian's headless Chromium, and prints
// each part's mean, 99th percentile and worst step time for both, the whole runs' speed (times
// real time) and the compressed size of the page's .wasm plus data. Nothing is checked: the
// figures depend on the machine and its load (printed with them). VELMORA_CHROMIUM_ARGS adds
// words to Chromium's command line (say "--js-flags=--no-wasm-lazy-compilation" to compare
// the engine's ways of compiling).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { loadavg, setPriority, tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const [site, native, data, res = '320'] = process.argv.slice(2);
if (!site || !native || !data) {
  console.error('usage: node timedemo.mjs SITE VELMORA DATA [RES]');
  process.exit(2);
}
const chromium = process.env.VELMORA_CHROMIUM || '/usr/bin/chromium';

// "part frames mean 99% worst at" rows and the whole run's "N times real time".
function parse(text) {
  const parts = new Map();
  let speed = null;
  for (const line of text.split('\n')) {
    const row = line.trim().match(/^(\S+)\s+(\d+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)s$/);
    if (row) parts.set(row[1], { frames: +row[2], mean: +row[3], p99: +row[4], worst: +row[5], at: +row[6] });
    const whole = line.match(/([\d.]+) times real time/);
    if (whole) speed = +whole[1];
  }
  return { parts, speed, text };
}

console.log(`load average before: ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
const nativeRun = parse(execFileSync(native, ['--timedemo', '--resolution', res, '--data', data],
                                     { encoding: 'utf8', maxBuffer: 1 << 24 }));

const profile = mkdtempSync(join(tmpdir(), 'velmora-timedemo-'));
const server = await serve(site, 0);
const browser = await puppeteer.launch({
  // Over a pipe rather than a WebSocket, whose compression ran on node's threads.
  executablePath: chromium, headless: true, userDataDir: profile, pipe: true,
  protocolTimeout: 900000, // the page's whole run is one call
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync',
         ...(process.env.VELMORA_CHROMIUM_ARGS || '').split(' ').filter(Boolean)],
});
// This script's own threads (puppeteer's messages, node's collector) give way to the browser
// they measure: on two cores a burst of theirs took the page's core for 10 ms at a time. Called
// again once the page runs, for the threads made since.
function giveWay() {
  for (const task of readdirSync('/proc/self/task')) {
    try { setPriority(Number(task), 19); } catch { /* a thread that has ended */ }
  }
}
giveWay();
let pageRun;
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/?timedemo&res=${res}`,
                  { waitUntil: 'domcontentloaded', timeout: 120000 });
  giveWay();
  // One call that the page answers at the end, rather than a message a second to the page.
  await page.evaluate(() => new Promise((resolve) => {
    const check = setInterval(() => {
      if (window.velmora && window.velmora.done) {
        clearInterval(check);
        resolve();
      }
    }, 500);
  }));
  const { lines, status } = await page.evaluate(() => window.velmora);
  if (status !== 0)
    throw new Error(`the page ended with ${status}: ${lines.slice(-3).join(' | ')}`);
  pageRun = parse(lines.join('\n'));
} finally {
  await browser.close();
  server.closeAllConnections();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(`load average after: ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);

const f = (x) => (x === undefined ? '-' : x.toFixed(3));
console.log(`\n${'part'.padEnd(10)} ${'native mean'.padStart(11)} ${'99%'.padStart(7)} ` +
            `${'worst'.padStart(7)}   ${'page mean'.padStart(9)} ${'99%'.padStart(7)} ` +
            `${'worst'.padStart(7)}  page/native  page worst at`);
for (const [name, n] of nativeRun.parts) {
  const p = pageRun.parts.get(name) || {};
  console.log(`${name.padEnd(10)} ${f(n.mean).padStart(11)} ${f(n.p99).padStart(7)} ` +
              `${f(n.worst).padStart(7)}   ${f(p.mean).padStart(9)} ${f(p.p99).padStart(7)} ` +
              `${f(p.worst).padStart(7)}  ${(p.mean ? (p.mean / n.mean).toFixed(2) : '-').padStart(11)}` +
              `  ${p.at === undefined ? '-' : p.at.toFixed(2) + 's'}`);
}
for (const line of pageRun.text.split('\n'))
  if (/own turns|music played|steps over/.test(line)) console.log(`page: ${line}`);
console.log(`\nwhole run: native ${nativeRun.speed} times real time, page ${pageRun.speed} ` +
            `(${(pageRun.speed / nativeRun.speed).toFixed(2)} of native)`);
let gzip = 0, brotli = 0, raw = 0;
for (const file of ['velmora.wasm', 'velmora.data']) {
  const bytes = readFileSync(join(site, file));
  raw += bytes.length;
  gzip += gzipSync(bytes, { level: 9 }).length;
  brotli += brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
}
const mb = (n) => (n / 1048576).toFixed(2);
console.log(`.wasm + data: ${mb(raw)} MB, gzip -9 ${mb(gzip)} MB, brotli ${mb(brotli)} MB`);
