// The browser version as a page people keep, in Debian's headless chromium: coins survive a
// reload right after they change, two tabs never lose each other's coins, the back button
// and "Quit" behave as on a web page, a first visit has music, a still board stops being
// painted, refused storage is told to the player, the game loads offline once visited, the
// players' site carries no test hook and installs as a web app. Writes the reload table to the artefacts folder.
//
//   node tests/web/lasting_test.mjs TEST_SITE_DIR PLAYERS_SITE_DIR ARTIFACTS_DIR
//
// Every wait is for a state, bounded by a deadline that only catches a hang.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { clickCanvas, coinsOf, fail, launch, serve, sleep, state, waitFor, waitFrames } from "./harness.mjs";

const site = resolve(process.argv[2] || "build/web/site-test");
const playersSite = resolve(process.argv[3] || "build/web/site");
const artifacts = resolve(process.argv[4] || "build/web/artifacts");
mkdirSync(artifacts, { recursive: true });

const figures = {};

// The notices and screens are checked in German, from the game's own table.
const kLang = "GE";
const texts = JSON.parse(readFileSync(resolve(dirname(fileURLToPath(import.meta.url)),
  `../../resources/LTLocalization/${kLang}.json`), "utf8"));
const noticeText = (page) => page.evaluate(() => {
  const n = document.getElementById("notice");
  return { title: n.querySelector("h1").textContent, text: n.querySelector("p").textContent,
           button: n.querySelector("button").textContent };
});
async function expectNotice(page, keys) {
  const shown = await noticeText(page);
  for (const part of ["title", "text", "button"])
    if (shown[part] !== texts[keys[part]]) fail(`notice ${part} reads ${JSON.stringify(shown[part])}, not ${kLang} ${keys[part]}`);
}

async function open(context, url, before) {
  const page = await context.newPage();
  if (before) await page.evaluateOnNewDocument(before);
  page.consoleLines = [];
  page.on("console", (m) => page.consoleLines.push({ type: m.type(), text: m.text() }));
  page.on("pageerror", (e) => page.consoleLines.push({ type: "pageerror", text: String(e) }));
  await page.goto(url, { waitUntil: "load", timeout: 60000 });
  return page;
}

const started = (page) => waitFor(page, "the game's first frames", () => window.jollopTest && window.jollopTest.frames() > 5, 90);
const coins = async (page) => coinsOf((await state(page)).saves);
const notice = (page) => page.evaluate(() => {
  const n = document.getElementById("notice");
  return n.hidden ? null : n.dataset.kind;
});

// A coin change, then a reload after 0, 50 and 200 ms: the coins are there every time.
async function reloadKeepsCoins(browser, base) {
  const table = [];
  for (const delay of [0, 50, 200]) {
    const context = await browser.createBrowserContext();
    const page = await open(context, `${base}/index.html?scene=HomeScene&mute`);
    await started(page);
    await waitFor(page, "the first write-back", () => window.jollopTest.filesIdle(), 30);
    const before = await coins(page);
    if (before === null) fail("no coin balance in the save files");
    await page.evaluate((d) => new Promise((ok) => {
      window.jollopTest.addCoins(37);
      setTimeout(ok, d);
    }), delay);
    await page.reload({ waitUntil: "load", timeout: 60000 });
    await started(page);
    const after = await coins(page);
    table.push({ reloadAfterMs: delay, before, expected: before + 37, after });
    if (after !== before + 37) fail(`reload ${delay} ms after a coin change: ${after} coins, expected ${before + 37}`);
    await context.close();
  }
  figures.reload = table;
}

