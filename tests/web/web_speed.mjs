// Measures the browser version as a mid-range phone meets it (a measurement, not a test):
// a 390x844 screen at 3 device pixels per CSS pixel with touch, the CPU slowed 4x and the
// network at 9 Mbit/s with 40 ms latency, the site served compressed by scripts/web-serve.mjs.
// Prints the time from navigation to the first frame and to the board, the frame rate and
// 95th-percentile gap between frames on a still board and while a booster's effects run, and
// the longest gap between frames after the first tap of a visit with sound on (the tap that
// lets the page start sound and plays the first effects).
//
//   node tests/web/web_speed.mjs [SITE_DIR] [CPU_SLOWDOWN]     (default build/web/site-test, 4)
//
// The boards are seeded (?seed=N), one seed for each booster kind, so every run meets the same
// pieces and two builds can be compared run against run; each booster's effects are
// measured on a page of their own.
//
// JOLLOP_SPEED_TRACE=FILE writes Chrome's performance trace of each booster's effects there,
// the booster's name added to the file name (for the DevTools performance panel; tracing
// slows the frames it records, so the figures of such a run are not comparable).
import { spawn } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { clickCanvas, launch, percentile, sleep, state, waitFor } from "./harness.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const site = resolve(process.argv[2] || "build/web/site-test");
const slowdown = Number(process.argv[3] || 4);

const freePort = () => new Promise((ok) => {
  const s = createServer().listen(0, "127.0.0.1", () => { const p = s.address().port; s.close(() => ok(p)); });
});

function frameFigures(gaps) {
  const ms = (v) => Number(v.toFixed(1));
  const mean = gaps.reduce((a, b) => a + b, 0) / Math.max(1, gaps.length);
  return { frames: gaps.length, fps: ms(1000 / mean), p95GapMs: ms(percentile(gaps, 0.95)), maxGapMs: ms(Math.max(...gaps)) };
}

async function gapsOver(page, ms) {
  const from = await page.evaluate(() => window.jollopTest.frames());
  await sleep(ms);
  return page.evaluate((n) => {
    const t = window.jollopTest;
    return t.frameGaps().slice(-(t.frames() - n));
  }, from);
}

// The boosters measured, each with a seed whose level-1 board makes it on the first move
// (the largest group cleared): a seed deals the same board and the same refills every run,
// so runs of two builds meet the same pieces and the same effects.
const kBoosters = [
  { kind: "lineRocket", seed: 1 },   // a vertical rocket
  { kind: "dynamite", seed: 2 },
  { kind: "colourBomb", seed: 3 },
];

// A page of the phone: its screen and touch, the CPU slowed, and the slow network if `slowNet`.
async function throttledPage(context, slowNet) {
  const page = await context.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: Number(process.env.JOLLOP_SPEED_DPR || 3), isMobile: true, hasTouch: true });
  const cdp = await page.createCDPSession();
  if (slowNet) {
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", {
      offline: false, latency: 40, downloadThroughput: (9e6 / 8), uploadThroughput: (2e6 / 8),
    });
  }
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: slowdown });
  return page;
}

// Waits until the board has stayed the same for a second (its score, largest group and
// booster): the pieces have landed, so the next move meets the same board in every run.
async function stillBoard(page) {
  await waitFor(page, "the pieces to land", async () => {
    const look = () => {
      const s = window.jollopTest.state();
      return s.playable && JSON.stringify([s.score, s.group, s.groupSize, s.booster, s.boosterKind]);
    };
    const first = look();
    for (let i = 0; i < 5; i++) {
      await new Promise((ok) => setTimeout(ok, 200));
      if (look() !== first) return false;
    }
    return first;
  }, 60);
}

// Clears the largest group until `booster` is made, sets it off and returns the frame figures
// of its effects; a text when the board did not make that booster.
async function boosterEffects(page, booster) {
  await page.evaluate(() => window.jollopTest.holdHints(true));
  await stillBoard(page);
  let s = await state(page);
  for (let tries = 0; tries < 10 && !s.booster && s.playable; tries++) {
    await clickCanvas(page, s.group);
    await stillBoard(page);
    s = await state(page);
  }
  if (!s.booster || !s.playable) return `no booster was made in 10 moves of seed ${booster.seed}`;
  const from = await page.evaluate(() => window.jollopTest.frames());
  const trace = process.env.JOLLOP_SPEED_TRACE && process.env.JOLLOP_SPEED_TRACE.replace(/(\.json)?$/, `-${booster.kind}$1`);
  if (trace) await page.tracing.start({ path: trace, categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "disabled-by-default-devtools.timeline.frame", "toplevel", "blink", "cc", "v8"] });
  await clickCanvas(page, s.booster);
  await sleep(1500);
  if (trace) await page.tracing.stop();
  const [gaps, times, paints] = await page.evaluate((n) => {
    const t = window.jollopTest, k = t.frames() - n;
    return [t.frameGaps().slice(-k), t.frameTimes().slice(-k), window.Module.jollopPage.stats.paintTimes.slice(-k)];
  }, from);
  const figures = { booster: s.boosterKind, seed: booster.seed, ...frameFigures(gaps) };
  // Of each frame's work: the whole frame (game and painting) and the painting alone.
  figures.frameWorkMs = { median: percentile(times, 0.5), p95: percentile(times, 0.95) };
  figures.paintMs = { median: percentile(paints, 0.5), p95: percentile(paints, 0.95) };
  // Backing pixels per game pixel while the picture moves (1 until frames come late).
  figures.movingScale = await page.evaluate(() => window.Module.jollopPage.stats.motionScale || 1);
  return figures;
}

