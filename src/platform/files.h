#pragma once
// The app's private data directory and whole-file text access.
// Paths are absolute; DataPath() is the root under which saves live (for example
// DataPath() + "/json/Profile_1").
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace jollop::platform {

class FileStore {
 public:
  virtual ~FileStore() = default;
  virtual std::string DataPath() const = 0;
  virtual bool DirectoryExists(std::string_view path) = 0;
  // Creates the directory and its missing parents; true when it exists afterwards.
  virtual bool CreateDirectory(std::string_view path) = 0;
  virtual bool FileExists(std::string_view path) = 0;
  // Files above this size are never read whole: no save comes near it.
  static constexpr std::size_t kMaxReadSize = 4u << 20;
  // The whole file, or nothing when it cannot be read, is not a regular file (a FIFO, a
  // device, a directory) or is larger than kMaxReadSize.
  virtual std::optional<std::string> ReadAllText(std::string_view path) = 0;

  // One read that says why it did not succeed: Missing when nothing is at the path,
  // NotRegular for what ReadAllText refuses by kind or size (a FIFO, a device, a directory,
  // a file above kMaxReadSize), Failed when the file is there but the system refused it
  // (permission denied, an I/O error): that file is not damaged, only out of reach now.
  struct ReadResult {
    enum class Status { Read, Missing, NotRegular, Failed };
    Status status = Status::Missing;
    std::string text;   // when Read
    std::string error;  // when Failed: the system's reason
  };
  virtual ReadResult Read(std::string_view path) {
    ReadResult r;
    if (auto text = ReadAllText(path)) {
      r.status = ReadResult::Status::Read;
      r.text = std::move(*text);
    } else if (PathExists(path)) {
      r.status = ReadResult::Status::NotRegular;
    }
    return r;
  }
  // Replaces the whole file atomically and durably: after a crash at any moment the
  // file holds either the old or the new content. False (and the old content kept)
  // on failure.
  virtual bool WriteAllText(std::string_view path, std::string_view content) = 0;
  virtual bool DeleteFile(std::string_view path) = 0;

  // Whether anything at all (file, directory, FIFO, link) is at the path.
  virtual bool PathExists(std::string_view path) { return FileExists(path) || DirectoryExists(path); }
  // Renames whatever is at `from` to `to`, which must not exist; false when it cannot.
  virtual bool MoveFile(std::string_view from, std::string_view to) {
    (void)from;
    (void)to;
    return false;
  }
  // Why files cannot be written in `dir` now (None when they can, or when the store cannot
  // tell): the disk is full, writing is refused (permission, read-only), something in the
  // path is not a folder, or the disk fails.
  enum class WriteProblem { None, Full, Denied, NotAFolder, Failing };
  virtual WriteProblem ProbeWrite(std::string_view dir) {
    (void)dir;
    return WriteProblem::None;
  }
  // Where the files live, for what the player is told when they cannot be written: a folder
  // on a disk (named by its path), or the storage a web browser keeps for the site.
  enum class Medium { Folder, Browser };
  virtual Medium medium() const { return Medium::Folder; }
  // Removes the temporary files that an interrupted WriteAllText left in the directory.
  virtual void RemoveStaleTemporaryFiles(std::string_view directory) { (void)directory; }
};

}  // namespace jollop::platform
