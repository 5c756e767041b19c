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

// The options the programs gained beside their move to CLI11 keep their meaning and ranges:
// each is listed in --help, a value out of range is a usage error, a file option refuses an
// option for its name, and a negative amount is a word, not an option.
TEST(CommandLines, TheSimulatorTunerGalleryAndServerOptionsKeepTheirRanges) {
  const fs::path dir = fs::temp_directory_path() / ("jollop-cli-ranges-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path bin(JOLLOP_BINARY_DIR);
  const std::string level = std::string(JOLLOP_RESOURCE_DIR) + "/Levels/1.json";
  const auto run = [&](const char* program, const std::string& args) {
    return RunIn(dir, (bin / program).string(), args);
  };

  const std::string sim = "src/app/sim/jollop-sim";
  for (const char* option : {"--pace-spread", "--seconds-per-move S median pace"})
    EXPECT_NE(run(sim.c_str(), "play --help").second.find(option), std::string::npos) << option;
  for (const char* option : {"--paces", "--skill-sweep"})
    EXPECT_NE(run(sim.c_str(), "report --help").second.find(option), std::string::npos) << option;
  for (const char* option : {"--trace", "--heat"})
    EXPECT_NE(run(sim.c_str(), "replay --help").second.find(option), std::string::npos) << option;
  EXPECT_NE(run(sim.c_str(), "--help").second.find("preview"), std::string::npos);
  {
    const auto [code, out] = run(sim.c_str(), "play '" + level + "' --pace-spread 2.5");
    EXPECT_EQ(code, 2);
    EXPECT_NE(out.find("--pace-spread must be between 0 and 2"), std::string::npos) << out;
  }
  {
    const auto [code, out] = run(sim.c_str(), "report '" + level + "' --out r.svg --paces 1.2,99");
    EXPECT_EQ(code, 2);
    EXPECT_NE(out.find("--paces must be between 0.05 and 60"), std::string::npos) << out;
  }
  {
    const auto [code, out] = run(sim.c_str(), "replay --from-run runs.jsonl --run 0 --trace --heat");
    EXPECT_EQ(code, 2);
    EXPECT_NE(out.find("is an option, not a file or folder name"), std::string::npos) << out;
  }
  EXPECT_EQ(run(sim.c_str(), "preview '" + level + "'").first, 2);  // no --out

  const char* levels = "tools/levels/jollop-levels";
  const std::string levelsHelp = run(levels, "--help").second;
  for (const char* option : {"--pace-spread", "--check-seed", "--mistake-rate", "fresh seeds"})
    EXPECT_NE(levelsHelp.find(option), std::string::npos) << option;
  EXPECT_EQ(run(levels, "--check --pace-spread 2.1").first, 2);
  EXPECT_EQ(run(levels, "--check --check-seed x").first, 2);

  if (fs::exists(bin / "src/app/gallery/jollop-gallery")) {
    EXPECT_NE(run("src/app/gallery/jollop-gallery", "--help").second.find("--check-text"), std::string::npos);
  }

  const char* server = "gameserver/jollop-server";
  const std::string serverHelp = run(server, "--help").second;
  for (const char* text : {"--operator NAME", "ledger adjust USER_ID COINS CENTS NOTE", "audit list", "backup DEST"})
    EXPECT_NE(serverHelp.find(text), std::string::npos) << text;
  EXPECT_EQ(run(server, "cashouts list --operator").first, 2);  // no name
  {
    // A negative amount reaches the command: the store answers (no such user), not the parser.
    const auto [code, out] =
        run(server, "--database '" + (dir / "store.db").string() + "' --operator tester ledger adjust nobody -5 -20 fix");
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find("no such user"), std::string::npos) << out;
  }
  fs::remove_all(dir);
}

}  // namespace