async function main() {
  const port = await freePort();
  const server = spawn("node", [join(root, "scripts/web-serve.mjs"), site, String(port)], { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise((ok) => server.stdout.once("data", ok));  // listening, files compressed
  const { browser, close } = await launch(390, 844);
  const figures = { cpuSlowdown: slowdown, network: "9 Mbit/s down, 40 ms latency", screen: "390x844 @3x, touch" };
  try {
    const context = await browser.createBrowserContext();
    const page = await throttledPage(context, true);
    await page.goto(`http://127.0.0.1:${port}/index.html?level=1&mute&seed=${kBoosters[0].seed}`, { waitUntil: "load", timeout: 180000 });
    await waitFor(page, "the first frame", () => window.jollopTest && window.jollopTest.firstFrameAt(), 180);
    figures.firstFrameMs = Math.round(await page.evaluate(() => window.jollopTest.firstFrameAt()));
    await waitFor(page, "the board", () => window.jollopTest.firstBoardAt(), 180);
    figures.firstBoardMs = Math.round(await page.evaluate(() => window.jollopTest.firstBoardAt()));
    figures.canvas = await page.evaluate(() => `${document.getElementById("game").width}x${document.getElementById("game").height}`);
    await waitFor(page, "the board to take taps", () => window.jollopTest.state().playable, 120);
    await sleep(2000);
    figures.stillBoard = frameFigures(await gapsOver(page, 4000));
    const p0 = await page.evaluate(() => window.jollopTest.paints());
    await sleep(2000);
    figures.stillBoard.paintsIn2s = (await page.evaluate(() => window.jollopTest.paints())) - p0;

    figures.boosterEffects = { [kBoosters[0].kind]: await boosterEffects(page, kBoosters[0]) };
    await context.close();

    // The other boosters, each on a board of its own seed (loaded over the full-speed network:
    // the load is not measured again).
    for (const booster of kBoosters.slice(1)) {
      const own = await browser.createBrowserContext();
      const boosterPage = await throttledPage(own, false);
      await boosterPage.goto(`http://127.0.0.1:${port}/index.html?level=1&mute&seed=${booster.seed}`, { waitUntil: "load", timeout: 180000 });
      await waitFor(boosterPage, "the board to take taps", () => window.jollopTest && window.jollopTest.firstBoardAt() &&
        window.jollopTest.state().playable, 180);
      figures.boosterEffects[booster.kind] = await boosterEffects(boosterPage, booster);
      await own.close();
    }

    // A visit with sound on: the first tap on the board starts the sound and plays its effects.
    const sounding = await browser.createBrowserContext();
    const tapPage = await throttledPage(sounding, false);
    await tapPage.goto(`http://127.0.0.1:${port}/index.html?level=1&seed=${kBoosters[0].seed}`, { waitUntil: "load", timeout: 180000 });
    await waitFor(tapPage, "the board to take taps", () => window.jollopTest && window.jollopTest.firstBoardAt() &&
      window.jollopTest.state().playable, 180);
    await sleep(3000);
    const tapFrom = await tapPage.evaluate(() => window.jollopTest.frames());
    await clickCanvas(tapPage, (await state(tapPage)).group);
    await sleep(1500);
    const [tapGaps, tapWork] = await tapPage.evaluate((n) => {
      const t = window.jollopTest, k = t.frames() - n;
      return [t.frameGaps().slice(-k), t.frameTimes().slice(-k)];
    }, tapFrom);
    figures.firstTapWithSound = frameFigures(tapGaps);
    // The longest frame's own work (the game and its painting, sounds made there included).
    figures.firstTapWithSound.maxFrameWorkMs = Number(Math.max(...tapWork).toFixed(1));
    figures.firstTapWithSound.effectsPlayed = await tapPage.evaluate(() => window.jollopTest.effectsPlayed());
    await sounding.close();
  } finally {
    await close();
    server.kill();
  }
  mkdirSync(join(root, "build/web/artifacts"), { recursive: true });
  writeFileSync(join(root, "build/web/artifacts/speed.json"), JSON.stringify(figures, null, 2) + "\n");
  console.log(JSON.stringify(figures, null, 2));
}

main().catch((e) => {
  console.error(`measurement failed: ${e.message}`);
  process.exit(1);
});
