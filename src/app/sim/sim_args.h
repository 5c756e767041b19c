#pragma once
// The command line of jollop-sim: one command, level files and options.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/bots/board_batch.h"

namespace jollop::sim {

struct UsageError {
  std::string text;
};

struct Args {
  std::string command;  // play, replay, check, report, help, version
  std::vector<std::string> files;
  std::string config;
  board::BatchPlan batch;
  bool json = false;
  std::string runsOut;  // play: write every run's record (JSON lines) here
  std::string out;      // report: the SVG picture
  std::string targets;  // report: the design table with the target bands
  std::string fromRun;  // replay: a runs file, and which line of it
  int run = -1;
  std::vector<std::pair<int, int>> taps;
  bool help = false;
  std::string versionText;  // for "version": what --version prints
};

// Throws UsageError with a message for the user.
Args ParseArgs(int argc, char** argv);
// The usage text of one command, or of the whole tool for "".
std::string Usage(const std::string& command);
// The configuration file in use: --config, else resources/ beside the working directory,
// else the built-in resource directory.
std::string ConfigPath(const Args& a);
// Long work shows a bar on a terminal.
void Progress(std::size_t done, std::size_t total);

}  // namespace jollop::sim
