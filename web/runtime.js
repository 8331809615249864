// Runs inside the game's module (emcc --pre-js): the parts of the web platform that are JavaScript
// by nature. The saved data folder is IDBFS: read in once before the game starts, written back after
// every completed atomic save (the rename that makes the new file current) and when the page hides.
Module.zarnMountStorage = function (folder) {
  const st = (Module.zarnStorage = { folder, ready: false, busy: false, again: false, flushes: 0 });
  FS.mkdirTree(folder);
  FS.mount(IDBFS, {}, folder);
  st.flush = function () {
    if (!st.ready) return;
    if (st.busy) {
      st.again = true;
      return;
    }
    st.busy = true;
    FS.syncfs(false, function (err) {
      st.busy = false;
      if (err) console.warn('zarn: saving to IndexedDB failed: ' + err);
      else st.flushes++;
      if (st.again) {
        st.again = false;
        st.flush();
      }
    });
  };
  // Once there is progress to lose (the game says when), the browser is asked, once, not to clear
  // the folder under storage pressure.
  st.askToPersist = function () {
    if (st.persistAsked || !navigator.storage || !navigator.storage.persist) return;
    st.persistAsked = true;
    try {
      if (localStorage.getItem('zarnball.persistAsked')) return;
      localStorage.setItem('zarnball.persistAsked', '1');
    } catch (e) {}
    navigator.storage.persist().then((granted) => (st.persisted = granted), () => {});
  };
  const rename = FS.rename;
  FS.rename = function (from, to) {
    const r = rename.apply(this, arguments);
    if (String(to).startsWith(folder + '/')) setTimeout(st.flush, 0);
    return r;
  };
  FS.syncfs(true, function (err) {
    if (err) console.warn('zarn: reading IndexedDB failed: ' + err);
    st.ready = true;
  });
};

// The state of the Web Audio context behind OpenAL: "suspended" until the first gesture.
Module.zarnAudioState = function () {
  const ctx = zarnAudioContext();
  return ctx ? ctx.state : 'none';
};

// The Web Audio context behind OpenAL. Resuming only works inside a gesture's handler, so the
// platform calls it from its mouse, touch and key handlers; suspending pauses every voice at once.
// (The test also suspends it: headless Chromium lets audio run without a gesture, a phone's browser
// would not.)
function zarnAudioContext() {
  return typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.audioCtx : null;
}
Module.zarnAudioResume = function () {
  const ctx = zarnAudioContext();
  if (ctx && ctx.state !== 'running') ctx.resume();
};
Module.zarnAudioSuspend = function () {
  const ctx = zarnAudioContext();
  if (ctx) return ctx.suspend();
};

// The part of the canvas not under a notch or system bar, from the page's CSS safe-area insets
// (the page asks for viewport-fit=cover), as CSS pixels from the canvas's top-left corner, written
// as four floats (x, y, width, height) at `out`.
Module.zarnSafeArea = function (canvas, out) {
  let probe = Module.zarnSafeAreaProbe;
  if (!probe) {
    probe = Module.zarnSafeAreaProbe = document.createElement('div');
    probe.style.cssText =
      'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;' +
      'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)';
    document.body.appendChild(probe);
  }
  const css = getComputedStyle(probe);
  const r = canvas.getBoundingClientRect();
  const left = Math.max(r.left, parseFloat(css.paddingLeft) || 0);
  const top = Math.max(r.top, parseFloat(css.paddingTop) || 0);
  const right = Math.min(r.right, window.innerWidth - (parseFloat(css.paddingRight) || 0));
  const bottom = Math.min(r.bottom, window.innerHeight - (parseFloat(css.paddingBottom) || 0));
  const f = out >> 2;
  HEAPF32[f] = left - r.left;
  HEAPF32[f + 1] = top - r.top;
  HEAPF32[f + 2] = Math.max(0, right - left);
  HEAPF32[f + 3] = Math.max(0, bottom - top);
};

// A phone held sideways: a small touch screen wider than tall (a tablet's landscape plays).
Module.zarnTurned = function () {
  const touch = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
  return touch && Math.min(screen.width, screen.height) < 600 && innerWidth > innerHeight;
};

// The notice over the game while it is paused (#notice in the page); a tappable one lets the game
// go on when tapped. Empty text hides it.
Module.zarnNotice = function (text, tappable) {
  const notice = document.getElementById('notice');
  if (!notice) return;
  notice.textContent = text;
  notice.hidden = !text;
  notice.onclick = tappable ? () => Module._zarn_continue() : null;
};
