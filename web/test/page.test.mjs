// The web build in the machine's chromium, played through real input events (touches and
// keys the browser dispatches); the game's probe only says where things are.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve, launch, open } from './harness.mjs';

let server;
before(async () => { server = await serve(); });
after(async () => { await server.close(); });

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

async function probe(page) {
  return page.evaluate(() => {
    if (!window.Module || !Module.calledRun) return {};
    const p = Module._farm_probe(Module.canvas.clientWidth, Module.canvas.clientHeight);
    const text = Module.UTF8ToString(p);
    Module._free(p);
    return JSON.parse(text);
  });
}

// Polls the probe until `ok` holds; fails naming what was last seen.
async function until(page, what, ok, ms = 60000) {
  const end = Date.now() + ms;
  let last = {};
  while (Date.now() < end) {
    last = await probe(page);
    if (last.scene !== undefined && ok(last)) return last;
    await sleep(200);
  }
  assert.fail(`${what}: not seen in ${ms} ms; last probe ${JSON.stringify(last).slice(0, 600)}`);
}

const control = (p, label) => (p.controls || []).find((c) => c.label === label || c.label.split(' ')[0] === label);
const centre = (c) => [c.x + c.width / 2, c.y + c.height / 2];

async function tapControl(page, p, label) {
  const c = control(p, label);
  assert.ok(c, `no control "${label}" among ${JSON.stringify((p.controls || []).map((x) => x.label))}`);
  await page.touchscreen.tap(...centre(c));
}

// The store as the page prints it with ?dump-prefs (`line`: what its line must match).
async function storedPrefs(browser, query = '', line0 = /^\{.*"levels".*\}$/) {
  const page = await open(browser, server.url + '?dump-prefs' + query);
  const [line] = await page.farm.waitFor(line0);
  await page.close();
  return JSON.parse(line);
}

const phone = { width: 800, height: 480, touch: true, mobile: true };

test('the page loads to the main menu, draws it and logs no error', async () => {
  const browser = await launch();
  try {
    const page = await open(browser, server.url);
    await until(page, 'the menu', (p) => p.scene === 0 && control(p, 'Play') && p.frame > 5);
    const shot = await page.screenshot({ encoding: 'base64' });
    // The spread of the screenshot's pixels, worked out by the browser's own image decoder.
    const spread = await page.evaluate(async (data) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + data;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const px = g.getImageData(0, 0, c.width, c.height).data;
      let min = 255, max = 0;
      for (let i = 0; i < px.length; i += 4 * 97) {
        const v = px[i] + px[i + 1] + px[i + 2];
        min = Math.min(min, v);
        max = Math.max(max, v);
      }
      return max - min;
    }, shot);
    assert.ok(spread > 100, `the menu's screenshot is nearly uniform (spread ${spread})`);
    assert.deepEqual(page.farm.errors, []);
  } finally {
    await browser.farmClose();
  }
});

test('taps on Play, on the first level and on Play start it and show its objective', async () => {
  const browser = await launch();
  try {
    const page = await open(browser, server.url, phone);
    let p = await until(page, 'the menu', (q) => q.scene === 0 && control(q, 'Play'));
    await tapControl(page, p, 'Play');
    p = await until(page, 'the level selection', (q) => q.scene === 2 && control(q, '1'));
    await tapControl(page, p, '1');
    await sleep(300);
    p = await until(page, 'its Play button', (q) => control(q, 'Play'));
    await tapControl(page, p, 'Play');
    p = await until(page, 'level 1 and its objective', (q) => q.scene === 3 && (q.texts || []).some((t) => /trailer/i.test(t)));
    assert.deepEqual(page.farm.errors, []);
  } finally {
    await browser.farmClose();
  }
});

test('a finger on the wheel and one held on the pedal drive the tractor', async () => {
  const browser = await launch();
  try {
    // The phone's path: there the wheel follows fingers (the desktop's follows the mouse).
    const page = await open(browser, server.url + '?level=0&platform=android&ads=none', phone);
    const p = await until(page, 'the level with its pedals', (q) => q.scene === 3 && q.vehicle && q.controls.some((c) => /Race$/.test(c.path)));
    const race = p.controls.find((c) => /Race$/.test(c.path));
    const start = p.vehicle;
    const pedal = await page.touchscreen.touchStart(...centre(race));
    // The wheel sits at the bottom left; a drag part way round its centre turns it.
    const sx = phone.width / 800, sy = phone.height / 480;
    const wheel = await page.touchscreen.touchStart(100 * sx, 380 * sy);
    for (let i = 1; i <= 10; ++i) {
      const a = Math.PI - (i / 10) * (Math.PI / 2);
      await wheel.move((140 + 45 * Math.cos(a)) * sx, (390 - 45 * Math.sin(a)) * sy);
      await sleep(50);
    }
    await sleep(4500);
    const moved = await probe(page);
    await wheel.end();
    await pedal.end();
    const d = Math.hypot(moved.vehicle[0] - start[0], moved.vehicle[2] - start[2]);
    assert.ok(d > 5, `the tractor moved ${d.toFixed(2)} m in 5 s`);
  } finally {
    await browser.farmClose();
  }
});