// Two tabs: the second waits while the first plays, takes over on "Play here" with the
// first tab's coins; a third waits and plays once the second is closed, with both tabs' coins.
async function twoTabsLoseNothing(browser, base) {
  const context = await browser.createBrowserContext();
  const url = `${base}/index.html?scene=HomeScene&mute&lang=${kLang.toLowerCase()}`;
  const a = await open(context, url);
  await started(a);
  const start = await coins(a);
  const b = await open(context, url);
  await waitFor(b, "the second tab to say the game is open elsewhere",
    () => document.getElementById("notice").dataset.kind === "elsewhere", 30);
  if (await b.evaluate(() => window.jollopTest.frames()) !== 0) fail("the waiting tab runs the game");
  await expectNotice(b, { title: "web_elsewhere_title", text: "web_elsewhere_text", button: "web_play_here" });
  await b.screenshot({ path: join(artifacts, "tab-notice.png") });
  await a.evaluate(() => window.jollopTest.addCoins(11));
  await b.click("#notice button");
  await waitFor(a, "the first tab to hand over", () => document.getElementById("notice").dataset.kind === "moved", 30);
  await expectNotice(a, { title: "web_moved_title", text: "web_moved_text", button: "web_play_here" });
  await started(b);
  if ((await coins(b)) !== start + 11) fail(`the tab that took over has ${await coins(b)} coins, expected ${start + 11}`);
  const aFrames = await a.evaluate(() => window.jollopTest.frames());
  await b.evaluate(() => window.jollopTest.addCoins(5));
  await waitFrames(b, 30);
  if ((await a.evaluate(() => window.jollopTest.frames())) !== aFrames) fail("the tab that handed over still runs");
  // A third tab waits; closing the playing tab lets it play, with both tabs' coins.
  const c = await open(context, url);
  await waitFor(c, "the third tab to wait", () => document.getElementById("notice").dataset.kind === "elsewhere", 30);
  await b.close();
  await started(c);
  if ((await coins(c)) !== start + 16) fail(`a later tab has ${await coins(c)} coins, expected ${start + 16}`);
  await a.close();
  await context.close();
  figures.twoTabs = { start, afterBoth: start + 16 };
}

// Back leaves the game's popup first, then the page; "Quit" ends on a screen with Play again.
async function backAndQuit(browser, base) {
  const context = await browser.createBrowserContext();
  const page = await open(context, `${base}/probe/ok`);
  await page.goto(`${base}/index.html?scene=HomeScene&mute`, { waitUntil: "load", timeout: 60000 });
  await started(page);
  await waitFrames(page, 60);
  await clickCanvas(page, { x: 485, y: 52 });  // settings
  await waitFor(page, "the settings popup", () => window.jollopTest.state().popup, 20);
  await page.goBack({ timeout: 5000 }).catch(() => {});  // stays on the page: no navigation to wait for
  await waitFor(page, "back to close the popup", () => !window.jollopTest.state().popup, 20);
  if (!page.url().includes("index.html")) fail(`the first back left the page for ${page.url()}`);
  await waitFrames(page, 30);
  await page.goBack({ timeout: 5000 }).catch(() => {});
  for (const until = Date.now() + 30000; !page.url().endsWith("/probe/ok") && Date.now() < until;) await sleep(100);
  if (!page.url().endsWith("/probe/ok")) fail(`back at the home screen went to ${page.url()}, not the page before`);

  await page.goto(`${base}/index.html?scene=HomeScene&mute&lang=${kLang}`, { waitUntil: "load", timeout: 60000 });
  await started(page);
  await waitFrames(page, 60);
  await page.keyboard.press("Escape");
  await waitFor(page, "the quit question", () => window.jollopTest.state().popup, 20);
  await waitFrames(page, 30);
  await clickCanvas(page, { x: 180, y: 572 });  // OK
  await waitFor(page, "the end screen", () => document.getElementById("notice").dataset.kind === "ended", 30);
  await expectNotice(page, { title: "web_ended_title", text: "web_ended_text", button: "web_play_again" });
  await page.click("#notice button");
  await page.waitForNavigation({ waitUntil: "load", timeout: 60000 }).catch(() => {});
  await started(page);
  await context.close();
}

