// What the browser tests share: a static server over build/web on a free loopback port, the
// machine's own chromium (never a downloaded one) and pages that collect the console.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(process.env.FARM_WEB_DIR || path.join(here, '../../build/web'));

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml',
};

export async function serve() {
  const server = createServer(async (req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(root)) return res.writeHead(403).end();
    try {
      if (!(await stat(file)).isFile()) throw new Error('not a file');
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
      res.end(await readFile(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((ok) => server.close(ok)) };
}

// chromium from FARM_CHROMIUM, else on PATH.
export function chromiumPath() {
  if (process.env.FARM_CHROMIUM) return process.env.FARM_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', 'command -v "$1"', 'sh', name], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (set FARM_CHROMIUM)');
}

// A browser with a fresh profile; WebGL 2 runs on SwiftShader, and nothing goes out to the net.
export async function launch({ profile } = {}) {
  const dir = profile || mkdtempSync(path.join(tmpdir(), 'farm-web-'));
  const args = [
    '--headless=new', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
    '--no-first-run', '--no-default-browser-check', '--disable-dev-shm-usage',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding', '--autoplay-policy=no-user-gesture-required',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), args, userDataDir: dir, headless: true,
    defaultViewport: null, protocolTimeout: 600000 });
  browser.farmProfile = dir;
  browser.farmClose = async (keepProfile = false) => {
    await browser.close();
    if (!keepProfile && !profile) rmSync(dir, { recursive: true, force: true });
  };
  return browser;
}

// A page at `size` that records its console lines; waitFor(regex) resolves with the first match.
export async function open(browser, url, { width = 1280, height = 720, touch = false, mobile = false } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, hasTouch: touch, isMobile: mobile, isLandscape: width > height });
  const lines = [];
  const errors = [];
  const waiters = [];
  page.on('console', (m) => {
    const text = m.text();
    lines.push(text);
    if (m.type() === 'error') errors.push(text);
    for (const w of [...waiters]) {
      const hit = w.re.exec(text);
      if (hit) {
        waiters.splice(waiters.indexOf(w), 1);
        w.ok(hit);
      }
    }
  });
  page.on('pageerror', (e) => errors.push(e.stack || String(e)));
  page.farm = {
    lines, errors,
    waitFor(re, ms = 120000) {
      const seen = lines.map((l) => re.exec(l)).find(Boolean);
      if (seen) return Promise.resolve(seen);
      return new Promise((ok, fail) => {
        const t = setTimeout(() => fail(new Error(`no console line ${re} in ${ms} ms; last lines:\n${lines.slice(-15).join('\n')}`)), ms);
        waiters.push({ re, ok: (h) => { clearTimeout(t); ok(h); } });
      });
    },
  };
  await page.goto(url, { waitUntil: 'load' });
  return page;
}