test('a tab in the background stands still: the level clock moves by at most a frame over 3 s hidden', async () => {
  const browser = await launch();
  try {
    const page = await open(browser, server.url + '?level=0', phone);
    await until(page, 'level 1 running', (q) => q.scene === 3 && q.frame > 30);
    // The game's state at each animation frame and at each change of the tab's visibility.
    await page.evaluate(() => {
      const clock = () => {
        const p = Module._farm_probe(1, 1);
        const { frame, time } = JSON.parse(Module.UTF8ToString(p));
        Module._free(p);
        return { frame, time };
      };
      window.farmTrace = [];
      document.addEventListener('visibilitychange', () => farmTrace.push({ ...clock(), seen: document.visibilityState }));
      const look = () => {
        farmTrace.push(clock());
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await sleep(500);
    // Another tab in front hides this one, as the browser does for a player who switches tabs.
    const other = await browser.newPage();
    await other.bringToFront();
    await sleep(3000);
    assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
    await page.bringToFront();
    await sleep(1000);
    const trace = await page.evaluate(() => farmTrace);
    const hidden = trace.find((t) => t.seen === 'hidden');
    const shown = trace.findIndex((t) => t.seen === 'visible');
    assert.ok(hidden && shown > 0, `the tab's visibility did not change: ${JSON.stringify(trace.filter((t) => t.seen))}`);
    assert.equal(trace[shown].frame, hidden.frame, 'frames ran while hidden');
    const next = trace.slice(shown).find((t) => t.frame > hidden.frame);
    assert.ok(next, 'the game did not run again');
    assert.ok(next.time - hidden.time <= 1 / 30,
      `the first frame back moved the clock ${(next.time - hidden.time).toFixed(3)} s (frame ${hidden.frame} to ${next.frame})`);
    assert.deepEqual(page.farm.errors, []);
  } finally {
    await browser.farmClose();
  }
});

test('what the last second wrote is kept when a hidden tab is ended without another frame', async () => {
  const browser = await launch();
  try {
    const page = await open(browser, server.url + '?level=0');
    await until(page, 'level 1 running', (q) => q.scene === 3 && q.frame > 30);
    // The whole objective at once (held for a few frames, as a finger would be, so a frame
    // sees it).
    await page.keyboard.down('x');
    await sleep(60);
    await page.keyboard.up('x');
    await until(page, 'level 1 past its objective', (q) => q.time > 9);
    // The pause writes the store (the ad it alternates), a second before the store's own
    // flush would: the tab goes to the background as soon as the dialog shows. Pause does
    // nothing until the controls are on, so a press that came too soon is made again.
    const end = Date.now() + 20000;
    let pressed = 0;
    while (!((await probe(page)).texts || []).includes('Paused')) {
      assert.ok(Date.now() < end, 'the pause dialog did not show');
      if (Date.now() >= pressed + 1500) {
        await page.keyboard.down('p');
        await sleep(60);
        await page.keyboard.up('p');
        pressed = Date.now();
      }
      await sleep(20);
    }
    const other = await browser.newPage();
    await other.bringToFront();
    await sleep(1500);
    assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
    await page.close();  // a phone ending a tab in the background: no unload, no frame
    const stored = await storedPrefs(browser, '', /^\{.*\}$/);
    assert.equal(stored.tg1, 1, JSON.stringify(stored));
  } finally {
    await browser.farmClose();
  }
});

test('a level won by the scripted driver is kept through a closed tab and a reload', async () => {
  const browser = await launch();
  try {
    const page = await open(browser, server.url + '?autoplay&level=0');
    await page.farm.waitFor(/^level 0: completed/);
    await page.farm.waitFor(/^farm: saved/);
    await sleep(5000);
    await page.close();
    const first = await storedPrefs(browser);
    assert.equal(first.Score, 1000);
    assert.equal(first.levels, 2);
    // A reload of a page that played nothing changes nothing.
    assert.deepEqual(await storedPrefs(browser), first);
  } finally {
    await browser.farmClose();
  }
});

test('the whole game played by the scripted drivers from an empty store scores 10000', async () => {
  const browser = await launch();
  try {
    const page = await open(browser, server.url + '?autoplay&fast&dump-prefs');
    const [line] = await page.farm.waitFor(/^\{.*"Score".*\}$/, 600000);
    assert.equal(JSON.parse(line).Score, 10000);
    assert.ok(page.farm.lines.some((l) => /^total: 10 levels/.test(l)), page.farm.lines.slice(-14).join('\n'));
  } finally {
    await browser.farmClose();
  }
});

test('with the network off after the first visit the page still reaches the menu', async () => {
  const browser = await launch();
  try {
    const page = await open(browser, server.url);
    await until(page, 'the menu', (p) => p.scene === 0);
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller)
        await new Promise((ok) => navigator.serviceWorker.addEventListener('controllerchange', ok, { once: true }));
    });
    await page.setOfflineMode(true);
    await page.reload({ waitUntil: 'load' });
    await until(page, 'the menu offline', (p) => p.scene === 0 && control(p, 'Play'));
  } finally {
    await browser.farmClose();
  }
});

