// Run before the game's main(): mounts the folder kept in the browser's IndexedDB. The page
// loads what earlier visits saved into it (Module.jollopLoadFiles) before it starts the game,
// once this tab may play. Without IndexedDB (some private windows) the folder stays in memory
// only and the game still starts.
//
// Writing the folder back to IndexedDB is asynchronous and takes a while, so every change of
// a save file is first written, synchronously, to local storage ("jollop.files:" + path): the
// journal. At start the journal is laid over what IndexedDB held (it is never older), and an
// entry is dropped once a write-back that began after it has finished. A page closed or
// reloaded right after a change therefore keeps the change; a change the journal refuses
// (local storage full or switched off) is not made, and the game says so.
Module.jollopJournal = {
  prefix: "jollop.files:",
  // Storage faults seen since the page loaded, for the log and the test build's probe.
  faults: [],
  fault: function(what) {
    this.faults.push(what);
    console.error("[error] " + what);
  },
  // Why local storage threw `e`: 1 full, 2 switched off or denied, 3 anything else.
  refusal: function(e) {
    var name = e && e.name;
    if (name === "QuotaExceededError" || name === "NS_ERROR_DOM_QUOTA_REACHED" || (e && e.code === 22)) return 1;
    if (name === "SecurityError") return 2;
    return 3;
  },
  // Records a write ("w" + content) or a delete ("d") of `path`: 0 when kept, else why local
  // storage refused it (see refusal).
  record: function(path, entry) {
    try {
      window.localStorage.setItem(this.prefix + path, entry);
      return 0;
    } catch (e) {
      return this.refusal(e);
    }
  },
  // The entry of `path`, or null.
  entry: function(path) {
    try {
      return window.localStorage.getItem(this.prefix + path);
    } catch (e) {
      return null;
    }
  },
  // Puts an entry back as it was (null: none).
  restore: function(path, entry) {
    try {
      if (entry === null) window.localStorage.removeItem(this.prefix + path);
      else window.localStorage.setItem(this.prefix + path, entry);
    } catch (e) {
    }
  },
  // Whether local storage takes a small entry now: 0, or why not (see refusal).
  probe: function() {
    var code = this.record("probe", "-");
    if (code === 0) this.restore("probe", null);
    return code;
  },
  entries: function() {
    var out = {};
    try {
      var s = window.localStorage;
      for (var i = 0; i < s.length; i++) {
        var k = s.key(i);
        if (k && k.indexOf(this.prefix) === 0) out[k] = s.getItem(k);
      }
    } catch (e) {
    }
    return out;
  },
  // Lays the journal over the loaded folder.
  replay: function() {
    var entries = this.entries(), n = 0;
    for (var key in entries) {
      var path = key.substring(this.prefix.length), entry = entries[key];
      try {
        if (entry.charAt(0) === "w") {
          var parts = path.split("/"), dir = "";
          for (var i = 1; i < parts.length - 1; i++) {
            dir += "/" + parts[i];
            try { FS.mkdir(dir); } catch (e) {}
          }
          FS.writeFile(path, entry.substring(1));
        } else if (entry === "d") {
          try { FS.unlink(path); } catch (e) {}
        }
        n++;
      } catch (e) {
        this.fault("Saved change to " + path + " not restored: " + e);
      }
    }
    return n;
  },
  // Drops the entries that still read as in `taken` (a write-back started after them has
  // finished); later changes stay journalled.
  settle: function(taken) {
    try {
      for (var key in taken)
        if (window.localStorage.getItem(key) === taken[key]) window.localStorage.removeItem(key);
    } catch (e) {
    }
  },
};

// One write-back at a time; changes made while one runs are written by the next.
Module.jollopFileSync = {
  running: false,
  again: false,
  failures: 0,
  writes: 0,
  mounted: false,
  idb: false,  // the folder is kept in IndexedDB
  run: function() {
    var s = this;
    if (!s.mounted) return;
    if (s.running) {
      s.again = true;
      return;
    }
    s.running = true;
    var taken = Module.jollopJournal.entries();
    FS.syncfs(false, function(error) {
      s.running = false;
      s.writes++;
      if (error) {
        s.failures++;
        Module.jollopJournal.fault("Save files not written to browser storage: " + error);
      } else {
        Module.jollopJournal.settle(taken);
      }
      if (s.again) {
        s.again = false;
        s.run();
      }
    });
  },
  idle: function() { return !this.running && !this.again; },
};

Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  FS.mkdir("/jollop");
  try {
    FS.mount(IDBFS, {}, "/jollop");
    Module.jollopFileSync.idb = true;
  } catch (e) {
    Module.jollopJournal.fault("Browser storage unavailable; saves last only while the page is open: " + e);
  }
});

// Loads the saved files, then calls `done`; the page calls it once before it starts the game.
// The page may first have to wait until no other tab of the game is writing.
Module.jollopLoadFiles = function(done) {
  var load = function() {
    if (!Module.jollopFileSync.idb) {
      Module.jollopJournal.replay();
      return void done();
    }
    FS.syncfs(true, function(error) {
      if (error) Module.jollopJournal.fault("Saved files not loaded from browser storage: " + error);
      Module.jollopFileSync.mounted = true;
      if (Module.jollopJournal.replay() > 0) Module.jollopFileSync.run();
      done();
    });
  };
  if (Module.jollopBeforeLoad) Module.jollopBeforeLoad(load);
  else load();
};

// A page being hidden may be closed without another event: write everything back now.
(function() {
  var flush = function() {
    if (Module.jollopFileSync.mounted) Module.jollopFileSync.run();
  };
  window.addEventListener("pagehide", flush);
  document.addEventListener("visibilitychange", function() {
    if (document.visibilityState === "hidden") flush();
  });
})();
