// Measurements of the browser build for docs/web.md (not a test: nothing here passes or fails).
//   node measure.mjs --url http://127.0.0.1:PORT/ network     first frame and bytes per file over an
//                                                              emulated Fast 3G and 4G connection
//   node measure.mjs --url URL[,URL2] frames [--levels 0,22,N] [--dprs 1,2,3] [--seconds S] [--warmup S]
//                                                              frame interval, engine tick and drawn
//                                                              size on a 390x844 phone, per level and
//                                                              DPR (two builds: side by side, in turns)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const argv = process.argv.slice(2);
const opt = (name, fallback) => (argv.includes(`--${name}`) ? argv[argv.indexOf(`--${name}`) + 1] : fallback);
const base = opt('url'), mode = argv.find((a) => a === 'network' || a === 'frames');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn-measure-'));
const flags = ['--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
               '--disable-sync', '--disable-gpu', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
if (process.geteuid && process.geteuid() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: opt('chromium', '/usr/bin/chromium'), headless: true,
                                         userDataDir: profile, args: flags, protocolTimeout: 300000 });
const status = (page) => page.evaluate(() => (window.Module && Module.calledRun ? JSON.parse(UTF8ToString(Module._zarn_status())) : {}));
async function until(page, test, seconds) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100)) {
    const s = await status(page);
    if (test(s)) return s;
  }
  return null;
}

// DevTools' presets: Fast 3G 1.44 Mbit/s down, 0.675 up, 562.5 ms round trip; Fast 4G 9 and 1.5
// Mbit/s, 165 ms.
const networks = { 'Fast 3G': [1440, 675, 562.5], '4G': [9000, 1500, 165] };
try {
  if (mode === 'network') {
    for (const [name, [down, up, latency]] of Object.entries(networks)) {
      const context = await browser.createBrowserContext();  // an empty cache each time
      const page = await context.newPage();
      await page.setViewport({ width: 390, height: 844 });
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency, downloadThroughput: (down * 1000) / 8, uploadThroughput: (up * 1000) / 8 });
      const urls = {}, bytes = {};
      cdp.on('Network.requestWillBeSent', (e) => (urls[e.requestId] = e.request.url));
      cdp.on('Network.loadingFinished', (e) => (bytes[path.basename(new URL(urls[e.requestId]).pathname) || 'index.html'] = e.encodedDataLength));
      await page.goto(base, { waitUntil: 'load' });
      const s = await until(page, (s) => s.firstFrameMs > 0, 240);
      const total = Object.values(bytes).reduce((a, b) => a + b, 0);
      console.log(JSON.stringify({ network: name, firstFrameMs: Math.round(s?.firstFrameMs ?? -1), totalBytes: total, bytes }));
      await context.close();
    }
  } else if (mode === 'frames') {
    const levels = opt('levels', '0,22').split(',').map(Number), dprs = opt('dprs', '1,2,3').split(',').map(Number);
    const seconds = Number(opt('seconds', 8)), warmup = Number(opt('warmup', 5));
    for (const level of levels)
      for (const dpr of dprs)
        for (const url of base.split(',')) {
        const page = await browser.newPage();
        await page.setViewport({ width: 390, height: 844, deviceScaleFactor: dpr, isMobile: true, hasTouch: true });
        await page.goto(`${url}index.html?autopilot=1&level=${level}`, { waitUntil: 'load' });
        if (!(await until(page, (s) => s.state === 'WaitingToStart', 60))) {
          console.log(JSON.stringify({ level, dpr, error: 'did not load' }));
          continue;
        }
        await page.touchscreen.tap(195, 600);
        await until(page, (s) => s.state === 'Playing', 10);
        await sleep(warmup * 1000);  // past the start's uploads and the render scale's first steps
        await page.evaluate(() => Module._zarn_reset_frame_stats());
        await sleep(seconds * 1000);
        const s = await status(page);
        console.log(JSON.stringify({ url, level, dpr, state: s.state, intervalMs: +s.frameIntervalMsMean.toFixed(1),
                                     tickMs: +s.frameMsMean.toFixed(2), tickWorstMs: +s.frameMsWorst.toFixed(1),
                                     drawn: s.screen, renderScale: s.renderScale, instances: s.instances }));
        await page.close();
      }
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
