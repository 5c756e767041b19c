// Plays the browser build in Debian's headless chromium: loads the page from a loopback
// server, waits for the board's first frame, clicks a group of blocks on the canvas, checks
// that the score changed and the board redrew, sets off a booster and records the frame
// times while its effects run, then reloads the page and checks that the preferences and the
// save files the game wrote survived. Writes a screenshot and the figures to the artefacts
// folder.
//
//   node tests/web/browser_test.mjs SITE_DIR ARTIFACTS_DIR
//
// CHROMIUM names the browser (default /usr/bin/chromium). Every wait is bounded.
import { mkdtempSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, resolve, sep } from "node:path";
import { gzipSync } from "node:zlib";
import puppeteer from "puppeteer-core";

const site = resolve(process.argv[2] || "build/web/site-test");
const artifacts = resolve(process.argv[3] || "build/web/artifacts");
mkdirSync(artifacts, { recursive: true });

const kTypes = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm",
  ".data": "application/octet-stream" };

function fail(message) {
  throw new Error(message);
}

// A static server for the site folder on a free loopback port.
function serve() {
  const served = [];
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    // Answers for the web client's cases: a body, a missing page, one that never answers.
    if (path === "/probe/ok") return void res.writeHead(200, { "Content-Type": "text/plain" }).end("pong");
    if (path === "/probe/missing") return void res.writeHead(404).end("no such page");
    if (path === "/probe/stall") return;
    const file = join(site, path === "/" ? "index.html" : path);
    if (!file.startsWith(site + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = readFileSync(file);
      served.push(file);
      res.writeHead(200, { "Content-Type": kTypes[extname(file)] || "application/octet-stream", "Cache-Control": "no-store" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok({ server, served, port: server.address().port })));
}

// Waits for `predicate` to hold in the page. The deadline only catches a hang: it is three
// times what an idle machine needs, so a loaded 2-core machine passes as well.
async function waitFor(page, what, predicate, seconds, arg) {
  seconds *= 3;
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    const value = await page.evaluate(predicate, arg).catch(() => null);
    if (value) return value;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  fail(`timed out after ${seconds} s waiting for ${what}`);
}

const state = (page) => page.evaluate(() => window.jollopTest.state());

// Clicks a canvas point (canvas pixels) with the real mouse, as a player would.
async function clickCanvas(page, point) {
  const box = await page.evaluate(() => {
    const c = document.getElementById("game");
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, sx: r.width / c.width, sy: r.height / c.height };
  });
  await page.mouse.click(box.left + point.x * box.sx, box.top + point.y * box.sy);
}

// The share of canvas pixels that differ from the snapshot taken under `name`.
async function snapshot(page, name) {
  await page.evaluate((n) => {
    const c = document.getElementById("game");
    (window.snapshots ||= {})[n] = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  }, name);
}
async function changedSince(page, name) {
  return page.evaluate((n) => {
    const c = document.getElementById("game");
    const now = c.getContext("2d").getImageData(0, 0, c.width, c.height).data, then = window.snapshots[n];
    let changed = 0;
    for (let i = 0; i < now.length; i += 4)
      if (Math.abs(now[i] - then[i]) + Math.abs(now[i + 1] - then[i + 1]) + Math.abs(now[i + 2] - then[i + 2]) > 24) changed++;
    return changed / (now.length / 4);
  }, name);
}

async function stillPicture(page, name) {
  for (let tries = 0; tries < 40; tries++) {
    await snapshot(page, name);
    await new Promise((ok) => setTimeout(ok, 250));
    if ((await changedSince(page, name)) < 0.001) return;
  }
  fail("the page never stopped moving");
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] : 0;
}

