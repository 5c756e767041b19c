// The level editor page in Debian's headless chromium: loads editor.html from a loopback
// server, paints a stone, an ice cover and a hole on the board, checks the level, play-tests
// it on the game's real board scene beside the editor (and taps a group there), runs the
// player model in its worker (painting goes on while it plays; a new request drops the one
// running; the games are those jollop-sim plays for the same level and seed), and saves it:
// the saved text is a level file with the painted tiles. Last, the editor loads offline
// from the service worker and its model still plays. Writes a screenshot of the play-test
// with the model's result to the artefacts folder.
//
//   node tests/web/editor_test.mjs SITE_DIR ARTIFACTS_DIR JOLLOP_SIM
//
// JOLLOP_SIM is the desktop simulator (build/dev/src/app/sim/jollop-sim); CHROMIUM names the
// browser (default /usr/bin/chromium). Every wait is bounded.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { clickCanvas, fail, launch, serve, waitFor, waitFrames } from "./harness.mjs";

const site = resolve(process.argv[2] || "build/web/site");
const artifacts = resolve(process.argv[3] || "build/web/artifacts");
const sim = resolve(process.argv[4] || "build/dev/src/app/sim/jollop-sim");
mkdirSync(artifacts, { recursive: true });

async function paint(page, tool, x, y) {
  await page.click(`#tools button[data-tool="${tool}"]`);
  const p = await page.evaluate((cx, cy) => window.jollopEditor.cellPoint(cx, cy), x, y);
  await page.mouse.click(p.x, p.y);
}

