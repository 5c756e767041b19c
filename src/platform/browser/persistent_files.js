// Run before the game's main(): mounts the folder kept in the browser's IndexedDB and loads
// what earlier visits saved into it, holding main back until it is there. Without IndexedDB
// (some private windows) the folder stays in memory only and the game still starts.
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  FS.mkdir("/jollop");
  try {
    FS.mount(IDBFS, {}, "/jollop");
  } catch (e) {
    console.error("[error] Browser storage unavailable; saves last only while the page is open: " + e);
    return;
  }
  addRunDependency("jollop-persistent-files");
  FS.syncfs(true, function(error) {
    if (error) console.error("[error] Saved files not loaded from browser storage: " + error);
    removeRunDependency("jollop-persistent-files");
  });
});
