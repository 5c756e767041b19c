// The browser draws every screen as the desktop does: the home screen, the level map, a
// board and two popups are rendered by the desktop game (its --screenshot mode) and by the
// browser build at the same size after the same taps, and their colours are compared cell by
// cell over a grid. A difference only one host has (a wrong colour, a missing backdrop, a
// dark cell) fails; fonts, antialiasing and the twinkling background stay inside the limits.
//
//   node tests/web/pictures_test.mjs SITE_DIR DESKTOP_GAME ARTIFACTS_DIR
//
// The board's pieces are dealt at random in each host, so the cells over the pieces are left
// out of the board's comparisons (the board's frame, its HUD and buttons are compared).
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { clickCanvas, fail, launch, serve, waitFor, waitFrames } from "./harness.mjs";

const site = resolve(process.argv[2] || "build/web/site-test");
const desktop = resolve(process.argv[3] || "build/dev/src/app/jollop/jollop");
const artifacts = resolve(process.argv[4] || "build/web/artifacts");
mkdirSync(artifacts, { recursive: true });

const W = 540, H = 960, kCell = 60;
// Rectangles [x0, y0, x1, y1] in canvas pixels.
const kPieces = [15, 295, 525, 800];
const kBoardPopup = [65, 240, 475, 665];
// Each case: the page's query (the desktop's options), the taps, the game seconds before the
// picture, and the cells left out.
const kCases = [
  { name: "home", args: ["--scene", "HomeScene"], taps: [], seconds: 4 },
  { name: "map", args: ["--scene", "LevelScene"], taps: [], seconds: 4 },
  { name: "board", args: ["--level", "1"], taps: [], seconds: 5, skip: [kPieces] },
  { name: "settings-popup", args: ["--scene", "HomeScene"], taps: [[485, 52]], seconds: 4 },
  { name: "board-popup", args: ["--level", "1"], taps: [[42, 888]], seconds: 6, skip: [kPieces], keep: [kBoardPopup] },
];
// A cell's mean colour may differ by this much in a channel (text and edges are drawn by
// different rasterisers); a few cells may differ more (sparkles twinkle, the glare sweeping
// over Play is elsewhere at the moment of the picture: up to about 60) but none by as much
// as a wrong colour (a blue Play: 170) or a missing backdrop (over 100) does.
const kCellTolerance = 24, kWildShare = 0.05, kWildLimit = 90;

const inside = (r, x, y) => x >= r[0] && x < r[2] && y >= r[1] && y < r[3];

function desktopPicture(c, folder) {
  const file = join(folder, `${c.name}.png`), data = join(folder, `data-${c.name}`);
  const args = [...c.args, "--width", String(W), "--height", String(H), "--data-dir", data, "--mute",
    "--screenshot", file, "--after", String(c.seconds)];
  for (const [x, y] of c.taps) args.push("--tap", `${x},${y}`);
  const env = { ...process.env, SDL_AUDIODRIVER: "dummy" };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  execFileSync(desktop, args, { env, stdio: ["ignore", "ignore", "pipe"], timeout: 120000 });
  return readFileSync(file);
}

// Mean colours of the grid's cells of a picture (RGBA bytes, W x H).
function cellMeans(pixels) {
  const cols = W / kCell, rows = H / kCell, out = [];
  for (let r = 0; r < rows; r++)
    for (let c = 0; c < cols; c++) {
      const sum = [0, 0, 0];
      for (let y = r * kCell; y < (r + 1) * kCell; y++)
        for (let x = c * kCell; x < (c + 1) * kCell; x++) {
          const i = (y * W + x) * 4;
          sum[0] += pixels[i]; sum[1] += pixels[i + 1]; sum[2] += pixels[i + 2];
        }
      out.push({ x: c * kCell + kCell / 2, y: r * kCell + kCell / 2, rgb: sum.map((v) => v / (kCell * kCell)) });
    }
  return out;
}