// What jollop-sim play reports for `level` (the editor's level JSON) over `runs` games from
// seed 1, the editor's seed.
function simulated(level, runs) {
  const dir = mkdtempSync(join(tmpdir(), "jollop-editor-level-"));
  try {
    const file = join(dir, "level.json");
    writeFileSync(file, JSON.stringify(level));
    const out = execFileSync(sim, ["play", file, "--runs", String(runs), "--seed", "1", "--jobs", "2", "--json"],
      { encoding: "utf8", timeout: 600000 });
    return JSON.parse(out).levels[0];
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const model = (page) => page.evaluate(() => window.jollopEditor.model());

async function open(browser, url, errors) {
  const page = await browser.newPage();
  page.on("console", (m) => {
    if (m.text().startsWith("[error]")) errors.push(m.text());
    if (process.env.JOLLOP_BROWSER_LOG) console.log(`[page] ${m.text()}`);
  });
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(url, { waitUntil: "load", timeout: 60000 });
  await waitFor(page, "the game beside the editor", () => window.jollopEditor && window.jollopEditor.ready(), 90);
  return page;
}

// Whether the pages' shared stylesheet holds: the notice sheet over the whole window, and its
// shade, come from it.
const styled = (page) => page.evaluate(() => {
  const notice = getComputedStyle(document.getElementById("notice"));
  return notice.position === "fixed" && notice.backgroundColor === "rgba(20, 20, 32, 0.92)";
});

// Taps a group on the play-test board, as a player would, and waits for the points.
async function tapGroup(page) {
  const board = await page.evaluate(() => window.jollopTest.state());
  if (!board.group) fail("the play-test board has no group to tap");
  await clickCanvas(page, board.group);
  await waitFor(page, "a scored tap on the play-test board", () => window.jollopTest.state().score > 0, 20);
}

async function setRuns(page, runs) {
  await page.$eval("#runs", (e, n) => { e.value = String(n); }, runs);
}

async function main() {
  const server = await serve(site);
  const { browser, close } = await launch(1400, 900);
  const base = `http://127.0.0.1:${server.port}`;
  const errors = [];
  try {
    const page = await open(browser, `${base}/editor.html`, errors);
    if (!(await styled(page))) fail("the editor lacks the pages' shared stylesheet");

    // Paint: a stone at (2,3), ice over (5,5), and a hole in a corner.
    await paint(page, "Stone", 2, 3);
    await paint(page, "Ice", 5, 5);
    await paint(page, "Empty", 0, 0);
    const level = await page.evaluate(() => window.jollopEditor.level());
    const tile = (x, y) => level.tiles[x + y * level.width];
    if (tile(2, 3).type !== "Stone") fail(`the painted cell holds ${tile(2, 3).type}`);
    if (tile(5, 5).blockerType !== "Ice") fail("the ice cover was not painted");
    if (tile(0, 0).type !== "Empty") fail("the hole was not painted");

    // Check, then play-test on the real board.
    await page.click("#check");
    const checked = await page.evaluate(() => window.jollopEditor.status());
    if (!checked.startsWith("Check:")) fail(`check answered: ${checked}`);
    await page.click("#playtest");
    await waitFor(page, "the play-test board", () => window.jollopTest.state().playable, 30);
    await tapGroup(page);

    // A level the loader refuses is refused by the model too, and nothing runs.
    await page.$eval("#limit", (e) => { e.value = "100000"; });
    await page.click("#simulate");
    const refused = await waitFor(page, "the model's refusal",
      () => !window.jollopEditor.model().running && window.jollopEditor.status(), 30);
    if (!refused.startsWith("The player model refuses the level:")) fail(`the model answered: ${refused}`);
    await page.$eval("#limit", (e, n) => { e.value = String(n); }, level.limit);

    // The player model plays in its worker: while a long request runs, the page paints the
    // board, the game beside it keeps drawing frames and a new play-test opens there.
    await setRuns(page, 100000);
    await page.click("#simulate");
    await waitFor(page, "the model's first games", () => window.jollopEditor.model().done > 0, 60);
    const workers = page.workers().map((w) => w.url());
    if (!workers.some((u) => u.endsWith("/jollop-model-worker.js"))) fail(`no player-model worker: ${workers}`);
    await paint(page, "Ball", 6, 1);
    await waitFrames(page, 10);
    await page.click("#playtest");
    await waitFor(page, "a new play-test board",
      () => window.jollopTest.state().playable && window.jollopTest.state().score === 0, 30);
    const during = await model(page);
    if (!during.running) fail(`the 100000 games ended before the page was tried: ${JSON.stringify(during)}`);
    const painted = await page.evaluate(() => window.jollopEditor.level());
    if (painted.tiles[6 + 1 * painted.width].type !== "Ball") fail("a paint during the model's games did not land");

    // A new request drops the running one: what comes back is the 200 games of the level as
    // it is now, the same games jollop-sim plays for it from the same seed. Thresholds near
    // the wins' scores (about 5300 with the moves left turned into boosters) spread the wins
    // over the stars, so each share is compared.
    await page.$eval("#score2", (e) => { e.value = "4500"; });
    await page.$eval("#score3", (e) => { e.value = "5500"; });
    const asked = await page.evaluate(() => window.jollopEditor.level());
    await setRuns(page, 200);
    await page.click("#simulate");
    const result = await waitFor(page, "the player model's games", () => window.jollopEditor.result(), 120);
    const after = await model(page);
    if (result.runs !== 200 || after.total !== 200 || after.running) fail(`player model: ${JSON.stringify([result, after])}`);
    // The starting level (500 points in 25 moves) is one a player wins most of the time, and
    // no game may hang.
    if (result.stuck !== 0 || !(result.winRate > 0.5)) fail(`player model: ${JSON.stringify(result)}`);
    if (page.workers().length !== workers.length) fail("a new request started another worker");
    if (result.stars.filter((share) => share > 0).length < 2) fail(`the wins' stars fall in one band: ${result.stars}`);
    const desktop = simulated(asked, 200);
    const same = (a, b) => Math.abs(a - b) < 1e-9;
    if (result.wins !== desktop.wins || result.stuck !== desktop.stuck || !same(result.winRate, desktop.winRate) ||
        !same(result.stars[0], desktop.stars1) || !same(result.stars[1], desktop.stars2) ||
        !same(result.stars[2], desktop.stars3) || result.zeroStarWins !== desktop.zeroStarWins)
      fail(`the editor's model ${JSON.stringify(result)} differs from jollop-sim's ${JSON.stringify(desktop)}`);
    await tapGroup(page);
    await page.screenshot({ path: join(artifacts, "editor-playtest.png") });

    // Save: the level file text the game's writer produces, with the painted tiles.
    await page.click("#save");
    const saved = JSON.parse(await waitFor(page, "the saved level", () => window.jollopEditor.saved(), 10));
    const savedTile = (x, y) => saved.tiles[x + y * saved.width];
    if (savedTile(2, 3).type !== "Stone" || savedTile(5, 5).blockerType !== "Ice" || savedTile(0, 0).type !== "Empty")
      fail("the saved level lost a painted tile");
    if (saved.limit !== asked.limit || saved.score3 !== asked.score3) fail("the saved level lost its settings");
    const score = (await page.evaluate(() => window.jollopTest.state())).score;
    await page.close();

    // Once visited, the editor loads with the server gone, its model included (and the game's
    // page is still the game's: each page is kept under its own name).
    const warm = await open(browser, `${base}/editor.html`, errors);
    await waitFor(warm, "the page under its service worker", () => !!navigator.serviceWorker.controller, 30);
    server.state.offline = true;
    try {
      await warm.reload({ waitUntil: "load", timeout: 60000 });
      await waitFor(warm, "the editor offline", () => window.jollopEditor && window.jollopEditor.ready(), 90);
      if (!(await styled(warm))) fail("offline, the editor lacks the pages' shared stylesheet");
      await setRuns(warm, 20);
      await warm.click("#simulate");
      const offline = await waitFor(warm, "the model's games offline", () => window.jollopEditor.result(), 120);
      if (offline.runs !== 20) fail(`offline player model: ${JSON.stringify(offline)}`);
      if (errors.length) fail(`page errors: ${errors.join("; ")}`);
      await warm.goto(`${base}/index.html?mute`, { waitUntil: "load", timeout: 60000 });
      if (await warm.evaluate(() => !!document.getElementById("editor"))) fail("offline, the game's page is the editor");
      if (!(await styled(warm))) fail("offline, the game's page lacks the pages' shared stylesheet");
    } finally {
      server.state.offline = false;
    }
    console.log(`editor: painted, checked, play-tested (score ${score}), player model ${(100 * result.winRate).toFixed(1)}% ` +
                `of 200 (stars ${result.stars.map((x) => (100 * x).toFixed(1)).join("/")}%) as jollop-sim, saved ${saved.width}x${saved.height}, loads and plays offline`);
    console.log("editor test passed");
  } finally {
    await close();
    server.close();
  }
}

main().catch((e) => {
  console.error(`editor test failed: ${e.message}`);
  process.exit(1);
});
