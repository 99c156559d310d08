// The page around the show: reads its address, asks the start-up question, starts the sound on
// the click, then runs velmora.js (the show compiled for the web) with the matching command
// line. The show reaches the page through Module.velmoraPage (src/platform/*_web.cpp).
//
// Address: ?headless (virtual time, no sound, starts at once) &fps=N &quit-after=S (seconds)
// &timedemo &res=320|640 &mute &gentle (the gentle mode) &scene=NAME (start there)
// &mark=PART:MS,... (canvas hashes for the tests).
// For tests, window.velmora holds: frames (presentations so far), lastHash() (FNV-1a 64 of the
// canvas as the show's 0x00RRGGBB pixels), moments (label -> hash), part (the name of the part
// whose first frame was shown last), paused, done, status, runs (shows started).
//
// Besides the keys, a pointer or a finger: a tap (or click) pauses or goes on, a horizontal
// swipe goes to the next scene (leftwards) or the previous one, a double tap switches
// fullscreen. Moving the pointer or touching shows the controls, which fade after 2 s. They are
// the page's own, over the canvas: the show's pixels never carry them.
import { ChiptuneJsPlayer } from './chiptune3/chiptune3.js';
import libopenmptReady from './chiptune3/libopenmpt.worklet.js';

const params = new URLSearchParams(location.search);
const headless = params.has('headless') || params.has('timedemo');
const canvas = document.getElementById('screen');
const logBox = document.getElementById('log');
const kGainMillibel = 400; // as the native player: the soundtrack's headroom, +4 dB

const state = { frames: 0, moments: {}, part: null, paused: false, running: false, done: false,
                status: null, lines: [], runs: 0 };
window.velmora = state;

function print(line, isError) {
  state.lines.push(line);
  logBox.textContent += line + '\n';
  if (isError) console.error(line); else console.log(line);
}

// FNV-1a 64 over each pixel's bytes B, G, R, 0: the hash the native tests take of a frame.
function hashCanvas() {
  const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  let lo = 0x84222325, hi = 0xcbf29ce4; // offset basis, in two 32-bit halves
  const step = (byte) => {
    lo = (lo ^ byte) >>> 0;
    // times the prime 0x100000001b3: lo * 0x1b3, plus lo << 40 into the high half
    const l = lo * 0x1b3;
    const h = hi * 0x1b3 + (lo << 8) + Math.floor(l / 0x100000000);
    lo = l >>> 0;
    hi = h >>> 0;
  };
  for (let i = 0; i < data.length; i += 4) {
    step(data[i + 2]); step(data[i + 1]); step(data[i]); step(0);
  }
  return hi.toString(16).padStart(8, '0') + lo.toString(16).padStart(8, '0');
}
state.lastHash = hashCanvas;

// The turn the show gives the page after each presentation.
const channel = new MessageChannel();
let resumeShow = null;
channel.port1.onmessage = () => resumeShow();

let context2d = null, image = null;
const keys = [];

// libopenmpt on the page's own thread: the show's renderer asks it for rows (the events of a
// virtual-time run) and for the song's length; the worklet's copy plays the sound.
function mainThreadLibrary(lib) {
  let buffer = 0, bufferFrames = 0;
  const text = (s) => {
    const p = lib.stackAlloc(s.length + 1);
    for (let i = 0; i < s.length; ++i) lib.HEAPU8[p + i] = s.charCodeAt(i);
    lib.HEAPU8[p + s.length] = 0;
    return p;
  };
  return {
    bytes: null, // the module as the show handed it (sync cells emptied), for the player
    duration: 0,
    create(bytes) {
      this.bytes = bytes.slice();
      const p = lib._malloc(bytes.length);
      lib.HEAPU8.set(bytes, p);
      const handle = lib._openmpt_module_create_from_memory2(p, bytes.length, 0, 0, 0, 0, 0, 0, 0);
      lib._free(p);
      if (handle) this.duration = lib._openmpt_module_get_duration_seconds(handle);
      return handle;
    },
    call(handle, name, a, b) { return lib['_openmpt_module_' + name](handle, a, b); },
    ctlInteger(handle, ctl, value) {
      const sp = lib.stackSave();
      lib._openmpt_module_ctl_set_text(handle, text(ctl), text(String(value)));
      lib.stackRestore(sp);
    },
    read(handle, rate, count, out) {
      if (count > bufferFrames) {
        if (buffer) lib._free(buffer);
        buffer = lib._malloc(4 * count);
        bufferFrames = count;
      }
      const n = lib._openmpt_module_read_interleaved_stereo(handle, rate, count, buffer);
      out.set(lib.HEAP16.subarray(buffer >> 1, (buffer >> 1) + 2 * n));
      return n;
    },
  };
}

