// The show's page in Debian's Chromium, headless, against the native show.
//
//   node browser_test.mjs SITE TABLE
//
// SITE is scripts/web.sh's output, TABLE tests/show/regression_frames.txt (the native headless
// run's frame hashes at moments of each part, 25 presentations a second at 320x200).
// 1. The deterministic page (?headless&fps=25&res=320) hashes its canvas at the moments below;
//    each hash must equal the native one. Its end says so, with a button to watch again.
// 2. The keys: started at Anim1, Space holds the picture, Tab and F1 draw over it and take
//    their drawing away again, and Right goes to Group: the page reports Group, and its first
//    frame is the table's Group:0, which RegressionFrames also holds the native --scene Group
//    run to.
// 3. The real-time page, started by a click with a fake audio device, must present frames that
//    keep coming, put no error on the console, and end with status 0 on Escape; "Watch again"
//    starts it again.
// 4. With its archive spoilt (the data package's archive bytes zeroed, the module kept), the page
//    ends as the native show does: the numbered error on the page and status 1, no endless run.
// 5. As a phone (touch, a 390x844 viewport at device pixel ratio 3), in portrait and then
//    landscape: the canvas shows the whole 4:3 picture at a whole multiple of its size, a tap
//    pauses (two frames a second apart are equal) and another goes on, a swipe changes the
//    scene; then, with the server stopped, a reload plays from the service worker's copy.
//    Screenshots of both orientations go to $VELMORA_SHOTS_DIR (default: the system's temporary
//    directory).
// Each part runs in a browser context of its own (its own service worker and cache).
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
const shots = process.env.VELMORA_SHOTS_DIR || tmpdir();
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
// A page in a browser context of its own: its service worker and cache start empty.
async function openPage(query, prepare = async () => {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  await prepare(page);
  await page.goto(origin + query);
  return { page, errors, close: () => context.close() };
}
const velmora = (page) => page.evaluate(() => window.velmora);
// Polls `probe` (run in the page) every 100 ms until it is true; false after `seconds`.
async function waitFor(page, probe, seconds, arg) {
  for (let t = 0; t < seconds * 10; ++t) {
    if (await page.evaluate(probe, arg).catch(() => false)) return true;
    await sleep(100);
  }
  return false;
}
const waitDone = (page, seconds) =>
  waitFor(page, () => window.velmora && window.velmora.done, seconds);
const endedLine = (page) => page.evaluate(() => !document.getElementById('ended').hidden &&
                                                document.getElementById('ended-line').textContent);

try {
  {
    const marks = moments.join(',');
    const { page, errors, close } = await openPage(`?headless&fps=25&res=320&mark=${marks}`);
    const done = await waitDone(page, 400);
    check(done, 'the deterministic page ran to its last moment');
    const { moments: seen, status } = await velmora(page);
    check(status === 0, `it ended with status 0 (${status})`);
    for (const m of moments)
      check(seen[m] === table.get(m), `${m}: page ${seen[m] || 'never presented'}, native ${table.get(m)}`);
    check(errors.length === 0, `no console error (${errors.join(' | ')})`);
    const line = await endedLine(page);
    check(line === 'The show has ended.', `its end is said on the page (${line})`);
    check(await page.evaluate(() => !document.getElementById('again').hidden),
          'with a button to watch again');
    await close();
  }
  {
    // Started at Anim1, which only the music ends: paused, nothing moves on but the keys.
    const { page, errors, close } =
      await openPage('?headless&fps=25&res=320&scene=Anim1&mark=Group:0');
    const started = () => window.velmora.part === 'Anim1' && window.velmora.frames > 5;
    check(await waitFor(page, started, 60), 'keys: the page reports Anim1, where it started');
    await page.keyboard.press('Space');
    check(await waitFor(page, () => window.velmora.paused, 20), 'keys: Space pauses');
    const held = await page.evaluate(() => window.velmora.lastHash());
    await sleep(500);
    check(await page.evaluate(() => window.velmora.lastHash()) === held,
          'keys: the paused picture stays');
    for (const key of ['Tab', 'F1']) {
      await page.keyboard.press(key);
      const drawn = await waitFor(page, (h) => window.velmora.lastHash() !== h, 20, held);
      await page.keyboard.press(key);
      const gone = await waitFor(page, (h) => window.velmora.lastHash() === h, 20, held);
      check(drawn && gone, `keys: ${key} draws over the picture, and again takes it away`);
    }
    await page.keyboard.press('ArrowRight');
    check(await waitDone(page, 120), 'keys: Right reaches the next scene');
    const { part, moments: seen, status } = await velmora(page);
    check(part === 'Group' && status === 0, `keys: the page reports Group (${part}, ${status})`);
    const expect = table.get('Group:0');
    check(expect && seen['Group:0'] === expect,
          `keys: Group's first frame: page ${seen['Group:0']}, native ${expect}`);
    check(errors.length === 0, `keys: no console error (${errors.join(' | ')})`);
    await close();
  }
  {
    const { page, errors, close } = await openPage('?res=320');
    await page.waitForSelector('#yes', { visible: true, timeout: 10000 });
    await page.click('#yes');
    check(await waitFor(page, () => window.velmora.frames > 0, 15), 'real time: a first frame');
    const first = (await velmora(page)).frames;
    await sleep(2000);
    const later = (await velmora(page)).frames;
    check(first > 0 && later > first, `real time: frames advance (${first} then ${later} 2 s later)`);
    await waitFor(page, () => window.velmora.clickToFirstScene !== null, 15);
    const { clickToFirstFrame, clickToFirstScene } = await velmora(page);
    console.log(`     click to first frame: ${Math.round(clickToFirstFrame)} ms (loading bar), ` +
                `to the first scene's: ${Math.round(clickToFirstScene)} ms`);
    await page.keyboard.press('Escape');
    check(await waitDone(page, 20), 'real time: Escape ends the show');
    check((await velmora(page)).status === 0, 'real time: status 0');
    check(await endedLine(page) === 'The show has ended.', 'real time: the page says it ended');
    await page.click('#again');
    check(await waitFor(page, () => !window.velmora.done && window.velmora.frames > 10, 30),
          'real time: "Watch again" starts the show again');
    await page.keyboard.press('Escape');
    check(await waitDone(page, 20) && (await velmora(page)).status === 0,
          'real time: which Escape ends again');
    check(errors.length === 0, `real time: no console error (${errors.join(' | ')})`);
    await close();
  }
  {
    const spoilt = readFileSync(join(site, 'velmora.data'));
    // The package's file table: the archive is the entry "/data/velmora.dat".
    const js = readFileSync(join(site, 'velmora.js'), 'utf8');
    const entry = js.match(/"filename":"\/data\/velmora\.dat","start":(\d+),"end":(\d+)/);
    check(entry !== null, 'bad data: the package lists the archive');
    if (entry) spoilt.fill(0, Number(entry[1]), Number(entry[2]));
    const { page, close } = await openPage('?headless&fps=25&res=320&quit-after=5', async (p) => {
      await p.setBypassServiceWorker(true); // every file from the network, where it is spoilt
      await p.setRequestInterception(true);
      p.on('request', (r) => {
        if (r.url().endsWith('/velmora.data'))
          r.respond({ status: 200, contentType: 'application/octet-stream', body: spoilt });
        else
          r.continue();
      });
    });
    check(await waitDone(page, 60), 'bad data: the show stops');
    const { status, lines } = await velmora(page);
    check(status === 1, `bad data: status 1 (${status})`);
    check(lines.some((l) => /ERROR +\d+:/.test(l)),
          `bad data: the numbered error is on the page (${lines.slice(-2).join(' | ')})`);
    const line = await endedLine(page);
    check(/ERROR +\d+:/.test(line || ''), `bad data: the end says the error (${line})`);
    await close();
  }
  {
    const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
    const { page, errors, close } = await openPage('?res=320', async (p) => {
      await p.emulate({
        viewport: { ...phone, isLandscape: false },
        userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like ' +
                   'Gecko) Chrome/124.0 Mobile Safari/537.36',
      });
    });
    await page.waitForSelector('#yes', { visible: true, timeout: 10000 });
    const fits = await page.evaluate(() => {
      const r = document.getElementById('question').getBoundingClientRect();
      return r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
    });
    check(fits, 'phone: the start-up question fits the screen');
    await page.tap('#yes');
    check(await waitFor(page, () => window.velmora.part !== null, 30), 'phone: the first scene');
    // The whole 4:3 picture on the screen, a whole multiple of 320x240 device pixels.
    const picture = async (orientation) => {
      await sleep(300);
      const r = await page.evaluate(() => {
        const b = document.getElementById('screen').getBoundingClientRect();
        return { left: b.left, top: b.top, width: b.width, height: b.height,
                 ratio: devicePixelRatio, roomW: innerWidth, roomH: innerHeight };
      });
      const w = Math.round(r.width * r.ratio), h = Math.round(r.height * r.ratio);
      const largest = w + 320 > r.roomW * r.ratio || h + 240 > r.roomH * r.ratio;
      const whole = w >= 320 && w % 320 === 0 && w * 3 === h * 4 && largest;
      const inside = r.left >= 0 && r.top >= 0 && r.left + r.width <= r.roomW + 0.01 &&
                     r.top + r.height <= r.roomH + 0.01;
      check(whole && inside, `phone, ${orientation}: the canvas is ${w}x${h} device pixels, ` +
                             `the largest whole 4:3 multiple on ${r.roomW}x${r.roomH}, all shown`);
      const file = join(shots, `velmora-phone-${orientation}.png`);
      await page.screenshot({ path: file });
      console.log(`     screenshot: ${file}`);
    };
    await picture('portrait');
    const centre = async () => page.evaluate(() => {
      const b = document.getElementById('screen').getBoundingClientRect();
      return { x: b.left + b.width / 2, y: b.top + b.height / 2, w: b.width };
    });
    let c = await centre();
    await page.touchscreen.tap(c.x, c.y);
    check(await waitFor(page, () => window.velmora.paused, 5), 'phone: a tap pauses');
    await sleep(200);
    const a = await page.evaluate(() => window.velmora.lastHash());
    await sleep(1000);
    const b = await page.evaluate(() => window.velmora.lastHash());
    check(a === b, `phone: two frames a second apart are equal (${a}, ${b})`);
    await page.touchscreen.tap(c.x, c.y);
    check(await waitFor(page, () => !window.velmora.paused, 5), 'phone: another tap goes on');
    const swipe = async () => {
      c = await centre();
      await page.touchscreen.touchStart(c.x + c.w * 0.3, c.y);
      for (let i = 1; i <= 6; ++i)
        await page.touchscreen.touchMove(c.x + c.w * (0.3 - 0.1 * i), c.y);
      await page.touchscreen.touchEnd();
    };
    const before = (await velmora(page)).part;
    await swipe();
    check(await waitFor(page, (p) => window.velmora.part !== p, 10, before),
          `phone: a swipe changes the scene (from ${before} to ${(await velmora(page)).part})`);
    await page.setViewport({ ...phone, width: 844, height: 390, isLandscape: true });
    await picture('landscape');
    check(errors.length === 0, `phone: no console error (${errors.join(' | ')})`);

    // Offline: the first visit's service worker has kept every file.
    check(await page.evaluate(async () => {
      const r = await navigator.serviceWorker.ready;
      return r.active !== null && (await caches.keys()).length === 1;
    }), 'phone: the service worker holds one build');
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
    await page.reload();
    await page.waitForSelector('#yes', { visible: true, timeout: 10000 });
    await page.tap('#yes');
    check(await waitFor(page, () => window.velmora.frames > 0, 15),
          'phone: with the server stopped, a reload plays');
    await close();
  }
} finally {
  await browser.close();
  server.closeAllConnections();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
