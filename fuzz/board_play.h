#pragma once
// An accepted level or configuration must never make the board misbehave: both targets play
// what they parsed for a few seconds of game time (a dozen moves: enough to settle, refill
// and end) with a store of their own.
#include <cstddef>

#include "board/bots/board_simulation.h"
#include "board/bots/memory_preferences.h"
#include "platform/platform.h"

namespace jollop::fuzz {

inline void PlayBriefly(const board::Level& level, const board::GameConfiguration& config, std::size_t seed) {
  board::MemoryPreferences prefs;
  platform::Services services;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  board::SimulationOptions options;
  options.maxSeconds = 8;
  board::PlayGame(level, config, seed, "greedy", options);
  platform::SetCurrent({});
}

}  // namespace jollop::fuzz