// The sound: chiptune3's player in an AudioWorklet. Every block it renders it reports its
// order, pattern and row; the report is stamped with the time that block will be heard.
function musicPlayer(audio, mpt) {
  const music = { reports: [], player: null, ready: null, lastPos: 0 };
  if (!audio) {
    music.start = music.stop = music.pause = music.seek = music.volume = music.sound = () => {};
    return music;
  }
  music.player = new ChiptuneJsPlayer({ context: audio, repeatCount: -1 });
  music.player.gain.connect(audio.destination);
  // The viewer's volume (Up, Down, M) and the sound control multiply the worklet's gain: the
  // module is untouched.
  music.gain = params.has('mute') ? 0 : Math.pow(10, kGainMillibel / 2000);
  music.factor = 1;
  music.soundOn = true;
  music.apply = () => music.player.setVol(music.soundOn ? music.factor * music.gain : 0);
  music.volume = (factor) => {
    music.factor = factor;
    music.apply();
  };
  music.apply();
  music.ready = new Promise((resolve) => music.player.onInitialized(resolve));
  music.player.onError((e) => print('velmora: the music player failed: ' + e.type, true));
  music.player.onProgress((d) => {
    const latency = ((audio.outputLatency || 0) + (audio.baseLatency || 0)) * 1000;
    const end = d.pos >= mpt.duration || d.pos + 0.5 < music.lastPos; // looped back
    music.lastPos = d.pos;
    music.reports.push({ order: d.order, pattern: d.pattern, row: d.row,
                         heardAt: Math.round(performance.now() + latency), end });
  });
  music.start = () => {
    music.reports.length = 0; // a run before this one may have left some
    music.lastPos = 0;
    music.player.play(mpt.bytes.buffer.slice(0));
  };
  music.stop = () => music.player.stop();
  music.pause = (on) => (on ? music.player.pause() : music.player.unpause());
  music.seek = (order) => music.player.setOrderRow(order, 0);
  // The sound control: the player's gain to nothing and back.
  music.sound = (on) => {
    music.soundOn = on;
    music.apply();
  };
  return music;
}

// --- The screen: the canvas at the largest whole multiple of its 4:3 picture (each of its
// pixels a whole number of device pixels wide) that fits the window, centred on whole device
// pixels; where not even one fits, the largest 4:3 that does, letterboxed.
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const roomW = Math.floor(window.innerWidth * ratio);
  const roomH = Math.floor(window.innerHeight * ratio);
  const baseW = canvas.width, baseH = canvas.width * 3 / 4;
  const k = Math.floor(Math.min(roomW / baseW, roomH / baseH));
  let w = k * baseW, h = k * baseH;
  if (k < 1) {
    w = Math.min(roomW, Math.floor(roomH * 4 / 3));
    w -= w % 4;
    h = w * 3 / 4;
  }
  Object.assign(canvas.style, {
    width: `${w / ratio}px`, height: `${h / ratio}px`, transform: 'none',
    left: `${Math.floor((roomW - w) / 2) / ratio}px`,
    top: `${Math.floor((roomH - h) / 2) / ratio}px`,
  });
}
window.addEventListener('resize', fitCanvas);
window.addEventListener('orientationchange', fitCanvas);
fitCanvas();

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else if (document.documentElement.requestFullscreen)
    document.documentElement.requestFullscreen().catch(() => {});
}

