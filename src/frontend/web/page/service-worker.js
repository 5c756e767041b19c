// Keeps the game's files for offline play. Every file is asked of the network first (so an
// update shows at the next load) and the answer kept; without a network the kept copy is
// served. The files are fetched into the cache when the worker is installed, so a first
// visit is enough to play offline afterwards.
"use strict";

var kCache = "jollop-v1";
var kFiles = ["./", "index.html", "jollop-page.js", "jollop.js", "jollop.wasm", "jollop.data",
  "jollop-synth-worker.js", "jollop-synth.js", "jollop-synth.wasm", "manifest.webmanifest",
  "icon-192.png", "icon-512.png", "editor.html", "jollop-editor.js", "jollop-model-worker.js",
  "jollop-model.js", "jollop-model.wasm", "jollop-page.css"];

self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(kCache).then(function (cache) {
    return cache.addAll(kFiles.map(function (f) { return new Request(f, { cache: "reload" }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf("jollop-") === 0 && k !== kCache; })
      .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener("fetch", function (event) {
  var request = event.request, url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  // Only the site's own files (the list above and any other file of the site's kinds);
  // anything else (the game server's answers) goes by as usual.
  var name = url.pathname.substring(url.pathname.lastIndexOf("/") + 1);
  var navigation = request.mode === "navigate";
  if (!navigation && kFiles.indexOf(name) < 0 && !/\.(html|js|wasm|data|png|webmanifest)$/.test(name)) return;
  // A page is kept under its own name (the folder itself is the game's index.html), so the
  // level editor's page and the game's never stand in for each other.
  var page = /\.html$/.test(name) ? name : "index.html";
  event.respondWith(fetch(request).then(function (response) {
    if (response.ok && response.type === "basic") {
      var copy = response.clone();
      caches.open(kCache).then(function (cache) { return cache.put(navigation ? page : request, copy); });
    }
    return response;
  }).catch(function () {
    return caches.match(navigation ? page : request, { ignoreSearch: true }).then(function (kept) {
      return kept || Response.error();
    });
  }));
});
