// jollop-sim: the designer's simulator. Plays levels with bots (statistics, records of
// every run), replays taps or recorded runs on the real board scene, checks levels for
// faults, draws the pass-rate curve and pictures a level's board. `jollop-sim --help` lists the commands.
#include <iostream>

#include "board/level/level_format.h"
#include "board/bots/memory_preferences.h"
#include "platform/platform.h"
#include "sim_commands.h"

int main(int argc, char** argv) {
  using namespace jollop;
  board::MemoryPreferences prefs;
  platform::Services services;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  try {
    const sim::Args a = sim::ParseArgs(argc, argv);
    if (a.command == "version") {
      std::cout << a.versionText;
      return 0;
    }
    if (a.command == "help" || a.help) {
      std::cout << sim::Usage(a.command == "help" ? (a.files.empty() ? "" : a.files[0]) : a.command);
      return 0;
    }
    if (a.command == "play") return sim::Play(a);
    if (a.command == "replay") return sim::Replay(a);
    if (a.command == "check") return sim::Check(a);
    if (a.command == "preview") return sim::Preview(a);
    return sim::Report(a);
  } catch (const sim::UsageError& e) {
    std::cerr << "jollop-sim: " << e.text << (e.text.back() == '\n' ? "" : "\n");
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "jollop-sim: " << e.what() << "\n";
    return 1;
  }
}
