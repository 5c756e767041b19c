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
  std::string trace;  // replay: the run's taps, one line each (TSV)
  std::string heat;   // replay: a heat map of every run's taps over the board (SVG)
  std::vector<std::pair<int, int>> taps;
  // report: median paces (seconds per move) the timed levels are also played at.
  std::vector<double> paces{1.2, 2.0, 2.5};
  // report: also play a weaker and a stronger player and draw their curves.
  bool skillSweep = false;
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