// A first visit asks for the music at full volume (made on the worker), sound sleeps while
// the tab is hidden, and a still board stops being painted while frames go on.
async function musicAndStillBoard(browser, base) {
  const context = await browser.createBrowserContext();
  // A player who has seen level 1's guide: its hand would keep the board moving.
  const page = await open(context, `${base}/index.html?level=1`,
                          () => localStorage.setItem("jollop.prefs:guide_first_group", "i:1"));
  await started(page);
  // Nor any hint: a board left idle long enough shows one, and its highlight moves.
  await page.evaluate(() => window.jollopTest.holdHints(true));
  await waitFor(page, "the board", () => window.jollopTest.state().playable, 60);
  await clickCanvas(page, { x: 5, y: 5 });  // a touch lets the page start sound
  const music = await waitFor(page, "the music to start", () => {
    const m = window.jollopTest.music();
    return m.length && window.Module.jollopPage.stats.soundsMade ? m : null;
  }, 60);
  if (music.some((m) => m.volume === 0)) fail(`a first visit asked for music at volume 0: ${JSON.stringify(music)}`);
  // Hidden, the tab's sound sleeps; shown again, it plays on.
  const show = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await waitFor(page, "sound to run", () => window.Module.jollopPage.soundRunning(), 30);
  await show(true);
  await waitFor(page, "sound to sleep in a hidden tab", () => !window.Module.jollopPage.soundRunning(), 30);
  await show(false);
  await waitFor(page, "sound to run again", () => window.Module.jollopPage.soundRunning(), 30);
  let still = false;
  for (let tries = 0; tries < 40 && !still; tries++) {
    const paints = await page.evaluate(() => window.jollopTest.paints());
    await waitFrames(page, 20);
    still = (await page.evaluate(() => window.jollopTest.paints())) === paints;
  }
  if (!still) fail("a still board is painted again every frame");
  await context.close();
}

// Local storage full: start-up stops on the game's own storage screen (the desktop's), in the
// player's language and naming the cause; Retry once there is room goes on to the home screen.
// A save refused later in play is told in a notice and written once storage takes it again,
// so a reload then keeps it.
async function storageFaultsAreTold(browser, base) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    window.storageFull = !sessionStorage.getItem("roomAgain");
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (window.storageFull) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      return setItem.call(this, key, value);
    };
  });
  await page.goto(`${base}/index.html?scene=HomeScene&mute&lang=${kLang}`, { waitUntil: "load", timeout: 60000 });
  await started(page);
  const shown = await waitFor(page, "the storage screen", () => window.jollopTest.state().storageProblem, 30);
  const expected = { Title: "storage_title", Folder: "storage_browser_place", Cause: "storage_browser_full",
                     "RetryButton/Label": "storage_retry", "QuitButton/Label": "storage_quit" };
  for (const [part, key] of Object.entries(expected))
    if (shown[part] !== texts[key]) fail(`the storage screen's ${part} reads ${JSON.stringify(shown[part])}, not ${kLang} ${key}`);
  if (!(await page.evaluate(() => window.jollopTest.storageFaults().length))) fail("no storage fault logged");
  await waitFrames(page, 10);
  await page.screenshot({ path: join(artifacts, "storage-screen.png") });

  await page.evaluate(() => { window.storageFull = false; });
  await clickCanvas(page, shown.RetryButtonAt);
  await waitFor(page, "the home screen after Retry", () => {
    const s = window.jollopTest.state();
    return s.scene === "HomeScene" && !s.storageProblem;
  }, 60);
  await waitFrames(page, 30);
  const before = await coins(page);

  await page.evaluate(() => { window.storageFull = true; });
  await page.evaluate(() => window.jollopTest.addCoins(9));
  await waitFor(page, "the notice of a refused save", (t) => window.jollopTest.toasts().includes(t), 30, texts.storage_retrying);
  await page.evaluate(() => { window.storageFull = false; });
  await waitFor(page, "the refused save to be written", (n) => {
    const m = /"coin"\s*:\s*(-?\d+)/i.exec(Object.entries(window.jollopTest.state().saves)
      .filter(([p]) => /Profile_/.test(p)).map(([, t]) => t).join(""));
    return m && Number(m[1]) === n;
  }, 30, before + 9);
  await page.evaluate(() => sessionStorage.setItem("roomAgain", "1"));
  await page.reload({ waitUntil: "load", timeout: 60000 });
  await started(page);
  if ((await coins(page)) !== before + 9) fail(`after the save was retried and the page reloaded: ${await coins(page)} coins, expected ${before + 9}`);
  figures.storageScreen = { language: kLang, cause: shown.Cause, coinsKept: before + 9 };
  await context.close();
}