// A viewer's key from a gesture or a control, as if pressed on the keyboard.
function viewerKey(key) {
  if (!state.running) return;
  keys.push({ key, altKey: false, ctrlKey: false, metaKey: false, repeat: false });
}

// --- The controls: shown on a pointer's move or a touch, faded 2 s after the last.
const controls = document.getElementById('controls');
let hideControls = 0;
function showControls() {
  if (!state.running) return;
  controls.classList.add('shown');
  document.body.style.cursor = '';
  clearTimeout(hideControls);
  hideControls = setTimeout(() => {
    controls.classList.remove('shown');
    if (state.running) document.body.style.cursor = 'none';
  }, 2000);
}
function dropControls() {
  clearTimeout(hideControls);
  controls.classList.remove('shown');
  document.body.style.cursor = '';
}
window.addEventListener('pointermove', (e) => { if (e.pointerType === 'mouse') showControls(); });
controls.addEventListener('pointerdown', (e) => { e.stopPropagation(); showControls(); });
const control = (id, action) => document.getElementById(id).addEventListener('click', (e) => {
  action();
  e.currentTarget.blur(); // Space and Enter stay the show's keys
  showControls();
});
control('previous', () => viewerKey('ArrowLeft'));
control('pause', () => viewerKey(' '));
control('next', () => viewerKey('ArrowRight'));
control('fullscreen', toggleFullscreen);
let soundOn = true;
control('sound', () => {
  soundOn = !soundOn;
  if (page.music) page.music.sound(soundOn);
  document.getElementById('sound').classList.toggle('set', !soundOn);
});

// --- Gestures on the picture (mouse, pen or finger alike).
const surface = document.getElementById('surface');
let down = null, tapTimer = 0;
surface.addEventListener('pointerdown', (e) => {
  showControls();
  down = { id: e.pointerId, x: e.clientX, y: e.clientY, t: e.timeStamp };
});
surface.addEventListener('pointercancel', () => { down = null; });
surface.addEventListener('pointerup', (e) => {
  if (!down || down.id !== e.pointerId) return;
  const dx = e.clientX - down.x, dy = e.clientY - down.y, dt = e.timeStamp - down.t;
  down = null;
  if (!state.running) return;
  const reach = Math.max(40, 0.08 * Math.min(window.innerWidth, window.innerHeight));
  if (Math.abs(dx) >= reach && Math.abs(dx) > 1.5 * Math.abs(dy) && dt < 1000) {
    viewerKey(dx < 0 ? 'ArrowRight' : 'ArrowLeft');
    return;
  }
  if (Math.hypot(dx, dy) > 12 || dt > 600) return; // neither a tap nor a swipe
  if (tapTimer) { // the second tap of a double tap
    clearTimeout(tapTimer);
    tapTimer = 0;
    toggleFullscreen();
    return;
  }
  tapTimer = setTimeout(() => { tapTimer = 0; viewerKey(' '); }, 300);
});
for (const type of ['contextmenu', 'dblclick', 'gesturestart'])
  document.addEventListener(type, (e) => e.preventDefault());
document.addEventListener('touchmove', (e) => { if (e.target !== logBox) e.preventDefault(); },
                          { passive: false });

