// The level editor beside the game: paints a board's tiles, holes, ice and obstacles, sets
// goals, limit and star thresholds, writes and reads the level JSON the game loads, and asks
// the game (the same WebAssembly, started by jollop-page.js) to check the level and play it
// on the real board scene; the player model plays it in a worker.
"use strict";

(function () {
  var kColours = ["#e8463c", "#3c8ce8", "#4cc04c", "#f0c030", "#a050e0", "#f08030"];
  var kTools = [
    { name: "Block1", label: "1" }, { name: "Block2", label: "2" }, { name: "Block3", label: "3" },
    { name: "Block4", label: "4" }, { name: "Block5", label: "5" }, { name: "Block6", label: "6" },
    { name: "RandomBlock", label: "random" }, { name: "Empty", label: "hole" }, { name: "Stone", label: "stone" },
    { name: "Ball", label: "ball" }, { name: "Collectable", label: "collectable" }, { name: "Ice", label: "ice" },
  ];
  var kCell = 40;
  var T = "Brindle.Game.Common.";

  var $ = function (id) { return document.getElementById(id); };
  var tool = "RandomBlock";
  var cells = [];
  var width = 8, height = 8;
  var colours = [true, true, true, true, true, false];
  var lastSaved = null, lastResult = null, playing = false;

  function status(text) { $("status").textContent = text; }

  function resize(w, h) {
    var old = cells, oldW = width, oldH = height;
    width = w;
    height = h;
    cells = [];
    for (var y = 0; y < h; y++)
      for (var x = 0; x < w; x++)
        cells.push(x < oldW && y < oldH && old.length ? old[x + y * oldW] : { type: "RandomBlock", ice: false });
    $("grid").width = w * kCell;
    $("grid").height = h * kCell;
    draw();
  }

  function draw() {
    var g = $("grid").getContext("2d");
    g.clearRect(0, 0, width * kCell, height * kCell);
    g.font = "bold 14px sans-serif";
    g.textAlign = "center";
    g.textBaseline = "middle";
    for (var i = 0; i < cells.length; i++) {
      var x = (i % width) * kCell, y = Math.floor(i / width) * kCell, c = cells[i];
      var fill = "#555", mark = "";
      if (c.type.indexOf("Block") === 0 && c.type.length === 6) fill = kColours[+c.type[5] - 1];
      else if (c.type === "RandomBlock") { fill = "#777"; mark = "?"; }
      else if (c.type === "Empty") fill = "#141420";
      else if (c.type === "Stone") { fill = "#8a8a8a"; mark = "S"; }
      else if (c.type === "Ball") { fill = "#d0d0ff"; mark = "B"; }
      else if (c.type === "Collectable") { fill = "#ffd700"; mark = "C"; }
      g.fillStyle = fill;
      g.fillRect(x + 2, y + 2, kCell - 4, kCell - 4);
      if (c.ice && c.type !== "Empty") {
        g.fillStyle = "rgba(190, 235, 255, 0.55)";
        g.fillRect(x + 2, y + 2, kCell - 4, kCell - 4);
        g.strokeStyle = "#bfefff";
        g.strokeRect(x + 4, y + 4, kCell - 8, kCell - 8);
      }
      if (mark) {
        g.fillStyle = "#111";
        g.fillText(mark, x + kCell / 2, y + kCell / 2);
      }
    }
  }

  function paint(event) {
    var r = $("grid").getBoundingClientRect();
    var x = Math.floor((event.clientX - r.left) / kCell), y = Math.floor((event.clientY - r.top) / kCell);
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    var c = cells[x + y * width];
    if (tool === "Ice") c.ice = event.type === "mousedown" ? !c.ice : c.ice;
    else c.type = tool;
    if (c.type === "Empty") c.ice = false;
    draw();
  }

  function count(pred) {
    var n = 0;
    for (var i = 0; i < cells.length; i++) n += pred(cells[i]) ? 1 : 0;
    return n;
  }
  function num(id) { return Math.round(+$(id).value || 0); }

  // The level as the game's file format writes it.
  function levelJson(idOverride) {
    var goals = [];
    if (num("goalScore") > 0) goals.push({ "$type": T + "ReachScoreGoal", score: num("goalScore") });
    if (num("goalColorAmount") > 0)
      goals.push({ "$type": T + "CollectBlockGoal", blockType: $("goalColor").value, amount: num("goalColorAmount") });
    if ($("goalIce").checked)
      goals.push({ "$type": T + "CollectBlockerGoal", blockerType: "Ice", amount: count(function (c) { return c.ice; }) });
    if ($("goalBall").checked)
      goals.push({ "$type": T + "CollectBlockGoal", blockType: "Ball", amount: count(function (c) { return c.type === "Ball"; }) });
    if ($("goalStone").checked)
      goals.push({ "$type": T + "CollectBlockGoal", blockType: "Stone", amount: count(function (c) { return c.type === "Stone"; }) });
    if (num("goalCollect") > 0) goals.push({ "$type": T + "CollectBlockGoal", blockType: "Collectable", amount: num("goalCollect") });
    var available = [];
    colours.forEach(function (on, k) { if (on) available.push("ColorBlock" + (k + 1)); });
    return JSON.stringify({
      id: idOverride === undefined ? num("id") : idOverride,
      width: width,
      height: height,
      tiles: cells.map(function (c) { return { "$type": T + "BlockTile", type: c.type, blockerType: c.ice ? "Ice" : "None" }; }),
      limitType: $("limitType").value,
      limit: num("limit"),
      penalty: num("penalty"),
      goals: goals,
      availableColors: available,
      score1: num("score1"),
      score2: num("score2"),
      score3: num("score3"),
      awardBoostersWithRemainingMoves: $("bonus").checked,
      awardedBoosterType: "ColorBomb",
      collectableChance: num("collectableChance"),
      availableBoosters: { HorizontalBomb: true, VerticalBomb: true, Dynamite: true, ColorBomb: true },
    });
  }

  // Reads a level file into the editor (boosters on the board become random blocks).
  function loadLevel(text) {
    var l = JSON.parse(text);
    $("id").value = l.id || 1;
    cells = [];
    width = l.width;
    height = l.height;
    (l.tiles || []).forEach(function (t) {
      var booster = (t["$type"] || "").indexOf("BoosterTile") >= 0;
      cells.push({ type: booster ? "RandomBlock" : t.type, ice: t.blockerType === "Ice" });
    });
    $("width").value = width;
    $("height").value = height;
    resize(width, height);
    $("limitType").value = l.limitType === "Time" || l.limitType === 1 ? "Time" : "Moves";
    ["limit", "penalty", "score1", "score2", "score3", "collectableChance"].forEach(function (k) { $(k).value = l[k] || 0; });
    $("bonus").checked = !!l.awardBoostersWithRemainingMoves;
    colours = [false, false, false, false, false, false];
    (l.availableColors || []).forEach(function (c) { colours[+String(c).slice(-1) - 1] = true; });
    buildColours();
    $("goalScore").value = 0;
    $("goalColorAmount").value = 0;
    $("goalCollect").value = 0;
    ["goalIce", "goalBall", "goalStone"].forEach(function (k) { $(k).checked = false; });
    (l.goals || []).forEach(function (g) {
      var type = g["$type"] || "";
      if (type.indexOf("ReachScoreGoal") >= 0) $("goalScore").value = g.score;
      else if (type.indexOf("CollectBlockerGoal") >= 0) $("goalIce").checked = true;
      else if (g.blockType === "Ball") $("goalBall").checked = true;
      else if (g.blockType === "Stone") $("goalStone").checked = true;
      else if (g.blockType === "Collectable") $("goalCollect").value = g.amount;
      else {
        $("goalColor").value = g.blockType;
        $("goalColorAmount").value = g.amount;
      }
    });
  }

  // The game once it runs its frames (its functions exist before its memory is ready); the
  // page counts them.
  function game() {
    var M = window.Module, page = M && M.jollopPage;
    return M && M._jollop_editor_check && page && page.stats && page.stats.frames > 0 ? M : null;
  }

  function call(name, text, extra) {
    var M = game(), bytes = new TextEncoder().encode(text + "\0"), ptr = M._malloc(bytes.length);
    M.HEAPU8.set(bytes, ptr);
    try {
      var out = extra ? M[name].apply(null, [ptr].concat(extra)) : M[name](ptr);
      if (typeof out !== "number" || name === "_jollop_editor_play") return out;
      var end = out;
      while (M.HEAPU8[end]) end++;
      return JSON.parse(new TextDecoder().decode(M.HEAPU8.subarray(out, end)));
    } finally {
      M._free(ptr);
    }
  }

  function check() {
    if (!game()) return status("The game is still loading."), null;
    var r = call("_jollop_editor_check", levelJson());
    if (!r.ok) status("The loader refuses the level: " + r.error);
    else status(r.warnings.length ? "Check:\n- " + r.warnings.join("\n- ") : "Check: no warnings.");
    return r;
  }

  function playtest() {
    if (!game()) return status("The game is still loading.");
    var r = call("_jollop_editor_check", levelJson());
    if (!r.ok) return status("The loader refuses the level: " + r.error);
    // Played as level 0: its stars, score and unlock never touch the player's own levels.
    playing = call("_jollop_editor_play", levelJson(0)) === 1;
    status(playing ? "Play-testing on the board beside." + (r.warnings.length ? "\nCheck:\n- " + r.warnings.join("\n- ") : "")
                   : "The game did not open the level.");
  }

  // The player model plays in a worker of its own (jollop-model-worker.js), so painting and
  // the play-test go on while it runs; a new request drops the one running. Run r plays seed
  // RunSeed(kSeed, r), as jollop-sim play does: the designer can play the same games there.
  var kSeed = 1, model = null, modelJob = 0, modelState = { running: false, done: 0, total: 0 };

  function modelWorker() {
    if (model) return model;
    model = new Worker("jollop-model-worker.js");
    model.onmessage = function (e) {
      var m = e.data;
      if (m.id !== modelJob) return;  // from a request dropped since
      if (m.error) {
        modelState.running = false;
        return status("The player model refuses the level: " + m.error);
      }
      modelState.done = m.done;
      modelState.running = m.done < m.total;
      var r = m.summary, pct = function (x) { return (100 * x).toFixed(1) + "%"; };
      var ended = r.wins + r.losses;
      status("Player model: " + m.done + " of " + m.total + " games" + (modelState.running ? "..." : "") +
             ", pass rate " + (ended ? pct(r.winRate) + " [" + pct(r.winRateLow) + "-" + pct(r.winRateHigh) + "]" : "-") +
             "\nstars of the games: 1 " + pct(r.stars1) + ", 2 " + pct(r.stars2) + ", 3 " + pct(r.stars3) +
             (r.zeroStarWins ? ", " + r.zeroStarWins + " wins without a star" : "") +
             "\nmoves per win " + (r.wins ? r.winMeanMoves.toFixed(1) : "-") +
             // A game that never ends says more about the board (or the model) than the rate does.
             (r.stuck ? "\n" + r.stuck + " games never ended: the pass rate does not hold" : "") +
             (modelState.running ? "" : "\n(jollop-sim play LEVEL.json --runs " + m.total + " --seed " + kSeed +
              " plays the same games)"));
      if (!modelState.running)
        lastResult = { runs: r.runs, wins: r.wins, winRate: r.winRate, stuck: r.stuck,
                       stars: [r.stars1, r.stars2, r.stars3], zeroStarWins: r.zeroStarWins };
    };
    model.onerror = function (e) {
      modelState.running = false;
      model.terminate();
      model = null;  // the next request starts a fresh worker
      status("The player model did not run: " + (e.message || "its worker failed to load"));
    };
    return model;
  }

  function simulate() {
    var runs = Math.min(100000, Math.max(1, num("runs")));
    lastResult = null;
    modelState = { running: true, done: 0, total: runs };
    modelWorker().postMessage({ id: ++modelJob, level: levelJson(), runs: runs, seed: kSeed });
    status("Player model: " + runs + " games...");
  }

  function save() {
    var r = check();
    if (!r || !r.ok) return;
    lastSaved = r.text;
    var a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([r.text], { type: "application/json" }));
    a.download = num("id") + ".json";
    document.body.appendChild(a);
    a.click();
    a.remove();
  }

  function buildColours() {
    var box = $("colors");
    box.innerHTML = "colours ";
    colours.forEach(function (on, k) {
      var l = document.createElement("label"), c = document.createElement("input");
      c.type = "checkbox";
      c.checked = on;
      c.onchange = function () { colours[k] = c.checked; };
      l.appendChild(c);
      l.appendChild(document.createTextNode(String(k + 1)));
      l.style.color = kColours[k];
      box.appendChild(l);
    });
  }

  function setUp() {
    kTools.forEach(function (t) {
      var b = document.createElement("button");
      b.textContent = t.label;
      b.dataset.tool = t.name;
      if (t.name.length === 6 && t.name.indexOf("Block") === 0) b.style.background = kColours[+t.name[5] - 1];
      b.onclick = function () {
        tool = t.name;
        document.querySelectorAll("#tools button").forEach(function (x) { x.classList.toggle("chosen", x === b); });
      };
      if (t.name === tool) b.classList.add("chosen");
      $("tools").appendChild(b);
    });
    for (var k = 1; k <= 6; k++) {
      var o = document.createElement("option");
      o.value = o.textContent = "Block" + k;
      $("goalColor").appendChild(o);
    }
    buildColours();
    // Typing into the editor's fields is the editor's, not the game's (whose page turns keys
    // into its own input).
    $("editor").addEventListener("keydown", function (e) { e.stopPropagation(); });
    var down = false;
    $("grid").addEventListener("mousedown", function (e) { down = true; paint(e); });
    $("grid").addEventListener("mousemove", function (e) { if (down) paint(e); });
    window.addEventListener("mouseup", function () { down = false; });
    $("width").onchange = $("height").onchange = function () {
      resize(Math.min(12, Math.max(3, num("width"))), Math.min(12, Math.max(3, num("height"))));
    };
    $("playtest").onclick = playtest;
    $("simulate").onclick = simulate;
    $("check").onclick = check;
    $("save").onclick = save;
    $("load").onchange = function (e) {
      var f = e.target.files[0];
      if (!f) return;
      f.text().then(function (text) {
        try {
          loadLevel(text);
          check();
        } catch (err) {
          status("Not a level file: " + err);
        }
      });
    };
    resize(8, 8);
    var wait = setInterval(function () {
      if (!game()) return;
      clearInterval(wait);
      status("Ready: paint the board, then play-test it on the right.");
    }, 200);
  }

  // For the browser test: what the editor holds and where a cell is on the page.
  window.jollopEditor = {
    ready: function () { return !!game(); },
    level: function () { return JSON.parse(levelJson()); },
    cellPoint: function (x, y) {
      var r = $("grid").getBoundingClientRect();
      return { x: r.left + (x + 0.5) * kCell, y: r.top + (y + 0.5) * kCell };
    },
    load: loadLevel,
    saved: function () { return lastSaved; },
    result: function () { return lastResult; },
    model: function () { return { running: modelState.running, done: modelState.done, total: modelState.total }; },
    playing: function () { return playing; },
    status: function () { return $("status").textContent; },
  };

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", setUp);
  else setUp();
})();