// Logs at their level; a language code in lower case is taken; a repeated warning once.
async function logsAndLanguage(browser, base) {
  const context = await browser.createBrowserContext();
  const page = await open(context, `${base}/index.html?scene=HomeScene&mute&lang=fr`);
  await started(page);
  for (let i = 0; i < 3; i++) await page.evaluate(() => window.jollopTest.addCoins(1));
  await waitFrames(page, 10);
  const lines = page.consoleLines;
  // A repeated line goes to the verbose level ("debug"), errors never do.
  const levelOf = { "[info]": "info", "[warning]": "warn", "[error]": "error" };
  const wrong = lines.filter((l) => {
    const level = Object.keys(levelOf).find((p) => l.text.startsWith(p));
    return level && l.type !== levelOf[level] && !(l.type === "debug" && level !== "[error]");
  });
  if (wrong.length) fail(`log lines at the wrong console level: ${JSON.stringify(wrong.slice(0, 3))}`);
  if (!lines.some((l) => l.type === "info")) fail("no info line reached the console");
  if (lines.some((l) => l.text.includes("Page options ignored"))) fail("?lang=fr was refused");
  const repeats = lines.filter((l) => l.type === "warn" && l.text.includes("CoinChanged"));
  if (repeats.length > 1) fail(`the same warning shown ${repeats.length} times`);
  await context.close();
}

// The players' site: no probe file, no hook, and the game runs.
async function playersSiteHasNoHook(browser) {
  if (existsSync(join(playersSite, "jollop-probe.js"))) fail("the players' site ships the probe's script");
  const { port, close } = await serve(playersSite);
  const context = await browser.createBrowserContext();
  const page = await open(context, `http://127.0.0.1:${port}/index.html?mute`);
  await waitFor(page, "the players' page to paint", () => window.Module.jollopPage.stats.paints > 0, 90);
  const hooks = await page.evaluate(() => [typeof window.jollopTest, typeof window.Module._jollop_probe]);
  if (hooks.some((h) => h !== "undefined")) fail(`the players' page has test hooks: ${hooks}`);
  await context.close();
  close();
}

// The players' site installs as a web app in chromium: its manifest parses with a name, a
// start page, a display mode and icons of 192 and 512 pixels that load at those sizes, a
// service worker controls the page, and the browser reports nothing against installing it.
async function installable(browser) {
  const { port, close } = await serve(playersSite);
  // The default profile: a browser never installs from a private (incognito) context.
  const page = await browser.newPage();
  try {
    await page.goto(`http://127.0.0.1:${port}/index.html?mute`, { waitUntil: "load", timeout: 60000 });
    await waitFor(page, "a service worker to control the page", () => !!navigator.serviceWorker.controller, 60);
    const cdp = await page.createCDPSession();
    const manifest = await cdp.send("Page.getAppManifest");
    if (manifest.errors.length) fail(`the manifest has errors: ${JSON.stringify(manifest.errors)}`);
    const data = JSON.parse(manifest.data);
    const needed = [
      ["name", (v) => typeof v === "string" && v.length > 0],
      ["start_url", (v) => typeof v === "string" && v.length > 0],
      ["display", (v) => ["standalone", "fullscreen", "minimal-ui"].includes(v)],
      ["icons", (v) => Array.isArray(v) && v.length > 0],
    ];
    for (const [field, ok] of needed) if (!ok(data[field])) fail(`manifest ${field} is ${JSON.stringify(data[field])}`);
    for (const size of [192, 512]) {
      const icon = data.icons.find((i) => i.sizes.split(/\s+/).includes(`${size}x${size}`));
      if (!icon) fail(`no ${size}x${size} icon in the manifest`);
      const loaded = await page.evaluate((src) => new Promise((ok) => {
        const img = new Image();
        img.onload = () => ok([img.naturalWidth, img.naturalHeight]);
        img.onerror = () => ok(null);
        img.src = src;
      }), new URL(icon.src, manifest.url).href);
      if (!loaded || loaded[0] !== size || loaded[1] !== size) fail(`icon ${icon.src} loads as ${loaded}, not ${size}x${size}`);
    }
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    if (installabilityErrors.length) fail(`chromium would not install the site: ${JSON.stringify(installabilityErrors)}`);
    figures.installable = { name: data.name, display: data.display, icons: data.icons.map((i) => i.sizes) };
  } finally {
    await page.close();
    close();
  }
}

