#include "platform/browser/browser_file_store.h"

#include <emscripten.h>

#include <functional>
#include <string>

#include "platform/browser/js_string.h"
#include "platform/desktop/local_file_store.h"

namespace jollop::platform::browser {
namespace {

// The journal and the write-back live in persistent_files.js.
EM_JS(void, jollop_files_sync, (), { Module.jollopFileSync.run(); });

EM_JS(int, jollop_files_synced, (), { return Module.jollopFileSync.idle() ? 1 : 0; });

// Journals a write ("w" + content) or delete ("d") of `path`: 0 when kept, else why local
// storage refused it (1 full, 2 switched off or denied, 3 any other failure).
EM_JS(int, jollop_files_record, (const char* path, const char* entry, int length), {
  return Module.jollopJournal.record(UTF8ToString(path), UTF8ToString(entry, length));
});

// Sets the journal entry of `path` back to `entry` (null: removes it).
EM_JS(void, jollop_files_restore, (const char* path, const char* entry), {
  Module.jollopJournal.restore(UTF8ToString(path), entry ? UTF8ToString(entry) : null);
});

EM_JS(char*, jollop_files_entry, (const char* path), {
  var v = Module.jollopJournal.entry(UTF8ToString(path));
  if (v === null) return 0;
  var n = lengthBytesUTF8(v) + 1;
  var p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});

// Whether local storage takes a small entry now (the same codes as jollop_files_record).
EM_JS(int, jollop_files_probe, (), { return Module.jollopJournal.probe(); });

EM_JS(void, jollop_files_fault, (const char* what), { Module.jollopJournal.fault(UTF8ToString(what)); });

FileStore::WriteProblem ProblemOf(int code) {
  switch (code) {
    case 0: return FileStore::WriteProblem::None;
    case 1: return FileStore::WriteProblem::Full;
    case 2: return FileStore::WriteProblem::Denied;
    default: return FileStore::WriteProblem::Failing;
  }
}

// Journals a change of `path` and then makes it with `change`. A change the journal refuses
// is not made (the file keeps its content, as on a full disk), and a change that fails
// after it was journalled takes its entry back, so the journal never holds what the file
// does not.
bool Journalled(const std::string& path, const std::string& entry, const std::function<bool()>& change) {
  const std::optional<std::string> before = TakeJsString(jollop_files_entry(path.c_str()));
  if (const int refused = jollop_files_record(path.c_str(), entry.data(), static_cast<int>(entry.size()))) {
    static constexpr const char* kWhy[] = {"", "local storage is full", "local storage is switched off",
                                           "local storage failed"};
    jollop_files_fault(("Change to " + path + " refused: " + kWhy[refused < 1 || refused > 3 ? 3 : refused]).c_str());
    return false;
  }
  if (change()) return true;
  jollop_files_restore(path.c_str(), before ? before->c_str() : nullptr);
  return false;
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
  const std::string p(path);
  bool ok = false;
  if (content.find('\0') != std::string_view::npos) {
    // The journal is text: a NUL byte would cut it short, so such a file (none of the
    // game's) is left to the write-back alone, and an older entry must not be laid over it.
    ok = files_->WriteAllText(path, content);
    if (ok) jollop_files_restore(p.c_str(), nullptr);
  } else {
    ok = Journalled(p, "w" + std::string(content), [&] { return files_->WriteAllText(path, content); });
  }
  if (ok) Sync();
  return ok;
}

bool BrowserFileStore::DeleteFile(std::string_view path) {
  if (!files_->FileExists(path)) return files_->DeleteFile(path);
  const bool ok = Journalled(std::string(path), "d", [&] { return files_->DeleteFile(path); });
  if (ok) Sync();
  return ok;
}

FileStore::WriteProblem BrowserFileStore::ProbeWrite(std::string_view dir) {
  const WriteProblem problem = ProblemOf(jollop_files_probe());
  return problem != WriteProblem::None ? problem : files_->ProbeWrite(dir);
}

void BrowserFileStore::Sync() { jollop_files_sync(); }
bool BrowserFileStore::Synced() { return jollop_files_synced() != 0; }

}  // namespace jollop::platform::browser
