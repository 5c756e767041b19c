#include "platform/desktop/local_file_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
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
  // Non-blocking so that opening a FIFO returns at once; only regular files are read.
  int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxReadSize) {
    ::close(fd);
    return std::nullopt;
  }
  std::string content;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    if (content.size() > kMaxReadSize) {  // grew while being read
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return content;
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
