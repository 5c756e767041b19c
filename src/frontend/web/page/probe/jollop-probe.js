// The browser test's window into the game, loaded only by the test build of the page
// (site-test): the game's state as the test build's jollop_probe reports it, and what the
// page did (frames, paints, frame times, sounds, toasts, storage faults).
"use strict";

(function () {
  window.Module = window.Module || {};
  var page = (window.Module.jollopPage = window.Module.jollopPage || {});
  var firstBoardAt = null;

  function probe() { return JSON.parse(page.string(window.Module._jollop_probe())); }

  // Notes when the board first shows, checked a few times a second.
  (function watch() {
    if (firstBoardAt !== null) return;
    try {
      if (page.stats && page.stats.frames > 0 && probe().board) firstBoardAt = performance.now();
    } catch (e) {}
    setTimeout(watch, 50);
  })();

  window.jollopTest = {
    state: function () { return probe(); },
    frames: function () { return page.stats ? page.stats.frames : 0; },
    paints: function () { return page.stats ? page.stats.paints : 0; },
    firstFrameAt: function () { return page.stats ? page.stats.firstFrameAt || null : null; },
    // Milliseconds each frame took to run and paint, and between one frame and the next.
    frameTimes: function () { return page.stats.frameTimes.slice(); },
    frameGaps: function () { return page.stats.frameGaps.slice(); },
    firstBoardAt: function () { return firstBoardAt; },
    effectsPlayed: function () { return page.stats.effects; },
    music: function () { return page.stats.music.slice(); },
    toasts: function () { return page.stats.toasts.slice(); },
    storageFaults: function () { return window.Module.jollopJournal ? window.Module.jollopJournal.faults.slice() : []; },
    filesIdle: function () { return !window.Module.jollopFileSync || window.Module.jollopFileSync.idle(); },
    request: function (url, timeoutSeconds) {
      page.withCString(url, function (ptr) { window.Module._jollop_probe_request(ptr, timeoutSeconds); });
    },
    // While held, the board shows no hint (its highlight would move until the next tap).
    holdHints: function (hold) { window.Module._jollop_probe_hold_hints(hold ? 1 : 0); },
    // Coins through the game's own wallet, as a win's Collect adds them.
    addCoins: function (amount) { window.Module._jollop_probe_add_coins(amount); },
  };
})();
