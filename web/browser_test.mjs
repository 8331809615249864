// The browser test: Debian's Chromium, headless with software WebGL (SwiftShader), driven through
// the DevTools protocol by puppeteer-core. It plays level 0 on the native harness's clock and compares
// the start screen, a frame of play and the won screen with the native build's frames of the same
// moments (and checks that a frame without the world fails that comparison), reloads and expects the
// level reached to have been kept, steers by finger and by mouse, hides and shows the page, reads a
// notch's insets, loses and restores the WebGL context, and measures the budgets (download size,
// first frame, frame cost on a heavy level). Any console error or page error fails the run.
//   node web/browser_test.mjs --url http://127.0.0.1:PORT/ --dir BUILD --site SITE --out DIR --native DIR
//                             [--chromium PATH] [--heavy N]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { compareFrames, readPng } from './picture.mjs';

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []),
);
const base = args.url;
const out = args.out;
const chromium = args.chromium || '/usr/bin/chromium';
const heavyLevel = Number(args.heavy ?? 30);
const webDir = args.dir;
const width = 540, height = 960;
const nativeDir = args.native;  // the native harness's frames: start.png, play.png, won.png
// Those frames' moments (tests/web/browser_test.sh makes them with these numbers).
const kSeed = 7, kHolds = [1, 3, 17.5];
// The world between the HUD and the banner; a cell of it differs when a channel is 20 off (a frame
// without the world: about 70 % of them; SwiftShader against llvmpipe: none seen).
const kWorld = { top: 0.1, bottom: 0.92 };
const kPictureShare = 0.05;
fs.mkdirSync(out, { recursive: true });

const failures = [];
const results = {};
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
  return ok;
}

// The download: what the server sends for each file of the deploy folder (web/deploy.py's report:
// the .br where there is one, else the .gz, else the file).
if (webDir) {
  const deployed = JSON.parse(fs.readFileSync(path.join(webDir, 'deploy.json'), 'utf8'));
  let served = 0;
  for (const [name, sizes] of Object.entries(deployed.files)) {
    results[`served:${name}`] = sizes;
    served += sizes.br ?? sizes.gz ?? sizes.raw;
  }
  results.downloadBytes = served;
  check(served <= 10 * 1024 * 1024, `download ${(served / 1048576).toFixed(2)} MB as served (budget 10 MB)`);
}

// What the server answers: the code compressed and kept for a year, the page checked again each time,
// and nothing of the build tree or any folder listing.
{
  const page = await fetch(base, { headers: { 'Accept-Encoding': 'gzip' } });
  const text = await page.text();
  const wasmName = /"wasm": \["([^"]+)"/.exec(text)?.[1];
  const wasm = wasmName && (await fetch(base + wasmName, { method: 'HEAD', headers: { 'Accept-Encoding': 'br, gzip' } }));
  check(page.ok && page.headers.get('cache-control') === 'no-cache' && wasm?.ok &&
        ['br', 'gzip'].includes(wasm.headers.get('content-encoding')) && /immutable/.test(wasm.headers.get('cache-control')),
        `the server sends the page to check again (${page.headers.get('cache-control')}) and ${wasmName} ` +
        `compressed (${wasm?.headers.get('content-encoding')}) for keeps (${wasm?.headers.get('cache-control')})`);
  const hidden = [];
  for (const name of ['CMakeCache.txt', 'compile_commands.json', 'src/', 'web-site/', '../CMakeCache.txt', '%2e%2e/build.ninja'])
    if ((await fetch(base + name)).status !== 404) hidden.push(name);
  check(hidden.length === 0, `the server serves no build tree and no listing${hidden.length ? ': ' + hidden.join(', ') : ''}`);
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn-chromium-'));
const flags = [
  '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--disable-gpu', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  `--window-size=${width},${height}`,
];
if (process.geteuid && process.geteuid() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true, userDataDir: profile, args: flags,
  defaultViewport: { width, height, hasTouch: true, isMobile: false },
  protocolTimeout: 120000,
});