async function main() {
  const { server, served, port } = await serve();
  const profile = mkdtempSync(join(tmpdir(), "jollop-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required",
    "--window-size=540,960", `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args, userDataDir: profile,
    defaultViewport: { width: 540, height: 960 }, protocolTimeout: 120000,
  });
  const figures = {};
  const errors = [];
  try {
    const page = await browser.newPage();
    page.on("console", (m) => {
      // The game's own error lines; failed loads of outside addresses (the game server of the
      // shipped settings is not reachable from here) are the game's fallbacks at work.
      if (m.text().startsWith("[error]")) errors.push(m.text());
      if (process.env.JOLLOP_BROWSER_LOG) console.log(`[page] ${m.text()}`);
    });
    page.on("pageerror", (e) => errors.push(String(e)));
    const url = `http://127.0.0.1:${port}/index.html?level=1`;

    // First load: the board's first frame.
    await page.goto(url, { waitUntil: "load", timeout: 60000 });
    await waitFor(page, "the first board frame", () => window.jollopTest && window.jollopTest.firstBoardAt(), 90);
    figures.firstBoardFrameMs = Math.round(await page.evaluate(() => window.jollopTest.firstBoardAt()));
    await waitFor(page, "the board to take taps", () => window.jollopTest.state().playable, 30);
    let before = await state(page);
    if (before.score !== 0) fail(`a fresh board shows score ${before.score}`);
    if (!before.group || before.groupSize < 2) fail("the board has no group of blocks to click");

    // A click on the largest group clears it: the score rises and the board redraws. The
    // picture before is taken once the opening animations are over (two frames apart alike).
    await page.screenshot({ path: join(artifacts, "first-frame.png") });
    await stillPicture(page, "before");
    before = await state(page);
    await clickCanvas(page, before.group);
    await waitFor(page, "the score to change", () => window.jollopTest.state().score > 0, 10);
    await waitFor(page, "the board to settle", () => window.jollopTest.state().playable, 10);
    await new Promise((ok) => setTimeout(ok, 800));
    const changed = await changedSince(page, "before");
    figures.pixelsChangedByClick = Number(changed.toFixed(4));
    if (changed < 0.002) fail(`the board did not redraw after the click (${(changed * 100).toFixed(2)}% of pixels changed)`);
    const afterClick = await state(page);
    figures.scoreAfterClick = afterClick.score;
    await page.screenshot({ path: join(artifacts, "board.png") });

    // A booster: clear the largest groups until one is made, then set it off and record the
    // frame times while its effects run.
    let s = afterClick;
    for (let tries = 0; tries < 8 && !s.booster && s.playable; tries++) {
      await clickCanvas(page, s.group);
      await new Promise((ok) => setTimeout(ok, 1200));
      await waitFor(page, "the board to settle", () => window.jollopTest.state().playable || window.jollopTest.state().board === false, 10).catch(() => {});
      s = await state(page);
    }
    if (s.booster && s.playable) {
      const from = await page.evaluate(() => window.jollopTest.frames());
      await clickCanvas(page, s.booster);
      await new Promise((ok) => setTimeout(ok, 1200));
      const { times, gaps } = await page.evaluate((n) => {
        const t = window.jollopTest, last = t.frames() - n;
        return { times: t.frameTimes().slice(-last), gaps: t.frameGaps().slice(-last) };
      }, from);
      await page.screenshot({ path: join(artifacts, "booster.png") });
      const ms = (v) => Number(v.toFixed(2));
      figures.boosterFrames = times.length;
      figures.boosterFrameMs = { median: ms(percentile(times, 0.5)), p95: ms(percentile(times, 0.95)), max: ms(Math.max(...times)) };
      figures.boosterFrameGapMs = { median: ms(percentile(gaps, 0.5)), p95: ms(percentile(gaps, 0.95)), max: ms(Math.max(...gaps)) };
    } else {
      figures.booster = "no booster was made in 8 moves";
    }

    // The game's web client through fetch: an answer, an HTTP error, a time-out and a refusal
    // give the same results and codes as on the desktop.
    const closed = await new Promise((ok) => {
      const s = createServer().listen(0, "127.0.0.1", () => { const p = s.address().port; s.close(() => ok(p)); });
    });
    const base = `http://127.0.0.1:${port}`;
    const cases = [
      { url: `${base}/probe/ok`, timeout: 5, result: "Success", status: 200, body: "pong", contentType: "text/plain" },
      { url: `${base}/probe/missing`, timeout: 5, result: "ProtocolError", status: 404, error: /HTTP status 404/ },
      { url: `${base}/probe/stall`, timeout: 0.5, result: "ConnectionError", status: 0, error: /timed out after 500 milliseconds/ },
      { url: `http://127.0.0.1:${closed}/`, timeout: 5, result: "ConnectionError", status: 0, error: /Could not reach/ },
    ];
    for (const c of cases) await page.evaluate((u, t) => window.jollopTest.request(u, t), c.url, c.timeout);
    const outcomes = await waitFor(page, "the web requests to finish", (n) => {
      const r = window.jollopTest.state().requests;
      return r.length >= n ? r : null;
    }, 15, cases.length);
    for (const c of cases) {
      const got = outcomes.find((o) => o.url === c.url);
      if (!got) fail(`no outcome for ${c.url}`);
      if (got.result !== c.result || got.status !== c.status) fail(`${c.url}: ${got.result} ${got.status}, expected ${c.result} ${c.status}`);
      if (c.body !== undefined && got.body !== c.body) fail(`${c.url}: body ${JSON.stringify(got.body)}`);
      if (c.contentType && !got.contentType.startsWith(c.contentType)) fail(`${c.url}: content type ${got.contentType}`);
      if (c.error && !c.error.test(got.error)) fail(`${c.url}: error ${JSON.stringify(got.error)}`);
    }
    figures.webRequestCases = cases.length;

    // What the game stored: preferences in local storage, save files in the persistent folder.
    await waitFor(page, "the save files to reach browser storage", () => window.jollopTest.state().filesSynced, 10);
    const storedPrefs = await page.evaluate(() => Object.fromEntries(Object.keys(localStorage)
      .filter((k) => k.startsWith("jollop.prefs:")).map((k) => [k, localStorage.getItem(k)])));
    const storedSaves = (await state(page)).saves;
    if (!Object.keys(storedPrefs).length) fail("the game stored no preference");
    if (!Object.keys(storedSaves).length) fail("the game wrote no save file");

    // Reload: the same values are there when the game starts again.
    await page.reload({ waitUntil: "load", timeout: 60000 });
    await waitFor(page, "the first frame after the reload", () => window.jollopTest && window.jollopTest.frames() > 0, 60);
    const reloaded = await state(page);
    const prefsNow = await page.evaluate(() => Object.fromEntries(Object.keys(localStorage)
      .filter((k) => k.startsWith("jollop.prefs:")).map((k) => [k, localStorage.getItem(k)])));
    // Start-up may rewrite some values (it counts the launch), so every key and file must be
    // there and most must read exactly as before.
    let prefsSame = 0, savesSame = 0;
    for (const [key, value] of Object.entries(storedPrefs)) {
      if (!(key in prefsNow)) fail(`preference ${key} was lost in the reload`);
      if (prefsNow[key] === value) prefsSame++;
    }
    for (const [path, text] of Object.entries(storedSaves)) {
      if (!(path in reloaded.saves)) fail(`save file ${path} was lost in the reload`);
      if (!reloaded.saves[path]) fail(`save file ${path} is empty after the reload`);
      if (reloaded.saves[path] === text) savesSame++;
    }
    if (prefsSame * 2 < Object.keys(storedPrefs).length) fail(`only ${prefsSame} preferences read as before`);
    if (savesSame * 2 < Object.keys(storedSaves).length) fail(`only ${savesSame} save files read as before`);
    figures.preferencesKept = Object.keys(storedPrefs).length;
    figures.saveFilesKept = Object.keys(storedSaves).length;
    if (errors.length) fail(`the page logged errors:\n  ${errors.join("\n  ")}`);
    await page.screenshot({ path: join(artifacts, "reloaded.png") });

    // What the page loads, raw and compressed.
    let raw = 0, gzipped = 0;
    for (const file of new Set(served)) {
      raw += statSync(file).size;
      gzipped += gzipSync(readFileSync(file), { level: 9 }).length;
    }
    figures.pageBytes = raw;
    figures.pageBytesGzip = gzipped;
    figures.wasmBytes = statSync(join(site, "jollop.wasm")).size;
    figures.wasmBytesGzip = gzipSync(readFileSync(join(site, "jollop.wasm")), { level: 9 }).length;
  } finally {
    await browser.close();
    server.closeAllConnections();
    server.close();
    rmSync(profile, { recursive: true, force: true });
  }
  writeFileSync(join(artifacts, "figures.json"), JSON.stringify(figures, null, 2) + "\n");
  console.log(JSON.stringify(figures, null, 2));
  console.log(`browser test passed; screenshots in ${artifacts}`);
}

main().catch((e) => {
  console.error(`browser test failed: ${e.message}`);
  process.exit(1);
});
