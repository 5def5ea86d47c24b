// The browser's side of scripts/bench-web.sh: page load to the menu, frames a second at level
// 1's start at 1280 x 720 (SwiftShader), and the physics bench in wasm. One line each.
import { serve, launch, open } from './harness.mjs';

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const probe = (page) => page.evaluate(() => {
  if (!window.Module || !Module.calledRun) return {};
  const p = Module._farm_probe(Module.canvas.clientWidth, Module.canvas.clientHeight);
  const text = Module.UTF8ToString(p);
  Module._free(p);
  return JSON.parse(text);
});

const server = await serve();
const browser = await launch();
try {
  let page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  const t0 = Date.now();
  await page.goto(server.url, { waitUntil: 'load' });
  for (;;) {
    const p = await probe(page);
    if (p.scene === 0 && p.frame > 0) break;
    await sleep(20);
  }
  console.log(`web page load to the menu: ${((Date.now() - t0) / 1000).toFixed(2)} s`);
  await page.close();

  page = await open(browser, server.url + '?level=0');
  for (;;) {
    const p = await probe(page);
    if (p.scene === 3 && p.frame > 60) break;
    await sleep(100);
  }
  const a = await probe(page);
  const ta = Date.now();
  await sleep(10000);
  const b = await probe(page);
  console.log(`web level 1 start view, 1280 x 720: ${((b.frame - a.frame) / ((Date.now() - ta) / 1000)).toFixed(1)} fps`);
  await page.close();

  page = await open(browser, server.url + '?bench=physics&frames=3000');
  const [line] = await page.farm.waitFor(/^physics: .*/, 600000);
  console.log('web ' + line);
} finally {
  await browser.farmClose();
  await server.close();
}
