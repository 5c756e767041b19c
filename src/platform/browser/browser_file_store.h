#pragma once
// Save files in the browser: the desktop's atomic file store working on a folder of
// emscripten's file system that is kept in the browser's IndexedDB. The folder is loaded from
// IndexedDB before the game starts (persistent_files.js) and written back after every change.
// Every change is first journalled, synchronously, in local storage, so a reload right after a
// coin change keeps the coin; a change the journal cannot keep fails, as a write to a full disk
// does, and the game tells the player.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace jollop::platform::browser {

// The folder that persistent_files.js mounts and loads.
inline constexpr const char* kPersistentRoot = "/jollop";

class BrowserFileStore final : public FileStore {
 public:
  // `root` must lie under kPersistentRoot for its files to outlive the page.
  explicit BrowserFileStore(std::string root = std::string(kPersistentRoot) + "/data");
  ~BrowserFileStore() override;

  std::string DataPath() const override;
  bool DirectoryExists(std::string_view path) override;
  bool CreateDirectory(std::string_view path) override;
  bool FileExists(std::string_view path) override;
  std::optional<std::string> ReadAllText(std::string_view path) override;
  bool WriteAllText(std::string_view path, std::string_view content) override;
  bool DeleteFile(std::string_view path) override;
  // Local storage refusing the journal makes a write fail: Full when it is full, Denied when
  // it is switched off.
  WriteProblem ProbeWrite(std::string_view dir) override;
  Medium medium() const override { return Medium::Browser; }

  // Writes the file system back to IndexedDB now (one write-back at a time; a change during
  // one queues another). Called after every change.
  static void Sync();
  // True when no write-back is running or queued.
  static bool Synced();

 private:
  std::unique_ptr<FileStore> files_;
};

}  // namespace jollop::platform::browser