async function main() {
  const folder = mkdtempSync(join(tmpdir(), "jollop-pictures-"));
  const pngs = {};
  const { port, close: closeServer } = await serve(site, {
    "/desktop.png": (req, res) => {
      const name = new URL(req.url, "http://127.0.0.1").searchParams.get("name");
      res.writeHead(200, { "Content-Type": "image/png", "Cache-Control": "no-store" }).end(pngs[name]);
    },
  });
  const { browser, close } = await launch(W, H);
  const report = {};
  try {
    for (const c of kCases) {
      pngs[c.name] = desktopPicture(c, folder);
      // A fresh profile per case, as the desktop's fresh data folder.
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const query = [];
      for (let i = 0; i < c.args.length; i += 2) query.push(`${c.args[i].slice(2)}=${c.args[i + 1]}`);
      query.push("mute=");
      await page.goto(`http://127.0.0.1:${port}/index.html?${query.join("&")}`, { waitUntil: "load", timeout: 60000 });
      await waitFor(page, "the first frame", () => window.jollopTest && window.jollopTest.frames() > 0, 90);
      const size = await page.evaluate(() => [document.getElementById("game").width, document.getElementById("game").height]);
      if (size[0] !== W || size[1] !== H) fail(`${c.name}: the canvas is ${size[0]}x${size[1]}, not ${W}x${H}`);
      // Taps at the desktop's moments: tap i of n at (i+1)/(n+1) of the run, at 60 frames a second.
      const frames = Math.round(c.seconds * 60);
      let done = 0;
      for (let i = 0; i < c.taps.length; i++) {
        const at = Math.round(((i + 1) / (c.taps.length + 1)) * frames);
        await waitFrames(page, at - done);
        done = at;
        await clickCanvas(page, { x: c.taps[i][0], y: c.taps[i][1] });
      }
      await waitFrames(page, frames - done);
      const [web, desk] = await page.evaluate(async (name) => {
        const canvas = document.getElementById("game");
        const web = Array.from(canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data);
        const img = new Image();
        img.src = `/desktop.png?name=${name}`;
        await img.decode();
        const other = document.createElement("canvas");
        other.width = img.width;
        other.height = img.height;
        const g = other.getContext("2d");
        g.drawImage(img, 0, 0);
        return [web, Array.from(g.getImageData(0, 0, img.width, img.height).data)];
      }, c.name);
      const webPng = await page.screenshot({ path: join(artifacts, `web-${c.name}.png`) });
      writeFileSync(join(artifacts, `desktop-${c.name}.png`), pngs[c.name]);
      // The two side by side, desktop on the left, for a person to look at.
      await page.setViewport({ width: 2 * W + 12, height: H + 28 });
      await page.setContent(`<body style="margin:0;background:#222;color:#ddd;font:14px sans-serif">
        <div style="display:flex;gap:12px"><figure style="margin:0"><img src="data:image/png;base64,${pngs[c.name].toString("base64")}">
        <figcaption>desktop</figcaption></figure><figure style="margin:0"><img src="data:image/png;base64,${Buffer.from(webPng).toString("base64")}">
        <figcaption>browser</figcaption></figure></div></body>`);
      await page.screenshot({ path: join(artifacts, `side-by-side-${c.name}.png`) });
      await context.close();

      const a = cellMeans(web), b = cellMeans(desk);
      let compared = 0, worst = { diff: 0 }, over = [];
      for (let k = 0; k < a.length; k++) {
        const { x, y } = a[k];
        const skipped = (c.skip || []).some((r) => inside(r, x, y)) && !(c.keep || []).some((r) => inside(r, x, y));
        if (skipped) continue;
        compared++;
        const diff = Math.max(...a[k].rgb.map((v, i) => Math.abs(v - b[k].rgb[i])));
        const cell = { x, y, diff: Math.round(diff), web: a[k].rgb.map(Math.round), desktop: b[k].rgb.map(Math.round) };
        if (diff > worst.diff) worst = cell;
        if (diff > kCellTolerance) over.push(cell);
      }
      report[c.name] = { cellsCompared: compared, cellsOverTolerance: over.length, worst };
      if (worst.diff > kWildLimit || over.length > kWildShare * compared)
        fail(`${c.name}: the browser's picture differs from the desktop's; worst cell ${JSON.stringify(worst)}, ` +
          `${over.length} of ${compared} cells beyond ${kCellTolerance}`);
    }
  } finally {
    await close();
    closeServer();
    rmSync(folder, { recursive: true, force: true });
  }
  writeFileSync(join(artifacts, "pictures.json"), JSON.stringify(report, null, 2) + "\n");
  console.log(JSON.stringify(report, null, 2));
  console.log("pictures test passed: the browser draws each screen as the desktop does");
}

main().catch((e) => {
  console.error(`pictures test failed: ${e.message}`);
  process.exit(1);
});
