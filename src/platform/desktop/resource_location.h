#pragma once
// Where an installed or built program finds the shipped data: never by a path compiled in
// from the build machine, always relative to the running executable.
#include <string>
#include <string_view>

namespace jollop::platform::desktop {

// The folder of the running executable (empty when it cannot be read).
std::string ExecutableDirectory();

// The shipped resources folder, the first of: `executableDir`/resources (a portable copy
// beside the program); `executableDir`/`installedRelative` (an install: the data folder
// relative to the binary folder, "../share/jollop/resources"); "share/jollop/resources"
// under one of the executable's ancestor folders (a build tree, which links its resources
// there). Empty when none exists.
std::string FindResourceDirectory(const std::string& executableDir, std::string_view installedRelative);

// The same for the running executable, with the project's install layout.
std::string FindResourceDirectory();

}  // namespace jollop::platform::desktop
