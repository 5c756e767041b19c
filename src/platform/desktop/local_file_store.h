#pragma once
// The desktop private data directory. Paths handed to the store are absolute (normally
// under DataPath()). WriteAllText replaces a file atomically and durably: the content
// goes to a temporary file in the same directory, is flushed to disk, renamed over the
// target, and the directory entry is flushed too, so after a crash at any moment the
// file holds the old or the new content, never a mix.
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace jollop::platform::desktop {

// $XDG_DATA_HOME/jollop when XDG_DATA_HOME is an absolute path, else ~/.local/share/jollop.
std::string DefaultDataDirectory();

class LocalFileStore final : public FileStore {
 public:
  // Uses `root` as the data path and creates it (mode 0700) when missing. Throws
  // std::runtime_error when it cannot be created.
  explicit LocalFileStore(std::string root);

  std::string DataPath() const override { return root_; }
  bool DirectoryExists(std::string_view path) override;
  bool CreateDirectory(std::string_view path) override;
  bool FileExists(std::string_view path) override;
  std::optional<std::string> ReadAllText(std::string_view path) override;
  ReadResult Read(std::string_view path) override;
  WriteProblem ProbeWrite(std::string_view dir) override;
  bool WriteAllText(std::string_view path, std::string_view content) override;
  // True when the file is gone afterwards (removed now or absent already).
  bool DeleteFile(std::string_view path) override;
  bool PathExists(std::string_view path) override;
  bool MoveFile(std::string_view from, std::string_view to) override;
  // Removes the ".NAME.tmp-XXXXXX" files of WriteAllText; only this process writes here,
  // so at start-up every such file is the leftover of a write that was cut short.
  void RemoveStaleTemporaryFiles(std::string_view directory) override;

 private:
  std::string root_;
};

}  // namespace jollop::platform::desktop