// --- Offline: the service worker keeps this build's files. A newer build's worker replaces
// them only while no show runs from this page (the page then reloads, all of it from the new
// build), so old and new files are never mixed.
const offline = { registration: null, reloading: false, fromCache: false };
function takeUpdate() {
  const waiting = offline.registration && offline.registration.waiting;
  // A page from the network (the first visit) has nothing to replace.
  if (!waiting || !offline.fromCache || state.running) return false;
  offline.reloading = true;
  waiting.postMessage('take-over');
  return true;
}
if ('serviceWorker' in navigator && window.isSecureContext) {
  offline.fromCache = navigator.serviceWorker.controller !== null;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (offline.reloading) location.reload();
  });
  navigator.serviceWorker.register('sw.js').then((registration) => {
    offline.registration = registration;
    registration.addEventListener('updatefound', () => {
      const worker = registration.installing;
      worker.addEventListener('statechange', () => {
        if (worker.state === 'installed' && state.runs === 0) takeUpdate();
      });
    });
    if (state.runs === 0) takeUpdate();
  }).catch((e) => print('velmora: no offline copy: ' + e, false));
}

function askResolution() {
  const given = params.get('res');
  const box = document.getElementById('question');
  document.getElementById('question-caption').textContent =
    'The Velmora/Quillvar win32 port by tavik/Dunmarch';
  if (given === '320' || given === '640') {
    document.getElementById('question-text').hidden = true;
    document.getElementById('no').hidden = true;
    document.getElementById('yes').textContent = 'Start';
  }
  box.hidden = false;
  return new Promise((resolve) => {
    document.getElementById('yes').onclick = () => resolve(given === '320' ? 320 : 640);
    document.getElementById('no').onclick = () => resolve(320);
  }).finally(() => { box.hidden = true; });
}

function commandLine(resolution) {
  const args = ['--data', '/data', '--resolution', String(resolution)];
  if (headless) args.push('--headless');
  if (params.has('fps')) args.push('--fps', params.get('fps'));
  if (params.has('quit-after')) args.push('--quit-after', params.get('quit-after'));
  if (params.has('scene')) args.push('--scene', params.get('scene'));
  if (params.has('timedemo')) args.push('--timedemo');
  if (params.has('gentle')) args.push('--gentle');
  if (params.has('mark')) args.push('--mark', params.get('mark'));
  if (headless && params.has('mute')) args.push('--mute');
  return args;
}

// What the show reaches through Module.velmoraPage (src/platform/*_web.cpp).
const page = {
  keys,
  mpt: null,
  music: null,
  open(width, height) {
    canvas.width = width;
    canvas.height = height;
    context2d = canvas.getContext('2d', { willReadFrequently: true });
    image = context2d.createImageData(width, height);
    fitCanvas();
  },
  show(rgba) {
    image.data.set(rgba);
    context2d.putImageData(image, 0, 0);
  },
  presented() {
    if (state.frames++ === 0) {
      state.clickToFirstFrame = performance.now() - page.started;
      document.getElementById('loading').hidden = true;
    }
  },
  markMoment(label) { state.moments[label] = hashCanvas(); },
  partStarted(name) {
    state.part = name;
    if (state.clickToFirstScene === null)
      state.clickToFirstScene = performance.now() - page.started;
  },
  notePaused(on) {
    state.paused = on !== 0;
    document.getElementById('pause').classList.toggle('set', state.paused);
  },
  toggleFullscreen,
  yieldFrame(virtualTime) {
    return new Promise((resolve) => {
      if (virtualTime) {
        resumeShow = resolve;
        channel.port2.postMessage(0);
      } else {
        requestAnimationFrame(() => resolve());
      }
    });
  },
};

let resolution = params.get('res') === '320' ? 320 : 640;
let audio = null;

// The show's files, fetched (and the .wasm compiled) while the question waits for its click.
function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error('cannot load ' + src));
    document.body.appendChild(script);
  });
}
async function fetchOk(file) {
  const response = await fetch(file);
  if (!response.ok) throw new Error(`${file}: ${response.status} ${response.statusText}`);
  return response;
}
async function compileWasm(file) {
  if (WebAssembly.compileStreaming) {
    try {
      return await WebAssembly.compileStreaming(fetchOk(file));
    } catch (e) {
      if (!(e instanceof TypeError)) throw e; // else a server that does not say application/wasm
    }
  }
  return WebAssembly.compile(await (await fetchOk(file)).arrayBuffer());
}
const files = {
  script: loadScript('velmora.js'),
  wasm: compileWasm('velmora.wasm'),
  data: fetchOk('velmora.data').then((r) => r.arrayBuffer()),
  mpt: libopenmptReady(),
};
for (const p of Object.values(files)) p.catch(() => {}); // reported where awaited