// Every control wholly on screen and none under another (a child inside its parent is fine).
function layoutFaults(p, width, height) {
  const faults = [];
  const cs = p.controls || [];
  const eps = 0.5;
  for (const c of cs) {
    if (c.x < -eps || c.y < -eps || c.x + c.width > width + eps || c.y + c.height > height + eps)
      faults.push(`${c.path} is partly off screen (${c.x.toFixed(0)}, ${c.y.toFixed(0)}, ${c.width.toFixed(0)} x ${c.height.toFixed(0)})`);
  }
  for (let i = 0; i < cs.length; ++i)
    for (let j = i + 1; j < cs.length; ++j) {
      const a = cs[i], b = cs[j];
      if (a.path.startsWith(b.path + '/') || b.path.startsWith(a.path + '/')) continue;
      const w = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x);
      const h = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y);
      if (w > 1 && h > 1) faults.push(`${a.path} and ${b.path} overlap`);
    }
  return faults;
}

test('at phone sizes every control of the menu and of level 1 is on screen and clear of the others', async () => {
  const browser = await launch();
  try {
    for (const [width, height] of [[640, 360], [800, 480]]) {
      const size = { width, height, touch: true, mobile: true };
      const menu = await open(browser, server.url, size);
      const m = await until(menu, 'the menu', (p) => p.scene === 0 && p.frame > 3);
      assert.deepEqual(layoutFaults(m, width, height), [], `menu at ${width} x ${height}`);
      await menu.close();
      const level = await open(browser, server.url + '?level=0&platform=android&ads=none', size);
      // Once the objective has typed out the panel is in place.
      const l = await until(level, 'level 1', (p) => p.scene === 3 && p.frame > 30 && p.controls.length > 3);
      assert.deepEqual(layoutFaults(l, width, height), [], `level 1 at ${width} x ${height}`);
      await level.close();
    }
    const portrait = await open(browser, server.url, { width: 360, height: 640, touch: true, mobile: true });
    await until(portrait, 'the game', (p) => p.scene === 0);
    const shown = await portrait.evaluate(() => {
      const el = document.getElementById('turn');
      return !el.classList.contains('hidden') && el.innerText;
    });
    assert.match(String(shown), /Turn your phone/);
  } finally {
    await browser.farmClose();
  }
});

// The settings file in the page's data folder, or null before the first save.
const storedSettings = (page) => page.evaluate(() => {
  try {
    return JSON.parse(Module.FS.readFile('/home/web_user/.config/farm/settings.json', { encoding: 'utf8' }));
  } catch {
    return null;
  }
});

test("a phone's first visit plays at low quality without the keys' hints; a later visit keeps what is stored", async () => {
  const browser = await launch();
  try {
    const page = await open(browser, server.url, { width: 640, height: 360, touch: true, mobile: true });
    await until(page, 'the menu', (p) => p.scene === 0);
    let settings = null;
    for (let i = 0; i < 150 && !settings; ++i) {
      await sleep(200);
      settings = await storedSettings(page);
    }
    assert.ok(settings, 'no settings saved in the first seconds');
    assert.equal(settings.quality, 'low');
    assert.equal(settings.keyHints, false);
    await page.farm.waitFor(/^farm: saved/);
    await page.close();
    // A quality the address names stands, and the stored file is not touched on later visits.
    const again = await open(browser, server.url + '?quality=high', { width: 640, height: 360, touch: true, mobile: true });
    await until(again, 'the menu', (p) => p.scene === 0 && p.frame > 200);
    assert.deepEqual(await storedSettings(again), settings);
  } finally {
    await browser.farmClose();
  }
});

test('the render and physics benches print their figures', async () => {
  const browser = await launch();
  try {
    let page = await open(browser, server.url + '?bench=render&level=0&autoplay&frames=120');
    const [, fps] = await page.farm.waitFor(/^ {2}([0-9.]+) frames per second, .* draw calls/, 300000);
    assert.ok(+fps > 0, `render bench: ${fps} frames per second`);
    assert.deepEqual(page.farm.errors, []);
    await page.close();
    page = await open(browser, server.url + '?bench=physics&frames=600');
    const [, us] = await page.farm.waitFor(/^physics: .*: ([0-9.]+) us per frame/, 300000);
    assert.ok(+us > 0);
  } finally {
    await browser.farmClose();
  }
});
