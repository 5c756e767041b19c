// The page's sound worker: loads the synthesiser (jollop-synth.js) and makes the sounds the
// page asks for by name, off the page's thread. A message {name} is answered with
// {name, channels (one Float32Array each, -1..1), rate}, or {name, error}.
"use strict";

var queue = [], ready = false;
var Module = {
  onRuntimeInitialized: function () {
    ready = true;
    queue.splice(0).forEach(make);
  },
  print: function (text) { console.info(text); },
  printErr: function (text) { console.warn(text); },
};

function make(name) {
  var bytes = new TextEncoder().encode(name + "\0");
  var namePtr = Module._malloc(bytes.length), info = Module._malloc(12);
  Module.HEAPU8.set(bytes, namePtr);
  var ptr = Module._jollop_synth(namePtr, info);
  Module._free(namePtr);
  if (!ptr) {
    Module._free(info);
    return void postMessage({ name: name, error: "no sound named " + name });
  }
  var count = Module.HEAP32[info >> 2], rate = Module.HEAP32[(info >> 2) + 1], channels = Module.HEAP32[(info >> 2) + 2];
  Module._free(info);
  var frames = Math.floor(count / channels), out = [], from = ptr >> 1;
  for (var ch = 0; ch < channels; ch++) {
    var data = new Float32Array(frames);
    for (var f = 0; f < frames; f++) data[f] = Module.HEAP16[from + f * channels + ch] / 32768;
    out.push(data);
  }
  Module._free(ptr);
  postMessage({ name: name, channels: out, rate: rate }, out.map(function (d) { return d.buffer; }));
}

onmessage = function (e) {
  if (ready) make(e.data.name);
  else queue.push(e.data.name);
};

importScripts("jollop-synth.js");
