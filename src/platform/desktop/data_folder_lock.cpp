/*
 * Turns a folder path into an exclusive, non-blocking flock and reports how that went. Acquire
 * creates the folder, opens its lock file and tries the lock; only success puts a DataFolderLock,
 * the owner of the descriptor, into the result. The lock lasts as long as the caller keeps that
 * object.
 */
#include "platform/desktop/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace jollop::platform::desktop {

DataFolderLock::Result DataFolderLock::Acquire(const std::string& dir) {
  Result r;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string path = dir + "/.lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    r.message = "cannot lock the data folder " + dir + ": " + std::strerror(errno);
    return r;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // close may change errno, so the flock error is saved first.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      r.outcome = Outcome::HeldElsewhere;
      r.message = "another Jollop is already running on the data folder " + dir +
                  "; close it first, or start this one with another --data-dir";
    } else {
      r.message = "cannot lock the data folder " + dir + ": " + std::strerror(error);
    }
    return r;
  }
  r.outcome = Outcome::Held;
  r.lock.emplace(DataFolderLock(fd));
  return r;
}

// The moved-from object gets -1, so its destructor cannot close the descriptor and drop the lock.
DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the flock
}

}  // namespace jollop::platform::desktop
