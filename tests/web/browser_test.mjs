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
import { mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join, resolve } from "node:path";
import { gzipSync } from "node:zlib";
import { clickCanvas, fail, launch, percentile, serve, sleep, state, waitFor } from "./harness.mjs";

const site = resolve(process.argv[2] || "build/web/site-test");
const artifacts = resolve(process.argv[3] || "build/web/artifacts");
mkdirSync(artifacts, { recursive: true });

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

// The share of canvas pixels that change when the frame shown is painted again whole: the
// page paints only what changed from one frame to the next, over a kept back layer, and that
// must give the same picture. Both pictures are taken in one task, so no frame comes between.
function repaintDiffers(page) {
  return page.evaluate(() => {
    const c = document.getElementById("game"), g = c.getContext("2d");
    const then = g.getImageData(0, 0, c.width, c.height).data;
    window.Module.jollopPage.repaint();
    const now = g.getImageData(0, 0, c.width, c.height).data;
    let changed = 0;
    for (let i = 0; i < now.length; i += 4)
      if (Math.abs(now[i] - then[i]) + Math.abs(now[i + 1] - then[i + 1]) + Math.abs(now[i + 2] - then[i + 2]) > 24) changed++;
    return changed / (now.length / 4);
  });
}

// While the bursts, falling pieces and new pieces of a click move, what was painted in parts
// is the picture painted whole, at several moments.
async function paintedAsWhole(page, figures) {
  figures.repaintChangedMost ||= 0;
  for (let k = 1; k <= 8; k++) {
    await sleep(100);
    const differs = await repaintDiffers(page);
    figures.repaintChangedMost = Math.max(figures.repaintChangedMost, differs);
    if (differs > 0.0001) fail(`${(differs * 100).toFixed(2)}% of the canvas changed when painted whole ${100 * k} ms after a click`);
  }
}

// Waits for two pictures a quarter second apart to be alike; the deadline only catches a hang.
async function stillPicture(page, name) {
  const until = Date.now() + 90000;
  let changed = 1;
  while (Date.now() < until) {
    await snapshot(page, name);
    await sleep(250);
    changed = await changedSince(page, name);
    if (changed < 0.001) return;
  }
  fail(`the page never stopped moving (${(changed * 100).toFixed(2)}% of pixels still changing)`);
}

// Mean colours of a grid of cols x rows cells over the whole canvas, whatever its size.
function gridMeans(page, cols, rows) {
  return page.evaluate((cols, rows) => {
    const c = document.getElementById("game"), px = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const out = [];
    for (let r = 0; r < rows; r++)
      for (let k = 0; k < cols; k++) {
        const sum = [0, 0, 0];
        let n = 0;
        for (let y = Math.floor((r * c.height) / rows); y < Math.floor(((r + 1) * c.height) / rows); y++)
          for (let x = Math.floor((k * c.width) / cols); x < Math.floor(((k + 1) * c.width) / cols); x++, n++)
            for (let i = 0; i < 3; i++) sum[i] += px[(y * c.width + x) * 4 + i];
        out.push(sum.map((v) => v / Math.max(1, n)));
      }
    return out;
  }, cols, rows);
}

// A slow device's moving pictures go to a backing store half the game's size across (set
// here; the page lowers it when frames come late): the moving frames fill that smaller canvas
// as the full one (the HUD at the top and the frame at the bottom in their places), the tap
// that started them landed, and the still board is painted at the full size again.
async function smallerWhileMoving(browser, url) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    // As on the first page: level 1's guide seen, and no idle hint moving before the tap.
    await page.evaluateOnNewDocument(() => localStorage.setItem("jollop.prefs:guide_first_group", "i:1"));
    await page.goto(url, { waitUntil: "load", timeout: 60000 });
    await waitFor(page, "the board to take taps", () => window.jollopTest && window.jollopTest.state().playable, 90);
    await page.evaluate(() => window.jollopTest.holdHints(true));
    await stillPicture(page, "full");
    const full = await gridMeans(page, 4, 8);
    const size = await page.evaluate(() => [document.getElementById("game").width, window.Module.jollopPage.stats.gameSize[0]]);
    if (size[0] !== size[1]) fail(`a still board's canvas is ${size[0]} pixels across, the game ${size[1]}`);
    await page.evaluate(() => { window.Module.jollopPage.motion.scale = 0.5; });
    await clickCanvas(page, (await state(page)).group);
    await page.evaluate(() => window.jollopTest.holdHints(false));
    const half = Math.round(size[1] * 0.5);
    await waitFor(page, "a moving frame in the smaller canvas", (w) => document.getElementById("game").width === w, 30, half);
    const moving = await gridMeans(page, 4, 8);
    for (const k of [0, 1, 2, 3, 28, 29, 30, 31]) {
      const diff = Math.max(...moving[k].map((v, i) => Math.abs(v - full[k][i])));
      if (diff > 12) fail(`cell ${k} of a moving frame in the smaller canvas differs by ${Math.round(diff)} from the full picture`);
    }
    await waitFor(page, "the score to change", () => window.jollopTest.state().score > 0, 30);
    await waitFor(page, "the still board at the full size", (w) => window.jollopTest.state().playable &&
      document.getElementById("game").width === w, 30, size[1]);
  } finally {
    await context.close();
  }
}

