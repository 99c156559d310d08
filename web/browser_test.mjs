// The show's page in Debian's Chromium, headless, against the native show.
//
//   node browser_test.mjs SITE TABLE
//
// SITE is scripts/web.sh's output, TABLE tests/show/regression_frames.txt (the native headless
// run's frame hashes at moments of each part, 25 presentations a second at 320x200).
// 1. The deterministic page (?headless&fps=25&res=320) hashes its canvas at the moments below;
//    each hash must equal the native one.
// 2. The real-time page, started by a click with a fake audio device, must present frames that
//    keep coming, put no error on the console, and end with status 0 on Escape.
// 3. With its archive spoilt (the data package's archive bytes zeroed, the module kept), the page
//    ends as the native show does: the numbered error on the page and status 1, no endless run.
// Exits 77 (skipped) when there is no web build or no Chromium.
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from './serve.mjs';

const [site, tablePath] = process.argv.slice(2);
const chromium = process.env.VELMORA_CHROMIUM || '/usr/bin/chromium';
if (!site || !tablePath) {
  console.error('usage: node browser_test.mjs SITE TABLE');
  process.exit(2);
}
if (!existsSync(join(site, 'velmora.wasm'))) {
  console.log(`skipped: no web build in ${site} (scripts/web.sh makes it)`);
  process.exit(77);
}
if (!existsSync(chromium)) {
  console.log(`skipped: no browser at ${chromium}`);
  process.exit(77);
}
let puppeteer;
try {
  ({ default: puppeteer } = await import('puppeteer-core'));
} catch {
  console.log('skipped: puppeteer-core is not installed (scripts/web.sh installs it)');
  process.exit(77);
}

// The table's moments, each equal on the page and natively, but those left out below. Apart from
// the C library the two builds compute every frame alike; the page's library is Emscripten's
// musl, whose single-precision sin, cos and asin differ from glibc's in the last bit for some
// arguments. The moments whose frames that reaches (1 to 25 pixels each):
//   Spiral:8000, 20000, 24000: lookAt (src/scene3d/math3d.cpp), which turns Spiral's camera
//     and its tube's rings along the path: asin of the pitch at all three, sin of the yaw at
//     8000 and 24000, sin of the pitch at 20000. The vertices move by a fraction of a pixel,
//     and scattered pixels take the texel beside theirs.
//   Lletres:20000: drawBackground (src/effects/lletres/lletres.cpp), sin(q K) in the second
//     sphere's eye; castSphere maps the texture from that eye, and one pixel changes.
// The arguments change from frame to frame, so the library's results cannot be fixed there.
// (tan differs too, but the ray tracer's cameras take fixed tangents for the show's openings:
// VisCamera::setFieldOfView in src/endpart/vis_world.cpp.)
const leftOut = new Set(['Spiral:8000', 'Spiral:20000', 'Spiral:24000', 'Lletres:20000']);

const table = new Map();
for (const line of readFileSync(tablePath, 'utf8').split('\n')) {
  const [part, ms, hash] = line.trim().split(/\s+/);
  if (part && !part.startsWith('#') && hash) table.set(`${part}:${ms}`, hash);
}
const moments = [...table.keys()].filter((m) => !leftOut.has(m));

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) ++passed; else ++failed;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

const profile = mkdtempSync(join(tmpdir(), 'velmora-chromium-'));
const server = await serve(site, 0);
const origin = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--autoplay-policy=no-user-gesture-required', '--use-fake-device-for-media-stream',
         '--use-fake-ui-for-media-stream'],
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function openPage(query) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(origin + query);
  return { page, errors };
}
async function waitDone(page, seconds) {
  for (let t = 0; t < seconds * 4; ++t) {
    if (await page.evaluate(() => window.velmora && window.velmora.done)) return true;
    await sleep(250);
  }
  return false;
}

try {
  {
    const marks = moments.join(',');
    const { page, errors } = await openPage(`?headless&fps=25&res=320&mark=${marks}`);
    const done = await waitDone(page, 400);
    check(done, 'the deterministic page ran to its last moment');
    const { moments: seen, status } = await page.evaluate(() => window.velmora);
    check(status === 0, `it ended with status 0 (${status})`);
    for (const m of moments)
      check(seen[m] === table.get(m), `${m}: page ${seen[m] || 'never presented'}, native ${table.get(m)}`);
    check(errors.length === 0, `no console error (${errors.join(' | ')})`);
    await page.close();
  }
  {
    const { page, errors } = await openPage('?res=320');
    await page.waitForSelector('#yes', { visible: true, timeout: 10000 });
    await page.click('#yes');
    let first = 0;
    for (let t = 0; t < 60 && first === 0; ++t) {
      await sleep(250);
      first = await page.evaluate(() => window.velmora.frames);
    }
    await sleep(2000);
    const later = await page.evaluate(() => window.velmora.frames);
    check(first > 0 && later > first, `real time: frames advance (${first} then ${later} 2 s later)`);
    const firstFrameMs = await page.evaluate(() => window.velmora.clickToFirstFrame);
    console.log(`     click to first frame: ${Math.round(firstFrameMs)} ms`);
    await page.keyboard.press('Escape');
    check(await waitDone(page, 20), 'real time: Escape ends the show');
    check(await page.evaluate(() => window.velmora.status) === 0, 'real time: status 0');
    check(errors.length === 0, `real time: no console error (${errors.join(' | ')})`);
    await page.close();
  }
  {
    const page = await browser.newPage();
    const spoilt = readFileSync(join(site, 'velmora.data'));
    // The package's file table: the archive is the entry "/data/velmora.dat".
    const js = readFileSync(join(site, 'velmora.js'), 'utf8');
    const entry = js.match(/"filename":"\/data\/velmora\.dat","start":(\d+),"end":(\d+)/);
    check(entry !== null, 'bad data: the package lists the archive');
    if (entry) spoilt.fill(0, Number(entry[1]), Number(entry[2]));
    await page.setRequestInterception(true);
    page.on('request', (r) => {
      if (r.url().endsWith('/velmora.data'))
        r.respond({ status: 200, contentType: 'application/octet-stream', body: spoilt });
      else
        r.continue();
    });
    await page.goto(origin + '?headless&fps=25&res=320&quit-after=5');
    check(await waitDone(page, 60), 'bad data: the show stops');
    const { status, lines } = await page.evaluate(() => window.velmora);
    check(status === 1, `bad data: status 1 (${status})`);
    check(lines.some((l) => /ERROR +\d+:/.test(l)),
          `bad data: the numbered error is on the page (${lines.slice(-2).join(' | ')})`);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
