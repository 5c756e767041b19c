// The level editor page in Debian's headless chromium: loads editor.html from a loopback
// server, paints a stone, an ice cover and a hole on the board, checks the level, play-tests
// it on the game's real board scene beside the editor (and taps a group there), runs the
// player model on it, and saves it: the saved text is a level file with the painted tiles. Writes a screenshot of the
// play-test to the artefacts folder.
//
//   node tests/web/editor_test.mjs SITE_DIR ARTIFACTS_DIR
//
// CHROMIUM names the browser (default /usr/bin/chromium). Every wait is bounded.
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, resolve, sep } from "node:path";
import puppeteer from "puppeteer-core";

import { fail, waitFor } from "./harness.mjs";

const site = resolve(process.argv[2] || "build/web/site");
const artifacts = resolve(process.argv[3] || "build/web/artifacts");
mkdirSync(artifacts, { recursive: true });
const kTypes = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };

function serve() {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    const file = join(site, path === "/" ? "editor.html" : path);
    if (!file.startsWith(site + sep)) return void res.writeHead(403).end();
    try {
      const body = readFileSync(file);
      res.writeHead(200, { "Content-Type": kTypes[extname(file)] || "application/octet-stream", "Cache-Control": "no-store" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok({ server, port: server.address().port })));
}

async function paint(page, tool, x, y) {
  await page.click(`#tools button[data-tool="${tool}"]`);
  const p = await page.evaluate((cx, cy) => window.jollopEditor.cellPoint(cx, cy), x, y);
  await page.mouse.click(p.x, p.y);
}

async function main() {
  const { server, port } = await serve();
  const profile = mkdtempSync(join(tmpdir(), "jollop-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--window-size=1400,900", `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args, userDataDir: profile,
    defaultViewport: { width: 1400, height: 900 }, protocolTimeout: 120000,
  });
  const errors = [];
  try {
    const page = await browser.newPage();
    page.on("console", (m) => {
      if (m.text().startsWith("[error]")) errors.push(m.text());
      if (process.env.JOLLOP_BROWSER_LOG) console.log(`[page] ${m.text()}`);
    });
    page.on("pageerror", (e) => errors.push(String(e)));
    await page.goto(`http://127.0.0.1:${port}/editor.html`, { waitUntil: "load", timeout: 60000 });
    await waitFor(page, "the game beside the editor", () => window.jollopEditor && window.jollopEditor.ready(), 90);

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
    const board = await page.evaluate(() => window.jollopTest.state());
    if (!board.group) fail("the play-test board has no group to tap");
    const box = await page.evaluate(() => {
      const c = document.getElementById("game");
      const r = c.getBoundingClientRect();
      return { left: r.left, top: r.top, sx: r.width / c.width, sy: r.height / c.height };
    });
    await page.mouse.click(box.left + board.group.x * box.sx, box.top + board.group.y * box.sy);
    await waitFor(page, "a scored tap on the play-test board", () => window.jollopTest.state().score > 0, 20);
    await page.screenshot({ path: join(artifacts, "editor-playtest.png") });

    // The player model on the edited level, in slices on the page: the starting level (500
    // points in 25 moves) is one a player wins most of the time, and no game may hang.
    await page.click("#simulate");
    const result = await waitFor(page, "the player model's games", () => window.jollopEditor.result(), 120);
    if (result.runs !== 200 || result.stuck !== 0 || !(result.winRate > 0.5)) fail(`player model: ${JSON.stringify(result)}`);

    // Save: the level file text the game's writer produces, with the painted tiles.
    await page.click("#save");
    const saved = JSON.parse(await waitFor(page, "the saved level", () => window.jollopEditor.saved(), 10));
    const savedTile = (x, y) => saved.tiles[x + y * saved.width];
    if (savedTile(2, 3).type !== "Stone" || savedTile(5, 5).blockerType !== "Ice" || savedTile(0, 0).type !== "Empty")
      fail("the saved level lost a painted tile");
    if (saved.limit !== level.limit || saved.score3 !== level.score3) fail("the saved level lost its settings");
    if (errors.length) fail(`page errors: ${errors.join("; ")}`);
    console.log(`editor: painted, checked, play-tested (score ${(await page.evaluate(() => window.jollopTest.state())).score}), ` +
                `player model ${(100 * result.winRate).toFixed(1)}% of 200, saved ${saved.width}x${saved.height}`);
    console.log("editor test passed");
  } finally {
    await browser.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(`editor test failed: ${e.message}`);
  process.exit(1);
});