// Once visited, the game loads with the server gone.
async function playsOffline(browser, base, server) {
  const context = await browser.createBrowserContext();
  const page = await open(context, `${base}/index.html?scene=HomeScene&mute`);
  await started(page);
  await waitFor(page, "the service worker", () => navigator.serviceWorker.controller !== null ||
    navigator.serviceWorker.ready.then(() => false), 30).catch(() => {});
  await page.reload({ waitUntil: "load", timeout: 60000 });  // now under the worker
  await started(page);
  await waitFor(page, "the page under its service worker", () => !!navigator.serviceWorker.controller, 30);
  server.state.offline = true;
  try {
    await page.reload({ waitUntil: "load", timeout: 60000 });
    await started(page);
  } finally {
    server.state.offline = false;
  }
  await context.close();
}

// A phone held sideways shows the hint.
async function landscapeHint(browser, base) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 844, height: 390, hasTouch: true, isMobile: true, deviceScaleFactor: 1 });
  await page.goto(`${base}/index.html?mute`, { waitUntil: "load", timeout: 60000 });
  const shown = await page.evaluate(() => getComputedStyle(document.getElementById("turn")).display !== "none");
  if (!shown) fail("no hint to turn a phone held sideways");
  await page.setViewport({ width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 1 });
  const hidden = await page.evaluate(() => getComputedStyle(document.getElementById("turn")).display === "none");
  if (!hidden) fail("the turn hint shows on a phone held upright");
  await context.close();
}

async function main() {
  const server = await serve(site, {
    "/probe/ok": (req, res) => res.writeHead(200, { "Content-Type": "text/html" }).end("<p>the page before</p>"),
  });
  const base = `http://127.0.0.1:${server.port}`;
  const { browser, close } = await launch();
  const cases = [
    ["reload keeps coins", () => reloadKeepsCoins(browser, base)],
    ["two tabs lose nothing", () => twoTabsLoseNothing(browser, base)],
    ["back and quit", () => backAndQuit(browser, base)],
    ["music and a still board", () => musicAndStillBoard(browser, base)],
    ["storage faults are told", () => storageFaultsAreTold(browser, base)],
    ["logs and language", () => logsAndLanguage(browser, base)],
    ["players' site has no hook", () => playersSiteHasNoHook(browser)],
    ["plays offline", () => playsOffline(browser, base, server)],
    ["installable as a web app", () => installable(browser)],
    ["landscape hint", () => landscapeHint(browser, base)],
  ];
  try {
    for (const [name, run] of cases) {
      try {
        await run();
      } catch (e) {
        throw new Error(`${name}: ${e.message}`);
      }
      console.log(`ok: ${name}`);
    }
  } finally {
    await close();
    server.close();
  }
  writeFileSync(join(artifacts, "lasting.json"), JSON.stringify(figures, null, 2) + "\n");
  console.log(JSON.stringify(figures, null, 2));
  console.log("lasting test passed");
}

main().catch((e) => {
  console.error(`lasting test failed: ${e.message}`);
  process.exit(1);
});
