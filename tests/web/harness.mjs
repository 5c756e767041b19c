// What the browser tests share: a static loopback server for a site folder (with extra
// routes), Debian's headless chromium through puppeteer-core, bounded waits and canvas
// helpers. Every wait has a generous deadline that only catches a hang.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, sep } from "node:path";
import puppeteer from "puppeteer-core";

export const kTypes = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".png": "image/png", ".webmanifest": "application/manifest+json", ".css": "text/css",
};

export function fail(message) {
  throw new Error(message);
}

export const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// Serves `site` on a free loopback port. `routes` maps a path to a handler(req, res) that
// answers instead; `served` lists the files sent.
export function serve(site, routes = {}) {
  const served = [];
  const state = { offline: false };
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    if (state.offline) return void req.socket.destroy();
    if (routes[path]) return void routes[path](req, res);
    const file = join(site, path === "/" ? "index.html" : path);
    if (!file.startsWith(site + sep)) return void res.writeHead(403).end();
    try {
      const body = readFileSync(file);
      served.push(file);
      res.writeHead(200, { "Content-Type": kTypes[extname(file)] || "application/octet-stream", "Cache-Control": "no-store" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok({
    server, served, state, port: server.address().port,
    close: () => { server.closeAllConnections(); server.close(); },
  })));
}

export async function launch(width = 540, height = 960) {
  const profile = mkdtempSync(join(tmpdir(), "jollop-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required",
    `--window-size=${width},${height}`, `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args, userDataDir: profile,
    defaultViewport: { width, height }, protocolTimeout: 180000,
  });
  return { browser, close: async () => { await browser.close(); rmSync(profile, { recursive: true, force: true }); } };
}

// Waits for `predicate` to hold in the page. The deadline only catches a hang: it is three
// times what an idle machine needs, so a loaded 2-core machine passes as well.
export async function waitFor(page, what, predicate, seconds, arg) {
  seconds *= 3;
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    const value = await page.evaluate(predicate, arg).catch(() => null);
    if (value) return value;
    await sleep(100);
  }
  fail(`timed out after ${seconds} s waiting for ${what}`);
}

// Waits for the game's frame counter to pass `count` more frames.
export async function waitFrames(page, count, seconds = 120) {
  const from = await page.evaluate(() => window.jollopTest.frames());
  await waitFor(page, `${count} frames`, (n) => window.jollopTest.frames() >= n, seconds, from + count);
}

export const state = (page) => page.evaluate(() => window.jollopTest.state());

// Clicks a game point (the game's pixels) with the real mouse, as a player would. The
// canvas's backing store may be smaller than the game while the picture moves, so the point
// is mapped through the game's size and the canvas's place on the page.
export async function clickCanvas(page, point) {
  const box = await page.evaluate(() => {
    const c = document.getElementById("game");
    const r = c.getBoundingClientRect();
    const [w, h] = (window.Module.jollopPage && window.Module.jollopPage.stats.gameSize) || [c.width, c.height];
    return { left: r.left, top: r.top, sx: r.width / w, sy: r.height / h };
  });
  await page.mouse.click(box.left + point.x * box.sx, box.top + point.y * box.sy);
}

// The coin balance in the save files (the profile's "coin").
export function coinsOf(saves) {
  for (const [path, text] of Object.entries(saves)) {
    if (!/Profile_/.test(path)) continue;
    const m = /"coin"\s*:\s*(-?\d+)/i.exec(text);
    if (m) return Number(m[1]);
  }
  return null;
}

export function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] : 0;
}
