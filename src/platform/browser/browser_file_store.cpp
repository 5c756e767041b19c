#include "platform/browser/browser_file_store.h"

#include <emscripten.h>

#include "platform/desktop/local_file_store.h"

namespace jollop::platform::browser {
namespace {

// One write-back at a time; changes made while one runs are written by the next.
EM_JS(void, jollop_files_sync, (), {
  var s = Module.jollopFileSync;
  if (!s) s = Module.jollopFileSync = {running: false, again: false, failures: 0, writes: 0};
  if (s.running) {
    s.again = true;
    return;
  }
  var run = function() {
    s.running = true;
    FS.syncfs(false, function(error) {
      s.running = false;
      s.writes++;
      if (error) {
        s.failures++;
        console.error("[error] Save files not written to browser storage: " + error);
      }
      if (s.again) {
        s.again = false;
        run();
      }
    });
  };
  run();
});

EM_JS(int, jollop_files_synced, (), {
  var s = Module.jollopFileSync;
  return !s || (!s.running && !s.again) ? 1 : 0;
});

}  // namespace

BrowserFileStore::BrowserFileStore(std::string root)
    : files_(std::make_unique<desktop::LocalFileStore>(std::move(root))) {
  Sync();  // the folder the store may just have created
}

BrowserFileStore::~BrowserFileStore() = default;

std::string BrowserFileStore::DataPath() const { return files_->DataPath(); }
bool BrowserFileStore::DirectoryExists(std::string_view path) { return files_->DirectoryExists(path); }
bool BrowserFileStore::FileExists(std::string_view path) { return files_->FileExists(path); }
std::optional<std::string> BrowserFileStore::ReadAllText(std::string_view path) { return files_->ReadAllText(path); }

bool BrowserFileStore::CreateDirectory(std::string_view path) {
  const bool existed = files_->DirectoryExists(path);
  const bool ok = files_->CreateDirectory(path);
  if (ok && !existed) Sync();
  return ok;
}

bool BrowserFileStore::WriteAllText(std::string_view path, std::string_view content) {
  const bool ok = files_->WriteAllText(path, content);
  if (ok) Sync();
  return ok;
}

bool BrowserFileStore::DeleteFile(std::string_view path) {
  const bool existed = files_->FileExists(path);
  const bool ok = files_->DeleteFile(path);
  if (ok && existed) Sync();
  return ok;
}

void BrowserFileStore::Sync() { jollop_files_sync(); }
bool BrowserFileStore::Synced() { return jollop_files_synced() != 0; }

}  // namespace jollop::platform::browser