const errors = [];
let page;
try {
  page = await browser.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()} ${r.failure()?.errorText}`));

  // The game's status and the pause notice's text ('' when none shows), of any page.
  const statusOf = (p) => p.evaluate(() => (window.Module && Module.calledRun ? JSON.parse(UTF8ToString(Module._zarn_status())) : {}));
  const noticeOf = (p) => p.evaluate(() => {
    const n = document.getElementById('notice');
    return n && !n.hidden ? n.textContent : '';
  });
  const status = () => statusOf(page);
  const audio = () => page.evaluate(() => (window.Module && Module.zarnAudioState ? Module.zarnAudioState() : 'none'));
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  async function waitFor(what, test, seconds) {
    const end = Date.now() + seconds * 1000;
    let s = {};
    while (Date.now() < end) {
      s = await status();
      if (test(s)) return s;
      if (errors.length) break;
      await sleep(100);
    }
    check(false, `${what} (within ${seconds} s; last status ${JSON.stringify(s)})`);
    return null;
  }
  async function tap(xFraction, yFraction) {
    const box = await (await page.$('#canvas')).boundingBox();
    await page.touchscreen.tap(box.x + box.width * xFraction, box.y + box.height * yFraction);
  }

  // What the browser shows against what the native harness drew for the same level, seed, size and
  // game time (tests/web/browser_test.sh renders those frames): the world between the HUD and the
  // banner for the start screen and a frame of play, the whole frame for the won screen.
  async function matchesNative(name, region, what) {
    const file = path.join(out, `web-${name}.png`);
    await (await page.$('#canvas')).screenshot({ path: file });
    const ref = path.join(nativeDir, `${name}.png`);
    if (!check(fs.existsSync(ref), `the native frame ${ref} exists`)) return;
    const r = compareFrames(readPng(file), readPng(ref), region);
    results[`picture:${name}`] = r.differing;
    check(r.differing <= kPictureShare,
          `${what} looks as the native build draws it (${(100 * r.differing).toFixed(1)} % of cells differ${r.why ? ', ' + r.why : ''})`);
  }
  const holdAt = async (seconds, within) => waitFor(`the run holds at ${seconds} s of game time`,
                                                    (s) => s.held && s.gameFrames === Math.round(seconds * 60), within);
  const resume = () => page.evaluate(() => Module._zarn_resume());

  // 1. The page loads and draws; a fresh profile starts at level 0, waiting for a tap. The run keeps
  // the native harness's clock (1/60 s a frame), so its frames can be held and compared.
  await page.goto(`${base}index.html?fixed=1&seed=${kSeed}&holdAt=${kHolds.join(',')}`, { waitUntil: 'load' });
  let s = await waitFor('the game starts', (s) => s.started && s.frames > 0 && s.state !== undefined, 30);
  if (s) {
    const shown = await page.evaluate(() => ({ steps: window.zarnProgress, hidden: document.getElementById('status').hidden }));
    check(shown.steps.length > 2 && shown.steps.every((p, i) => i === 0 || p > shown.steps[i - 1]) &&
          shown.steps.at(-1) === 100 && shown.hidden,
          `the download shows its progress (${shown.steps.length} steps to ${shown.steps.at(-1)} %), then gives way to the game`);
    results.firstFrameMs = s.firstFrameMs;
    // The budget is 2 s on an idle machine; the test fails only far beyond it, since it runs beside
    // the rest of the suite.
    const within = s.firstFrameMs <= 2000 ? 'within' : 'OVER';
    check(s.firstFrameMs > 0 && s.firstFrameMs <= 10000,
          `first frame ${s.firstFrameMs.toFixed(0)} ms after navigation (${within} the 2000 ms budget)`);
    s = await holdAt(kHolds[0], 60);
    check(s && s.state === 'WaitingToStart' && s.level === 0,
          `level 0 waits for a tap (state ${s?.state}, level ${s?.level} after ${kHolds[0]} s)`);
    const agent = await page.evaluate(() => navigator.userAgent);
    check(s.deviceModel === agent, `support mails name the browser's user agent (${s.deviceModel})`);
    await matchesNative('start', kWorld, 'the start screen');
    // Headless Chromium lets audio run without a gesture; a phone's browser would not, so the
    // context is put where such a browser leaves it, and the first tap must bring it back.
    await page.evaluate(() => Module.zarnAudioSuspend());
    await sleep(200);
    check((await audio()) === 'suspended', `sound waits for a gesture (audio ${await audio()})`);
  }

  // 2. A tap starts level 0, which that one tap wins.
  await tap(0.5, 0.7);
  await resume();
  s = await waitFor('a tap starts level 0', (s) => s.state === 'Playing', 5);
  // Resuming the audio context after the gesture is asynchronous.
  for (let i = 0; i < 40 && (await audio()) !== 'running'; ++i) await sleep(50);
  check((await audio()) === 'running', `sound runs after the first tap (audio ${await audio()})`);
  if (s && (await holdAt(kHolds[1], 60))) {
    await matchesNative('play', kWorld, 'a frame of play');
    await resume();
    // A clip plays through OpenAL and Web Audio and ends when it should (0.4 s of a tone).
    const rate = 22050, frames = Math.round(rate * 0.4);
    const wav = Buffer.alloc(44 + frames * 2);
    wav.write('RIFF', 0); wav.writeUInt32LE(36 + frames * 2, 4); wav.write('WAVEfmt ', 8);
    wav.writeUInt32LE(16, 16); wav.writeUInt16LE(1, 20); wav.writeUInt16LE(1, 22); wav.writeUInt32LE(rate, 24);
    wav.writeUInt32LE(rate * 2, 28); wav.writeUInt16LE(2, 32); wav.writeUInt16LE(16, 34);
    wav.write('data', 36); wav.writeUInt32LE(frames * 2, 40);
    for (let i = 0; i < frames; ++i) wav.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + 2 * i);
    const voice = await page.evaluate((bytes) => {
      FS.writeFile('/tmp/tone.wav', new Uint8Array(bytes));
      return Module.ccall('zarn_play_file', 'number', ['string'], ['/tmp/tone.wav']);
    }, [...wav]);
    const playing = voice && (await page.evaluate((v) => Module._zarn_voice_playing(v), voice));
    await sleep(1200);
    const ended = voice && !(await page.evaluate((v) => Module._zarn_voice_playing(v), voice));
    check(voice && playing && ended, `a 0.4 s clip plays and ends (voice ${voice}, playing ${playing}, ended ${ended})`);

    // 870 frames from the last hold: SwiftShader draws 5 to 9 a second on two cores.
    s = await holdAt(kHolds[2], 240);
    if (s) {
      check(s.state === 'Won', `one tap wins level 0 (state ${s.state}, level ${s.level})`);
      results.level0 = { frames: s.frames, tickMsMean: s.frameMsMean, tickMsWorst: s.frameMsWorst, intervalMsMean: s.frameIntervalMsMean };
      await matchesNative('won', {}, 'the won screen');
      await resume();
    }
  }

  // 3. The next level is saved (atomic save, then IndexedDB), the browser is asked to keep it, and a
  // reload with the network cut starts the game from the service worker's copy and comes back to it.
  s = await waitFor('the game moves on to level 1 and saves it', (s) => s.savedLevel === 1 && s.level === 1 && s.storageFlushes > 0, 20);
  if (s) {
    check(s.persistAsked, `with progress saved the page asks for persistent storage (${s.persistAsked})`);
    const cached = await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      const keys = await caches.keys();
      const entries = keys.length === 1 ? (await (await caches.open(keys[0])).keys()).map((r) => new URL(r.url).pathname) : [];
      return { keys, entries, controlled: !!navigator.serviceWorker.controller };
    });
    const version = JSON.parse(fs.readFileSync(path.join(webDir, 'deploy.json'), 'utf8')).version;
    check(cached.keys.length === 1 && cached.keys[0] === `zarnball-${version}` && cached.entries.some((e) => e.endsWith(`.${version}.wasm`)),
          `the service worker keeps this build (${cached.keys.join(', ')}: ${cached.entries.length} files)`);
    await sleep(500);  // the write-back after the last save
    await page.setOfflineMode(true);
    await page.reload({ waitUntil: 'load' });
    s = await waitFor('the reloaded game starts offline', (s) => s.started && s.frames > 0 && s.state !== undefined, 30);
    if (s) check(s.level === 1 && s.state === 'WaitingToStart', `offline, the reload starts and keeps level 1 (level ${s.level}, state ${s.state})`);
    await page.setOfflineMode(false);
    // A new build (here: the same files under a new version): its worker takes over at the next
    // visit and the old build's cache goes.
    const worker = path.join(args.site, 'sw.js'), text = fs.readFileSync(worker, 'utf8');
    fs.writeFileSync(worker, text.replace(`'${version}'`, `'${version}-next'`));
    for (const packed of ['.gz', '.br']) fs.rmSync(worker + packed, { force: true });  // else these are sent
    await page.reload({ waitUntil: 'load' });
    let keys = [];
    for (const end = Date.now() + 20000; Date.now() < end && !(keys.length === 1 && keys[0].endsWith('-next')); await sleep(200))
      keys = await page.evaluate(() => caches.keys());
    fs.writeFileSync(worker, text);
    check(keys.length === 1 && keys[0] === `zarnball-${version}-next`, `a new build's worker takes over and drops the old cache (${keys.join(', ')})`);
  }

  // The web app manifest: installable, standalone, portrait, in the game's colours, with its icons.
  {
    const manifest = await (await fetch(base + 'manifest.webmanifest')).json();
    const icons = [];
    for (const icon of manifest.icons || []) {
      const file = path.join(out, path.basename(icon.src));
      fs.writeFileSync(file, Buffer.from(await (await fetch(base + icon.src)).arrayBuffer()));
      const image = readPng(file);
      icons.push(`${image.width}x${image.height} ${icon.purpose}`);
      check(`${image.width}x${image.height}` === icon.sizes, `the icon ${icon.src} is ${icon.sizes} (${image.width}x${image.height})`);
    }
    check(manifest.name === 'Zarn Ball' && manifest.display === 'standalone' && manifest.orientation === 'portrait' &&
          /^#/.test(manifest.theme_color) && /^#/.test(manifest.background_color) &&
          ['192x192 any', '512x512 any', '512x512 maskable'].every((i) => icons.includes(i)),
          `the manifest makes an installable app (${manifest.display}, ${manifest.orientation}, icons ${icons.join(', ')})`);
  }

  // 4. A person's drags steer the hole through the page's events: a finger one way, the mouse back.
  await page.goto(`${base}index.html`, { waitUntil: 'load' });
  s = await waitFor('the game starts without the bot', (s) => s.started && s.frames > 0 && s.state === 'WaitingToStart', 30);
  if (s) {
    const box = await (await page.$('#canvas')).boundingBox();
    const x = box.x + box.width * 0.5, y = box.y + box.height * 0.7, reach = box.width * 0.3;
    await page.touchscreen.touchStart(x, y);
    s = await waitFor('a finger starts the level', (s) => s.state === 'Playing', 5);
    const start = s ? s.holeX : 0;
    for (let i = 1; i <= 10; ++i) {
      await page.touchscreen.touchMove(x + (reach * i) / 10, y);
      await sleep(30);
    }
    await sleep(200);
    const afterTouch = (await status()).holeX;
    await page.touchscreen.touchEnd();
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let i = 1; i <= 10; ++i) {
      await page.mouse.move(x - (reach * i) / 10, y);
      await sleep(30);
    }
    await sleep(200);
    const afterMouse = (await status()).holeX;
    await page.mouse.up();
    const byTouch = afterTouch - start, byMouse = afterMouse - afterTouch;
    results.steering = { byTouch, byMouse };
    check(Math.abs(byTouch) > 0.1 && Math.abs(byMouse) > 0.1 && Math.sign(byTouch) === -Math.sign(byMouse),
          `a drag steers the hole: finger ${byTouch.toFixed(2)}, mouse back ${byMouse.toFixed(2)}`);
  }

  // Keys arrive too: F3 toggles the stats overlay, and again.
  const overlay = (await status()).overlay;
  await page.keyboard.press('F3');
  await sleep(200);
  const toggled = (await status()).overlay;
  await page.keyboard.press('F3');
  await sleep(200);
  const back = (await status()).overlay;
  check(toggled === !overlay && back === overlay, `F3 toggles the stats overlay (${overlay} -> ${toggled} -> ${back})`);

  // Sections 5 to 7 pause a level in play. On a slow machine the drags above can outlast the level
  // they started (the ball meets the blocks), so a fresh one starts, the bot steering to keep it.
  await page.goto(`${base}index.html?autopilot=1`, { waitUntil: 'load' });
  if (await waitFor('the game starts with the bot', (s) => s.started && s.frames > 0 && s.state === 'WaitingToStart', 30)) {
    await tap(0.5, 0.7);
    await waitFor('a tap starts the level the bot plays', (s) => s.state === 'Playing', 10);
  }

  // 5. A hidden page (tab switched, phone app left) pauses its sound and writes its save back; shown
  // again, the level stands still with a "tap to continue" notice, and a tap on it goes on.
  const setHidden = (hidden) =>
    page.evaluate((hidden) => {
      Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
  const notice = () => noticeOf(page);
  // Stands still: no engine tick between two looks.
  async function standsStill() {
    const a = await status();
    await sleep(400);
    const b = await status();
    return { still: a.gameFrames === b.gameFrames, s: b };
  }
  const before = await status();
  const flushes = before.storageFlushes;
  await setHidden(true);
  // The write-back is an IndexedDB sync that may queue behind one in flight: wait for it, within a bound.
  for (const until = Date.now() + 5000; ; ) {
    await sleep(100);
    s = await status();
    if (s.storageFlushes > flushes || Date.now() > until) break;
  }
  const hiddenAudio = await audio();
  check(hiddenAudio === 'suspended' && s.storageFlushes > flushes,
        `hiding the page pauses sound (${hiddenAudio}) and saves (${s.storageFlushes - flushes} write-back)`);
  await setHidden(false);
  await sleep(300);
  let still = await standsStill();
  const shownText = await notice();
  check(before.state === 'Playing' && still.still && still.s.paused === 'tap' && /tap to continue/i.test(shownText) &&
        (await audio()) === 'suspended',
        `shown again, the level (${before.state}) waits: still ${still.still}, paused "${still.s.paused}", notice "${shownText}", audio ${await audio()}`);
  await tap(0.5, 0.5);
  await sleep(400);
  s = await status();
  check(s.paused === '' && s.gameFrames > still.s.gameFrames && (await audio()) === 'running' && !(await notice()),
        `a tap on the notice goes on (paused "${s.paused}", ${s.gameFrames - still.s.gameFrames} frames, audio ${await audio()})`);

  // 6. A phone's notch and home bar (the page's CSS safe-area insets) become the screen's safe area.
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 48, bottom: 24 } });
  await page.evaluate(() => window.dispatchEvent(new Event('resize')));
  await sleep(300);
  s = await status();
  const [sw, sh] = s.screen || [0, 0];
  const expected = [0, 24 * (sh / height), sw, sh - 72 * (sh / height)];
  check(JSON.stringify(s.safeArea) === JSON.stringify(expected),
        `the safe area leaves out the insets (${JSON.stringify(s.safeArea)}, expected ${JSON.stringify(expected)})`);
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: {} });

  // 7. A WebGL context the browser takes away (phones do, under memory pressure) pauses the game with
  // a notice; when it comes back the game is drawn again and waits for a tap. Distinct colours in a small copy of the canvas tell a drawn frame (hundreds)
  // from a blank one (a few, from the page's background and the screenshot's encoding).
  // What the page shows (the compositor's copy: the WebGL buffer itself is cleared once shown),
  // counted in the page through an image.
  const colours = async () => {
    // The canvas alone, without the notice over it.
    const cover = (on) => page.evaluate((on) => (document.getElementById('notice').style.visibility = on ? '' : 'hidden'), on);
    await cover(false);
    const shot = await (await page.$('#canvas')).screenshot({ encoding: 'base64' });
    await cover(true);
    return page.evaluate(async (shot) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + shot;
      await image.decode();
      const small = document.createElement('canvas');
      small.width = 54;
      small.height = 96;
      const g = small.getContext('2d');
      g.drawImage(image, 0, 0, 54, 96);
      const d = g.getImageData(0, 0, 54, 96).data, seen = new Set();
      for (let i = 0; i < d.length; i += 4) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      return seen.size;
    }, shot);
  };
  const loseContext = (lose) =>
    page.evaluate((lose) => {
      // A lost context hands out no extensions, so the one that lost it is kept for the restore.
      const ext = (window.zarnLoseContext ||= document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context'));
      if (lose) ext.loseContext();
      else ext.restoreContext();
    }, lose);
  const drawnBefore = await colours();
  await loseContext(true);
  await sleep(300);
  still = await standsStill();
  const lostText = await notice();
  const drawnLost = await colours();
  check(still.still && still.s.paused === 'contextLost' && /graphics/.test(lostText),
        `a lost WebGL context pauses the game and says so (still ${still.still}, paused "${still.s.paused}", notice "${lostText}")`);
  await loseContext(false);
  await sleep(1000);
  s = await status();
  const drawnAfter = await colours();
  await page.screenshot({ path: path.join(out, 'web-paused.png') });
  check(drawnBefore > 100 && drawnLost < 20 && drawnAfter > 100 && s.paused === 'tap',
        `the context comes back: the game is drawn again and waits for a tap (${drawnBefore} colours, lost ${drawnLost}, back ${drawnAfter}, paused "${s.paused}")`);
  await tap(0.5, 0.5);
  await sleep(400);
  const afterTap = await status();
  check(afterTap.paused === '' && afterTap.gameFrames > s.gameFrames, `a tap goes on (${afterTap.gameFrames - s.gameFrames} frames)`);

  // 8. A phone (390x844 CSS pixels at DPR 3, a notch and a home bar): the game fills the whole
  // screen, the insets become its safe area, a drag anywhere steers (by the top edge too, where the
  // old 9:16 box left a dead band); held sideways it pauses and asks to be turned back, and a tablet
  // held sideways plays.
  {
    const phone = await browser.newPage();
    phone.on('pageerror', (e) => errors.push(`phone page error: ${e.message}`));
    const pstatus = () => statusOf(phone), pnotice = () => noticeOf(phone);
    const portrait = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
    await phone.setViewport(portrait);
    const pcdp = await phone.createCDPSession();
    await pcdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 47, bottom: 34 } });
    await phone.goto(`${base}index.html?level=0`, { waitUntil: 'load' });
    let p = {};
    for (const end = Date.now() + 30000; Date.now() < end && p.state !== 'WaitingToStart'; await sleep(100)) p = await pstatus();
    const box = await (await phone.$('#canvas')).boundingBox();
    const [pw, ph] = p.screen || [0, 0], scale = pw / 390;
    check(box && box.x === 0 && box.y === 0 && box.width === 390 && box.height === 844 && Math.abs(ph - 844 * scale) <= 1,
          `the game fills a phone's screen (canvas ${box?.width}x${box?.height} CSS px at ${box?.x},${box?.y}, drawn ${pw}x${ph})`);
    // DPR 3 is drawn at two pixels per CSS pixel at most (less while frames run long).
    check(Math.abs(scale - p.renderScale) < 0.01 && p.renderScale >= 1 && p.renderScale <= 2,
          `a DPR-3 phone is drawn within the pixel budget (${p.renderScale} per CSS pixel)`);
    const safe = p.safeArea || [];
    const want = [0, 34 * scale, pw, (844 - 47 - 34) * scale];
    check(safe.length === 4 && safe.every((v, i) => Math.abs(v - want[i]) <= 1),
          `the phone's insets become the safe area (${JSON.stringify(safe)}, expected ${JSON.stringify(want)})`);
    // A drag along the top edge of the screen.
    await phone.touchscreen.touchStart(195, 20);
    for (const end = Date.now() + 5000; Date.now() < end && p.state !== 'Playing'; await sleep(50)) p = await pstatus();
    const from = p.holeX;
    // Each move waits for a game frame, so a page drawing two or three frames a second (SwiftShader
    // at DPR 3 on two cores) sees the drag as the moves a finger makes, not one jump at the end.
    const nextFrame = async () => {
      const frame = (await pstatus()).gameFrames;
      for (const end = Date.now() + 3000; Date.now() < end && (await pstatus()).gameFrames === frame;) await sleep(20);
    };
    for (let i = 1; i <= 10; ++i) {
      await phone.touchscreen.touchMove(195 + 12 * i, 20);
      await nextFrame();
    }
    await nextFrame();
    p = await pstatus();
    await phone.touchscreen.touchEnd();
    check(p.state === 'Playing' && Math.abs(p.holeX - from) > 0.1, `a drag by the top edge starts and steers (hole ${(p.holeX - from).toFixed(2)})`);
    await phone.setViewport({ ...portrait, width: 844, height: 390 });
    await sleep(500);
    p = await pstatus();
    const turnedText = await pnotice();
    await phone.screenshot({ path: path.join(out, 'web-phone-turned.png') });
    check(p.paused === 'turned' && /turn your phone/i.test(turnedText),
          `a phone held sideways pauses and says so (paused "${p.paused}", notice "${turnedText}")`);
    await phone.setViewport(portrait);
    await sleep(500);
    p = await pstatus();
    check(p.paused === 'tap', `upright again, the level waits for a tap (paused "${p.paused}")`);
    await phone.touchscreen.tap(195, 422);
    await sleep(300);
    await phone.screenshot({ path: path.join(out, 'web-phone.png') });
    await phone.setViewport({ width: 1024, height: 768, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    await sleep(500);
    const t1 = await pstatus();
    await sleep(400);
    const t2 = await pstatus();
    await phone.screenshot({ path: path.join(out, 'web-tablet-landscape.png') });
    check(t2.paused === '' && t2.gameFrames > t1.gameFrames && !(await pnotice()),
          `a tablet held sideways plays (paused "${t2.paused}", ${t2.gameFrames - t1.gameFrames} frames in 0.4 s)`);
    await phone.close();
  }

  // 9. Frame cost on a heavy level, played by the bot for a while.
  await page.goto(`${base}index.html?autopilot=1&level=${heavyLevel}`, { waitUntil: 'load' });
  s = await waitFor(`level ${heavyLevel} loads`, (s) => s.started && s.frames > 0 && s.state === 'WaitingToStart', 30);
  if (s) {
    await tap(0.5, 0.7);
    s = await waitFor(`level ${heavyLevel} starts`, (s) => s.state === 'Playing', 5);
    await page.evaluate(() => Module._zarn_reset_frame_stats());
    await sleep(8000);
    s = await status();
    results.heavy = { level: heavyLevel, state: s.state, frames: s.frames, tickMsMean: s.frameMsMean, tickMsWorst: s.frameMsWorst,
                      intervalMsMean: s.frameIntervalMsMean, drawCalls: s.drawCalls, instances: s.instances, liveBodies: s.liveBodies, pieces: s.pieces };
    check(s.frames > 0, `level ${heavyLevel}: ${s.frames} frames in 8 s, engine tick ${s.frameMsMean?.toFixed(2)} ms mean, ` +
                        `${s.frameMsWorst?.toFixed(1)} ms worst, ${s.frameIntervalMsMean?.toFixed(1)} ms between frames`);
    await (await page.$('#canvas')).screenshot({ path: path.join(out, `web-level${heavyLevel}.png`) });
  }

  // 10. A browser without WebGL 2 and a build whose code does not compile: a message in plain words
  // that stays.
  const failures = {
    'no WebGL 2': [/no WebGL 2/, (p) => p.evaluateOnNewDocument(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return kind === 'webgl2' ? null : get.call(this, kind, ...rest); };
    })],
    'a broken wasm': [/could not start/, async (p) => {
      await p.setRequestInterception(true);
      p.on('request', (r) => (r.url().includes('.wasm') ? r.respond({ status: 200, contentType: 'application/wasm', body: 'not wasm' }) : r.continue()));
    }],
  };
  for (const [what, [expected, set]] of Object.entries(failures)) {
    // A context of its own: this profile's service worker would answer the requests the page alters.
    const context = await browser.createBrowserContext();
    const p = await context.newPage();
    await set(p);
    await p.goto(`${base}index.html`, { waitUntil: 'load' });
    await sleep(2500);
    const shown = await p.evaluate(() => (document.getElementById('status').hidden ? '' : document.getElementById('status').textContent));
    if (what === 'no WebGL 2') await p.screenshot({ path: path.join(out, 'web-no-webgl.png') });
    await context.close();
    check(expected.test(shown), `with ${what} the page says so and the message stays ("${shown}")`);
  }

  // 11. The picture comparison tells a missing world: the same frame of play with the canvas made
  // without depth and stencil buffers (the sky then paints over the scene), and with the opaque
  // scene's draws dropped, must both fail it.
  const controls = {
    'no depth buffer': () => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, attrs) {
        return get.call(this, kind, { ...attrs, depth: false, stencil: false });
      };
    },
    'no 3D pass': () => {
      const P = WebGL2RenderingContext.prototype;
      for (const name of ['drawElements', 'drawElementsInstanced', 'drawArrays', 'drawArraysInstanced']) {
        const draw = P[name];
        P[name] = function (...a) {
          if (this.isEnabled(this.DEPTH_TEST) && this.getParameter(this.DEPTH_WRITEMASK)) return;
          return draw.apply(this, a);
        };
      }
    },
  };
  for (const [what, patch] of Object.entries(controls)) {
    const control = await browser.newPage();
    await control.evaluateOnNewDocument(patch);
    await control.goto(`${base}index.html?fixed=1&level=0&seed=${kSeed}&tapAt=0.995&holdAt=${kHolds[1]}`, { waitUntil: 'load' });
    let held = false;
    for (const end = Date.now() + 30000; !held && Date.now() < end; await sleep(100))
      held = (await statusOf(control)).held === true;
    const file = path.join(out, `web-control-${what.replaceAll(' ', '-')}.png`);
    await (await control.$('#canvas')).screenshot({ path: file });
    await control.close();
    const r = compareFrames(readPng(file), readPng(path.join(nativeDir, 'play.png')), kWorld);
    results[`control:${what}`] = r.differing;
    check(held && r.differing > 0.3, `a frame with ${what} fails the comparison (${(100 * r.differing).toFixed(1)} % of cells differ)`);
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

check(errors.length === 0, `no console or page errors${errors.length ? ': ' + errors.join(' | ') : ''}`);
fs.writeFileSync(path.join(out, 'web-results.json'), JSON.stringify(results, null, 2) + '\n');
console.log(JSON.stringify(results));
process.exit(failures.length ? 1 : 0);