// Each booster's effects (a rocket's beam, dynamite's rings and flying pieces, a colour
// bomb's rainbow particles and squashed pieces), played on a board dealt for it, at the full
// size and in the smaller backing store of moving pictures: what was painted in parts is
// the picture painted whole, at several moments of the effects.
const kBoosterBoards = [
  { kind: "VerticalBomb", seed: 1, scale: 1 },
  { kind: "Dynamite", seed: 2, scale: 0.5 },
  { kind: "ColorBomb", seed: 3, scale: 0.5 },
];

async function boostersPaintedAsWhole(browser, port, figures) {
  for (const board of kBoosterBoards) {
    const context = await browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.evaluateOnNewDocument(() => localStorage.setItem("jollop.prefs:guide_first_group", "i:1"));
      await page.goto(`http://127.0.0.1:${port}/index.html?level=1&mute&seed=${board.seed}`, { waitUntil: "load", timeout: 60000 });
      await waitFor(page, "the board to take taps", () => window.jollopTest && window.jollopTest.state().playable, 90);
      await page.evaluate((scale) => {
        window.jollopTest.holdHints(true);
        window.Module.jollopPage.motion.scale = scale;
      }, board.scale);
      let s = await state(page);
      for (let tries = 0; tries < 10 && !s.booster && s.playable; tries++) {
        await clickCanvas(page, s.group);
        await waitFor(page, "the cleared group's score and the board at rest", (score) => {
          const now = window.jollopTest.state();
          return now.score > score && now.playable;
        }, 30, s.score);
        s = await state(page);
      }
      if (s.boosterKind !== board.kind) fail(`seed ${board.seed} made ${s.boosterKind || "no booster"}, not ${board.kind}`);
      await clickCanvas(page, s.booster);
      await paintedAsWhole(page, figures);
    } finally {
      await context.close();
    }
  }
}

async function main() {
  // Answers for the web client's cases: a body, a missing page, one that never answers.
  const { served, port, close: stopServer } = await serve(site, {
    "/probe/ok": (req, res) => res.writeHead(200, { "Content-Type": "text/plain" }).end("pong"),
    "/probe/missing": (req, res) => res.writeHead(404).end("no such page"),
    "/probe/stall": () => {},
  });
  const { browser, close: closeBrowser } = await launch(540, 960);
  const figures = {};
  const errors = [];
  try {
    const page = await browser.newPage();
    // A player who has seen level 1's guide: its hand moves for as long as it shows, and the
    // picture below must come to rest.
    await page.evaluateOnNewDocument(() => localStorage.setItem("jollop.prefs:guide_first_group", "i:1"));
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
    // A board left idle shows a hint whose highlight moves until the next tap: on a slow
    // machine it could come before the picture below is still. Held until the first click.
    await page.evaluate(() => window.jollopTest.holdHints(true));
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
    await page.evaluate(() => window.jollopTest.holdHints(false));
    await paintedAsWhole(page, figures);
    await waitFor(page, "the score to change", () => window.jollopTest.state().score > 0, 10);
    await waitFor(page, "the board to settle", () => window.jollopTest.state().playable, 10);
    await sleep(800);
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
      await paintedAsWhole(page, figures);
      await waitFor(page, "the board to settle", () => window.jollopTest.state().playable || window.jollopTest.state().board === false, 10).catch(() => {});
      s = await state(page);
    }
    if (s.booster && s.playable) {
      const from = await page.evaluate(() => window.jollopTest.frames());
      await clickCanvas(page, s.booster);
      await sleep(1200);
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

    await smallerWhileMoving(browser, url);
    await boostersPaintedAsWhole(browser, port, figures);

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
    await closeBrowser();
    stopServer();
  }
  writeFileSync(join(artifacts, "figures.json"), JSON.stringify(figures, null, 2) + "\n");
  console.log(JSON.stringify(figures, null, 2));
  console.log(`browser test passed; screenshots in ${artifacts}`);
}

main().catch((e) => {
  console.error(`browser test failed: ${e.message}`);
  process.exit(1);
});
