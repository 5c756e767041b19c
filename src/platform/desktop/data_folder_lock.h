#pragma once
// One game per data folder: a second launch on the same folder would interleave its saves
// with the first one's and lose writes. The lock is an exclusive flock on a ".lock" file in
// the folder, held for the life of this object and dropped by the system when the process
// ends, however it ends.
#include <optional>
#include <string>

namespace jollop::platform::desktop {

class DataFolderLock {
 public:
  enum class Outcome { Held, HeldElsewhere, Unavailable };
  struct Result;

  // Takes the lock of `dir` (created when missing). HeldElsewhere: another process holds
  // it; Unavailable: the lock file cannot be made (the folder's own fault, told separately
  // by the stores). `message` names the folder and the reason.
  static Result Acquire(const std::string& dir);

  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&&) = delete;
  DataFolderLock(const DataFolderLock&) = delete;
  ~DataFolderLock();

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

struct DataFolderLock::Result {
  Outcome outcome = Outcome::Unavailable;
  std::optional<DataFolderLock> lock;
  std::string message;
};

}  // namespace jollop::platform::desktop
