/*
 * Finds the shipped resources by testing folders relative to the running executable. The
 * argument-free FindResourceDirectory feeds ExecutableDirectory's answer into the two-argument
 * search, and an empty string passes through both as not found.
 */
#include "platform/desktop/resource_location.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <system_error>

namespace jollop::platform::desktop {
namespace fs = std::filesystem;

std::string ExecutableDirectory() {
  std::array<char, 4096> buffer{};
  // readlink adds no terminator, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return fs::path(std::string(buffer.data(), static_cast<std::size_t>(n))).parent_path().string();
}

std::string FindResourceDirectory(const std::string& executableDir, std::string_view installedRelative) {
  if (executableDir.empty()) return {};
  std::error_code ec;
  const fs::path base(executableDir);
  const auto found = [&ec](const fs::path& p) { return fs::is_directory(p, ec); };
  if (found(base / "resources")) return fs::weakly_canonical(base / "resources", ec).string();
  // weakly_canonical resolves the dots: /opt/j/bin with ../share/jollop/resources gives
  // /opt/j/share/jollop/resources.
  if (!installedRelative.empty() && found(base / installedRelative))
    return fs::weakly_canonical(base / installedRelative, ec).string();
  // A build tree: build/PRESET/share/jollop/resources, some folders above the program.
  fs::path up = base;
  // Tests at most six ancestors, nearest first, and stops at the root, whose parent is itself.
  for (int level = 0; level < 6 && up.has_parent_path() && up != up.parent_path(); ++level) {
    up = up.parent_path();
    if (found(up / "share" / "jollop" / "resources")) return fs::weakly_canonical(up / "share" / "jollop" / "resources", ec).string();
  }
  return {};
}

std::string FindResourceDirectory() {
  return FindResourceDirectory(ExecutableDirectory(), JOLLOP_INSTALLED_RESOURCES_RELATIVE);
}

}  // namespace jollop::platform::desktop
