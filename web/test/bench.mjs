// The browser's side of scripts/bench-web.sh: page load to the menu, level 1's scripted drive
// at 1280 x 720 (SwiftShader) and the physics bench in wasm. One line each; FARM_BENCH_ONLY=physics
// runs only the last, FARM_BENCH_RUNS times.
import { serve, launch, open } from './harness.mjs';

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const probe = (page) => page.evaluate(() => {
  if (!window.Module || !Module.calledRun) return {};
  const p = Module._farm_probe(Module.canvas.clientWidth, Module.canvas.clientHeight);
  const text = Module.UTF8ToString(p);
  Module._free(p);
  return JSON.parse(text);
});
const frames = Number(process.env.FARM_BENCH_FRAMES || 1800);
const steps = Number(process.env.FARM_BENCH_STEPS || 10000);
const runs = Number(process.env.FARM_BENCH_RUNS || 1);
const physicsOnly = process.env.FARM_BENCH_ONLY === 'physics';

async function loadToMenu(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  const t0 = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  for (;;) {
    const p = await probe(page);
    if (p.scene === 0 && p.frame > 0) break;
    await sleep(20);
  }
  console.log(`web page load to the menu: ${((Date.now() - t0) / 1000).toFixed(2)} s`);
  await page.close();
}

// The bench's own figure counts the frames' time in the game's thread; the browser draws
// after it returns, so the frames a second between the animation frames are given too. Once
// at default quality, once at low: what the page picks on a first visit to a slow machine.
async function drive(browser, url) {
  for (const quality of ['default', 'low']) {
    const page = await open(browser, url + `?bench=render&level=0&autoplay&frames=${frames}&quality=${quality}`);
    let first;
    while (!first) {
      const p = await probe(page);
      if (p.scene === 3 && p.frame > 30) first = { frame: p.frame, at: Date.now() };
      await sleep(100);
    }
    const [, fps] = await page.farm.waitFor(/^ {2}([0-9.]+) frames per second/, 1800000);
    const wall = (frames + 30 - first.frame) / ((Date.now() - first.at) / 1000);
    console.log(`web level 0 scripted drive, 1280 x 720, ${quality} quality: ${(+fps).toFixed(1)} frames per second in the game's thread, ${wall.toFixed(1)} between animation frames`);
    await page.close();
  }
}

// A page each run, so that each starts from the browser's first compile of the wasm as the
// desktop's run starts from a fresh process.
async function physics(browser, url) {
  const page = await open(browser, url + `?bench=physics&frames=${steps}`);
  const [line] = await page.farm.waitFor(/^physics: .*/, 600000);
  console.log('web ' + line);
  await page.close();
}

const server = await serve();
const browser = await launch();
try {
  if (!physicsOnly) {
    await loadToMenu(browser, server.url);
    await drive(browser, server.url);
  }
  for (let i = 0; i < runs; ++i) await physics(browser, server.url);
} finally {
  await browser.farmClose();
  await server.close();
}
