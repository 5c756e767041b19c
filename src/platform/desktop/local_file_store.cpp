#include "platform/desktop/local_file_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace jollop::platform::desktop {
namespace fs = std::filesystem;

namespace {

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
  return {};  // no home: no default, rather than the working directory
}

bool WriteFully(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// HOME and XDG_DATA_HOME are read here, not passed in: they are the XDG base-directory
// rules of the desktop itself, not settings of the game, and only the program's start-up
// asks (for the default of --data-dir).
std::string DefaultDataDirectory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/jollop";  // a relative value is ignored
  const std::string home = HomeDirectory();
  return home.empty() ? std::string() : home + "/.local/share/jollop";
}

LocalFileStore::LocalFileStore(std::string root) : root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  if (!CreateDirectory(root_)) throw std::runtime_error("cannot create data directory " + root_);
  ::chmod(root_.c_str(), 0700);
}

bool LocalFileStore::DirectoryExists(std::string_view path) {
  std::error_code ec;
  return fs::is_directory(fs::path(path), ec);
}

bool LocalFileStore::CreateDirectory(std::string_view path) {
  std::error_code ec;
  fs::create_directories(fs::path(path), ec);
  return fs::is_directory(fs::path(path), ec);
}

bool LocalFileStore::FileExists(std::string_view path) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(path), ec);
}

std::optional<std::string> LocalFileStore::ReadAllText(std::string_view path) {
  ReadResult r = Read(path);
  if (r.status != ReadResult::Status::Read) return std::nullopt;
  return std::move(r.text);
}

FileStore::ReadResult LocalFileStore::Read(std::string_view path) {
  using Status = ReadResult::Status;
  ReadResult r;
  auto failed = [&r](int error) {
    r.status = Status::Failed;
    r.error = std::strerror(error);
    return r;
  };
  // Non-blocking so that opening a FIFO returns at once; only regular files are read. The
  // outcome comes from this one open: nothing at the path is told apart from a file that
  // cannot be read without a second look that a concurrent rename could race.
  int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return r;  // Missing
    if (errno == ENXIO) {           // a FIFO or socket with nobody at the other end
      r.status = Status::NotRegular;
      return r;
    }
    return failed(errno);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return failed(error);
  }
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxReadSize) {
    ::close(fd);
    r.status = Status::NotRegular;
    return r;
  }
  std::string content;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return failed(error);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    if (content.size() > kMaxReadSize) {  // grew while being read
      ::close(fd);
      r.status = Status::NotRegular;
      return r;
    }
  }
  ::close(fd);
  r.status = Status::Read;
  r.text = std::move(content);
  return r;
}

FileStore::WriteProblem LocalFileStore::ProbeWrite(std::string_view dir) {
  auto problem = [](int error) {
    switch (error) {
      case ENOSPC:
      case EDQUOT:
      case EFBIG:
        return WriteProblem::Full;
      case EACCES:
      case EPERM:
      case EROFS:
        return WriteProblem::Denied;
      case ENOTDIR:
      case EEXIST:
      case EISDIR:
      case ENOENT:
      case ELOOP:
      case ENAMETOOLONG:
        return WriteProblem::NotAFolder;
      default:
        return WriteProblem::Failing;
    }
  };
  const std::string folder(dir);
  std::error_code ec;
  if (fs::exists(fs::path(folder), ec) && !fs::is_directory(fs::path(folder), ec)) return WriteProblem::NotAFolder;
  if (!fs::create_directories(fs::path(folder), ec) && ec) return problem(ec.value());
  // A small file written, flushed and removed, as a save is.
  std::string temp = folder + "/.probe-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return problem(errno);
  const std::string block(4096, 'p');
  const bool written = WriteFully(fd, block) && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  ::unlink(temp.c_str());
  return written ? WriteProblem::None : problem(error);
}

bool LocalFileStore::WriteAllText(std::string_view path, std::string_view content) {
  const fs::path target(path);
  std::string dir = target.parent_path().string();
  if (dir.empty()) dir = ".";
  // The temporary file lives beside the target so that the rename stays in one file system.
  std::string temp = dir + "/." + target.filename().string() + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = WriteFully(fd, content) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The new content is in place; flushing the directory makes the rename itself durable.
  return SyncDirectory(dir);
}

bool LocalFileStore::PathExists(std::string_view path) {
  struct stat st {};
  return ::lstat(std::string(path).c_str(), &st) == 0;
}

bool LocalFileStore::MoveFile(std::string_view from, std::string_view to) {
  const std::string target(to);
  if (PathExists(target)) return false;
  if (::rename(std::string(from).c_str(), target.c_str()) != 0) return false;
  SyncDirectory(fs::path(target).parent_path().string());
  return true;
}

void LocalFileStore::RemoveStaleTemporaryFiles(std::string_view directory) {
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(directory), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // WriteAllText's pattern: "." + target name + ".tmp-" + six characters of mkstemp.
    const std::size_t mark = name.rfind(".tmp-");
    if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark == 0 || name.size() != mark + 11)
      continue;
    if (it->is_regular_file(ec)) ::unlink(it->path().c_str());
  }
}

bool LocalFileStore::DeleteFile(std::string_view path) {
  if (::unlink(std::string(path).c_str()) == 0) return true;
  return errno == ENOENT;
}

}  // namespace jollop::platform::desktop
