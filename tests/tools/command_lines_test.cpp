// Every program answers --help and --version, refuses an unknown option with exit code 2,
// and never takes an option for a file or folder name (nothing is written under such a
// name in the working directory).
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct Program {
  const char* path;      // under the build folder
  const char* pathCase;  // arguments that put an option where a path belongs
};

const Program kPrograms[] = {
    {"src/app/jollop/jollop", "--data-dir --version"},
    {"src/app/sim/jollop-sim", "replay --out --help"},
    {"src/app/gallery/jollop-gallery", "-- --version"},
    {"gameserver/jollop-server", "--config --quiet serve"},
    {"tools/assets/jollop-assets", "-- --version"},
    {"tools/crash/jollop-crash", "--dir --help"},
    {"tools/levels/jollop-levels", "--out --check"},
    {"tools/tables/jollop-tables", "--resources --version pack a b"},
};

// Runs `program args` in `dir`; returns the exit code and what it printed (both streams).
std::pair<int, std::string> RunIn(const fs::path& dir, const std::string& program, const std::string& args) {
  const std::string command = "cd '" + dir.string() + "' && '" + program + "' " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string out;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(CommandLines, HelpVersionUnknownOptionsAndOptionsForPaths) {
  const fs::path dir = fs::temp_directory_path() / ("jollop-cli-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  int checked = 0;
  for (const Program& p : kPrograms) {
    const fs::path program = fs::path(JOLLOP_BINARY_DIR) / p.path;
    if (!fs::exists(program)) continue;  // a program of an optional part of the build
    const std::string name = program.filename().string();
    SCOPED_TRACE(name);
    ++checked;

    const auto [helpCode, help] = RunIn(dir, program.string(), "--help");
    EXPECT_EQ(helpCode, 0);
    EXPECT_NE(help.find("--version"), std::string::npos) << help;

    const auto [versionCode, version] = RunIn(dir, program.string(), "--version");
    EXPECT_EQ(versionCode, 0);
    EXPECT_EQ(version, name + " " + JOLLOP_VERSION + "\n");

    const auto [unknownCode, unknown] = RunIn(dir, program.string(), "--no-such-option");
    EXPECT_EQ(unknownCode, 2);
    EXPECT_NE(unknown.find("unknown option '--no-such-option'"), std::string::npos) << unknown;

    const auto [pathCode, path] = RunIn(dir, program.string(), p.pathCase);
    EXPECT_EQ(pathCode, 2) << path;
    EXPECT_NE(path.find("is an option, not a file or folder name"), std::string::npos) << path;
    EXPECT_TRUE(fs::is_empty(dir)) << "something was written in the working directory";
  }
  EXPECT_GE(checked, 6);  // the programs every build makes
  fs::remove_all(dir);
}

}  // namespace
