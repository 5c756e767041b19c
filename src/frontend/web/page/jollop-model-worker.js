// The level editor's player-model worker: loads the model (jollop-model.js) and plays the
// games the editor asks for, off the page's thread. A request {id, level (the level JSON
// text), runs, seed} is answered with {id, done, total, summary} (the summary of the games so
// far) a few times a second and once done equals total, or with {id, error}. A new request
// drops the one running: its games stop at the next slice and it sends nothing more.
"use strict";

var kSlice = 5;  // games between two looks at the message queue
var kReportMs = 250;  // between two summaries of a running request
var ready = false, latest = null;
var Module = {
  onRuntimeInitialized: function () {
    ready = true;
    if (latest) start(latest);
  },
  print: function (text) { console.info(text); },
  printErr: function (text) { console.warn(text); },
};

function answer(ptr) {
  var end = ptr;
  while (Module.HEAPU8[end]) end++;
  return JSON.parse(new TextDecoder().decode(Module.HEAPU8.subarray(ptr, end)));
}

function start(job) {
  var bytes = new TextEncoder().encode(job.level + "\0"), ptr = Module._malloc(bytes.length);
  Module.HEAPU8.set(bytes, ptr);
  var loaded = answer(Module._jollop_model_level(ptr));
  Module._free(ptr);
  if (!loaded.ok) return void postMessage({ id: job.id, error: loaded.error });
  var total = Math.max(1, Math.floor(job.runs) || 1), done = 0, reported = 0;
  (function slice() {
    if (latest !== job) return;  // a newer request took over
    var count = Math.min(kSlice, total - done);
    var r = answer(Module._jollop_model_play(job.seed, done, count));
    if (!r.ok) return void postMessage({ id: job.id, error: r.error });
    done += count;
    var now = Date.now();
    if (done === total || reported === 0 || now - reported >= kReportMs) {
      reported = now;
      postMessage({ id: job.id, done: done, total: total, summary: answer(Module._jollop_model_summary()) });
    }
    if (done < total) setTimeout(slice, 0);
  })();
}

onmessage = function (e) {
  latest = e.data;
  if (ready) start(latest);
};

importScripts("jollop-model.js");
