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
