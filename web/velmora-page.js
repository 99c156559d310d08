// The page around the show: reads its address, asks the start-up question, starts the sound on
// the click, then runs velmora.js (the show compiled for the web) with the matching command
// line. The show reaches the page through Module.velmoraPage (src/platform/*_web.cpp).
//
// Address: ?headless (virtual time, no sound, starts at once) &fps=N &quit-after=S (seconds)
// &timedemo &res=320|640 &mute &gentle (the gentle mode) &mark=PART:MS,... (canvas hashes for
// the tests).
// For tests, window.velmora holds: frames (presentations so far), lastHash() (FNV-1a 64 of the
// canvas as the show's 0x00RRGGBB pixels), moments (label -> hash), done, status.
import { ChiptuneJsPlayer } from './chiptune3/chiptune3.js';
import libopenmptReady from './chiptune3/libopenmpt.worklet.js';

const params = new URLSearchParams(location.search);
const headless = params.has('headless') || params.has('timedemo');
const canvas = document.getElementById('screen');
const logBox = document.getElementById('log');
const kGainMillibel = 400; // as the native player: the soundtrack's headroom, +4 dB

const state = { frames: 0, moments: {}, done: false, status: null, lines: [], errors: [] };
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
    music.start = music.stop = music.pause = music.seek = music.volume = () => {};
    return music;
  }
  music.player = new ChiptuneJsPlayer({ context: audio, repeatCount: -1 });
  music.player.gain.connect(audio.destination);
  // The viewer's volume (Up, Down, M) multiplies the worklet's gain: the module is untouched.
  music.volume = (factor) =>
    music.player.setVol(params.has('mute') ? 0 : factor * Math.pow(10, kGainMillibel / 2000));
  music.volume(1);
  music.ready = new Promise((resolve) => music.player.onInitialized(resolve));
  music.player.onError((e) => print('velmora: the music player failed: ' + e.type, true));
  music.player.onProgress((d) => {
    const latency = ((audio.outputLatency || 0) + (audio.baseLatency || 0)) * 1000;
    const end = d.pos >= mpt.duration || d.pos + 0.5 < music.lastPos; // looped back
    music.lastPos = d.pos;
    music.reports.push({ order: d.order, pattern: d.pattern, row: d.row,
                         heardAt: Math.round(performance.now() + latency), end });
  });
  music.start = () => music.player.play(mpt.bytes.buffer.slice(0));
  music.stop = () => music.player.stop();
  music.pause = (on) => (on ? music.player.pause() : music.player.unpause());
  music.seek = (order) => music.player.setOrderRow(order, 0);
  return music;
}

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else document.documentElement.requestFullscreen().catch(() => {});
}
document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

function askResolution() {
  const given = params.get('res');
  const box = document.getElementById('question');
  document.getElementById('question-caption').textContent =
    'The Velmora/Quillvar win32 port by tavik/Dunmarch';
  if (given === '320' || given === '640') {
    box.querySelector('p:nth-of-type(2)').hidden = true;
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
  if (params.has('timedemo')) args.push('--timedemo');
  if (params.has('gentle')) args.push('--gentle');
  if (params.has('mark')) args.push('--mark', params.get('mark'));
  if (headless && params.has('mute')) args.push('--mute');
  return args;
}

async function start() {
  let resolution = params.get('res') === '320' ? 320 : 640;
  let audio = null;
  if (!headless) {
    resolution = await askResolution();
    audio = new AudioContext(); // made on the click: the browser lets it sound
  }
  document.getElementById('loading').hidden = false;
  const mpt = mainThreadLibrary(await libopenmptReady());
  const music = musicPlayer(audio, mpt);
  if (music.ready) await music.ready;
  state.clickToFirstFrame = null;
  const started = performance.now();

  window.addEventListener('keydown', (e) => {
    if (state.done) return;
    keys.push({ key: e.key, altKey: e.altKey, ctrlKey: e.ctrlKey, metaKey: e.metaKey,
                repeat: e.repeat });
    e.preventDefault();
  });

  window.Module = {
    arguments: commandLine(resolution),
    canvas,
    print: (line) => print(line, false),
    printErr: (line) => print(line, true),
    onExit: (status) => finish(status),
    onAbort: (what) => finish('abort: ' + what),
    velmoraPage: {
      keys,
      mpt,
      music,
      open(width, height) {
        canvas.width = width;
        canvas.height = height;
        context2d = canvas.getContext('2d', { willReadFrequently: true });
        image = context2d.createImageData(width, height);
      },
      show(rgba) {
        image.data.set(rgba);
        context2d.putImageData(image, 0, 0);
      },
      presented() {
        if (state.frames++ === 0) {
          state.clickToFirstFrame = performance.now() - started;
          document.getElementById('loading').hidden = true;
        }
      },
      markMoment(label) { state.moments[label] = hashCanvas(); },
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
    },
  };
  const script = document.createElement('script');
  script.src = 'velmora.js';
  document.body.appendChild(script);
}

function finish(status) {
  if (state.done) return;
  state.done = true;
  state.status = status;
  document.getElementById('loading').hidden = true;
  // An error or a timedemo table stays readable on the page.
  if (status !== 0 || params.has('timedemo')) logBox.classList.add('shown');
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
}

// The show's end (exit) unwinds the WebAssembly stack with an ExitStatus exception: it is the
// normal end, already handled by onExit, not an error of the page.
const isExit = (what) => what && what.name === 'ExitStatus';
window.addEventListener('error', (e) => { if (isExit(e.error)) e.preventDefault(); });
window.addEventListener('unhandledrejection', (e) => { if (isExit(e.reason)) e.preventDefault(); });

start().catch((e) => { print('velmora: ' + e, true); finish('error'); });
