// The page around the game: the URL's flags become the command line, the data folder lives in
// IndexedDB, and the page shows loading, "Turn your phone", the end and links the browser
// would block.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  const home = '/home/web_user';  // emscripten's HOME: the data and settings folders
  const touch = matchMedia('(pointer: coarse)').matches || 'ontouchstart' in window;

  // The flags that make sense in a page, as the command line spells them.
  function commandLine() {
    const args = [];
    const flag = (name) => params.has(name);
    const value = (name) => params.get(name);
    if (flag('level')) args.push('--level', value('level'));
    // The scripted players run the frames back to back, as the command line's headless runs;
    // under the render bench they drive a drawn level.
    if (flag('autoplay')) args.push(...(flag('bench') ? [] : ['--headless']), '--autoplay');
    if (flag('platform')) args.push('--platform', value('platform'));
    if (flag('ads')) args.push('--ads', value('ads'));
    if (flag('bench')) args.push('--bench', value('bench'));
    if (flag('frames')) args.push('--frames', value('frames'));
    if (flag('quality')) args.push('--quality', value('quality'));
    if (flag('dump-prefs')) args.push('--dump-prefs');
    if (flag('log-events')) args.push('--log-events');
    if (flag('input')) args.push('--input', '/input/' + value('input').replace(/.*\//, ''));
    return args;
  }

  function line(text) {
    if (/^error: /.test(text)) console.error(text);
    else if (/^warning: /.test(text)) console.warn(text);
    else console.log(text);
  }

  let syncing = false, again = false;
  // Copies the data folder to IndexedDB; a request while one runs starts another after it.
  function sync() {
    if (!storage) return;
    if (syncing) { again = true; return; }
    syncing = true;
    Module.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn('farm: saving to the browser failed: ' + err);
      else console.log('farm: saved');
      if (again) { again = false; sync(); }
    });
  }
  let storage = false;

  function openUrl(url) {
    // The store's app address has a web page of its own.
    const m = /^market:\/\/details\?id=(.+)$/.exec(url);
    if (m) url = 'https://play.google.com/store/apps/details?id=' + m[1];
    console.log('farm: open ' + url);
    const w = window.open(url, '_blank', 'noopener');
    if (!w) {
      $('link').href = url;
      $('linkbox').classList.remove('hidden');
    }
  }

  function ended() {
    $('ended').classList.remove('hidden');
    console.log('farm: ended');
  }

  function progress(loaded, total) {
    const bar = $('bar').firstElementChild;
    if (total > 0) bar.style.width = Math.min(100, (100 * loaded) / total) + '%';
    $('status').textContent =
      total > 0 ? 'Loading… ' + (loaded / 1e6).toFixed(1) + ' of ' + (total / 1e6).toFixed(1) + ' MB' : 'Loading…';
  }

  function fail(text) {
    $('loading').classList.remove('hidden');
    $('bar').classList.add('hidden');
    $('status').textContent = text;
    console.error('farm: ' + text);
  }

  if (!document.createElement('canvas').getContext('webgl2')) {
    fail('This browser cannot show the game: it needs WebGL 2.');
    return;
  }

  // The game is landscape: a portrait view holds it still under a notice.
  function orientation() {
    const portrait = innerHeight > innerWidth;
    $('turn').classList.toggle('hidden', !portrait);
    if (window.Module && Module.calledRun) Module._farm_page_hold(portrait ? 1 : 0);
  }
  addEventListener('resize', orientation);
  orientation();

  // Browsers allow fullscreen only inside a tap's handler.
  if (touch) {
    addEventListener('touchend', () => {
      const el = document.documentElement;
      if (!document.fullscreenElement && el.requestFullscreen) el.requestFullscreen().catch(() => {});
    }, { once: true });
  }
  // The browser's back gesture is the game's back key: Escape, once per step back.
  history.pushState({ farm: true }, '');
  addEventListener('popstate', () => {
    history.pushState({ farm: true }, '');
    for (const type of ['keydown', 'keyup'])
      window.dispatchEvent(new KeyboardEvent(type, { key: 'Escape', code: 'Escape', keyCode: 27, bubbles: true }));
  });

  // Browsers start sound only inside a tap's or a key's handler.
  function resumeSound() {
    const ctx = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state !== 'running') ctx.resume().catch(() => {});
  }
  for (const type of ['pointerdown', 'touchend', 'keydown']) addEventListener(type, resumeSound, true);

  $('again').addEventListener('click', () => location.reload());
  $('linkclose').addEventListener('click', () => $('linkbox').classList.add('hidden'));

  const input = params.get('input');
  window.Module = {
    canvas: $('canvas'),
    arguments: commandLine(),
    print: line,
    printErr: line,
    farmPage: { sync, open: openUrl, ended },
    setStatus: () => {},
    preRun: [
      () => {
        const FS = Module.FS;
        FS.mount(FS.filesystems.IDBFS, {}, home);
        Module.addRunDependency('farm-storage');
        FS.syncfs(true, (err) => {
          storage = !err;
          if (err) console.warn('farm: the browser keeps no progress here (' + err + '); playing on without saving');
          Module.removeRunDependency('farm-storage');
        });
        if (input) {
          // An input script served beside the page.
          Module.addRunDependency('farm-input');
          fetch(input).then((r) => r.text()).then((text) => {
            FS.mkdir('/input');
            FS.writeFile('/input/' + input.replace(/.*\//, ''), text);
            Module.removeRunDependency('farm-input');
          });
        }
      },
    ],
    postRun: [() => { sync(); }],
    onRuntimeInitialized: () => {
      $('loading').classList.add('hidden');
      orientation();
      if (!storage) Module._farm_page_no_storage();
      const small = Math.min(screen.width, screen.height) <= 480;
      Module._farm_page_device(small ? 1 : 0, touch ? 1 : 0, params.has('quality') ? 1 : 0);
      console.log('farm: started');
    },
    onAbort: (what) => fail('The game stopped: ' + what),
  };
  // Bytes of the packed scenes as they arrive (the .data file is the big download).
  Module.setStatus = (text) => {
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
    if (m) progress(+m[1], +m[2]);
  };

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').then((reg) => {
      reg.addEventListener('updatefound', () => {
        const next = reg.installing;
        if (!next) return;
        next.addEventListener('statechange', () => {
          if (next.state === 'installed' && navigator.serviceWorker.controller)
            $('update').classList.remove('hidden');
        });
      });
    }).catch((e) => console.warn('farm: no offline copy: ' + e));
  }
})();