// One run of the show: a fresh instance of velmora.js on the files fetched once.
async function run() {
  Object.assign(state, { frames: 0, moments: {}, part: null, paused: false, running: true,
                         done: false, status: null, lines: [], clickToFirstFrame: null,
                         clickToFirstScene: null });
  ++state.runs;
  logBox.textContent = '';
  logBox.classList.remove('shown');
  document.getElementById('pause').classList.remove('set');
  document.getElementById('loading').hidden = false;
  keys.length = 0;
  try {
    await files.script;
    const [wasm, data] = await Promise.all([files.wasm, files.data]);
    await window.createVelmora({
      arguments: commandLine(resolution),
      canvas,
      print: (line) => print(line, false),
      printErr: (line) => print(line, true),
      onExit: (status) => finish(status),
      onAbort: (what) => finish('abort: ' + what),
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm))
          .catch((e) => { print('velmora: ' + e, true); finish('error'); });
        return {};
      },
      getPreloadedPackage: () => data,
      velmoraPage: page,
    });
  } catch (e) {
    if (!isExit(e)) {
      print('velmora: ' + e, true);
      finish('error');
    }
  }
}

async function start() {
  if (!headless) {
    resolution = await askResolution();
    audio = new AudioContext(); // made on the click: the browser lets it sound
  }
  page.started = performance.now();
  document.getElementById('loading').hidden = false;
  page.mpt = mainThreadLibrary(await files.mpt);
  page.music = musicPlayer(audio, page.mpt);
  if (page.music.ready) await page.music.ready;

  window.addEventListener('keydown', (e) => {
    if (!state.running) return;
    keys.push({ key: e.key, altKey: e.altKey, ctrlKey: e.ctrlKey, metaKey: e.metaKey,
                repeat: e.repeat });
    e.preventDefault();
  });
  await run();
}

// The end, said on the page: the show's numbered error (or what stopped it), else that it
// ended; and a button to watch again.
function endLine(status) {
  if (status === 0) return 'The show has ended.';
  const error = [...state.lines].reverse().find((l) => /ERROR +\d+:/.test(l));
  if (error) return error.trim();
  const last = state.lines.length ? state.lines[state.lines.length - 1].trim() : '';
  return last ? `The show stopped: ${last}` : `The show stopped (${status}).`;
}

function finish(status) {
  if (state.done) return;
  state.done = true;
  state.running = false;
  state.status = status;
  dropControls();
  document.getElementById('loading').hidden = true;
  // An error or a timedemo table stays readable on the page.
  if (status !== 0 || params.has('timedemo')) logBox.classList.add('shown');
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  document.getElementById('ended-line').textContent = endLine(status);
  document.getElementById('ended').hidden = false;
  document.getElementById('again').focus({ preventScroll: true });
}

document.getElementById('again').addEventListener('click', () => {
  document.getElementById('ended').hidden = true;
  // A newer build waits: the page reloads from it rather than mix its files with this one's.
  if (takeUpdate()) return;
  if (audio) audio.resume();
  page.started = performance.now();
  run();
});

// The show's end (exit) unwinds the WebAssembly stack with an ExitStatus exception: it is the
// normal end, already handled by onExit, not an error of the page.
const isExit = (what) => what && what.name === 'ExitStatus';
window.addEventListener('error', (e) => { if (isExit(e.error)) e.preventDefault(); });
window.addEventListener('unhandledrejection', (e) => { if (isExit(e.reason)) e.preventDefault(); });

start().catch((e) => {
  print('velmora: ' + e, true);
  state.running = true;
  finish('error');
});
