#include "platform/browser/browser_file_store.h"

#include <emscripten.h>

#include <string>

#include "platform/desktop/local_file_store.h"

namespace jollop::platform::browser {
namespace {

// The journal and the write-back live in persistent_files.js (run before main).
EM_JS(void, jollop_files_sync, (), { Module.jollopFileSync.run(); });

EM_JS(int, jollop_files_synced, (), { return Module.jollopFileSync.idle() ? 1 : 0; });

// Journals a write ("w" + content) or delete ("d") of `path`; 0 when local storage refused it.
EM_JS(int, jollop_files_record, (const char* path, const char* entry, int length), {
  return Module.jollopJournal.record(UTF8ToString(path), UTF8ToString(entry, length)) ? 1 : 0;
});

EM_JS(void, jollop_files_fault, (const char* what), { Module.jollopJournal.fault(UTF8ToString(what)); });

// The content as its journal entry. The journal is text: a NUL byte would cut it short,
// so such a file (none of the game's) is left to the write-back alone.
bool Journal(const std::string& path, std::string_view content, bool remove) {
  if (!remove && content.find('\0') != std::string_view::npos) return false;
  const std::string entry = remove ? std::string("d") : "w" + std::string(content);
  return jollop_files_record(path.c_str(), entry.data(), static_cast<int>(entry.size())) != 0;
}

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
  if (ok) {
    if (!Journal(std::string(path), content, false))
      jollop_files_fault(("Change to " + std::string(path) + " not kept at once (local storage full or unavailable)").c_str());
    Sync();
  }
  return ok;
}

bool BrowserFileStore::DeleteFile(std::string_view path) {
  const bool existed = files_->FileExists(path);
  const bool ok = files_->DeleteFile(path);
  if (ok && existed) {
    Journal(std::string(path), {}, true);
    Sync();
  }
  return ok;
}

void BrowserFileStore::Sync() { jollop_files_sync(); }
bool BrowserFileStore::Synced() { return jollop_files_synced() != 0; }

}  // namespace jollop::platform::browser
