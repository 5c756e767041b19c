/*
 * Ties sound names to the functions that render them. One table drives both public calls: the name
 * list is copied from it, and a lookup walks it and runs the matching function. Each successful
 * lookup renders afresh, as nothing here keeps the result.
 */
#include "frontend/audio_synth/catalogue.h"

#include <utility>

#include "frontend/audio_synth/effects.h"

namespace jollop::frontend::synth {
namespace {

using Maker = Sound (*)();

const std::vector<std::pair<std::string, Maker>>& Makers() {
  // Built on the first call, so it is ready whichever function asks first.
  static const std::vector<std::pair<std::string, Maker>> makers = {
      {"CubePress", CubePress},
      {"CubePressError", CubePressError},
      {"IceBreak", IceBreak},
      {"Bomb", Bomb},
      {"ColorBomb", ColorBomb},
      {"Dynamite", Dynamite},
      {"Collectable", Collectable},
      {"ReachedGoal", ReachedGoal},
      {"BoosterAward", BoosterAward},
      {"Ball", Ball},
      {"Stone", Stone},
      {"Button", Button},
      {"CoinsPopButton", CoinsPopButton},
      {"BuyPopButton", BuyPopButton},
      {"ui_in", UiIn},
      {"button_click", ButtonClick},
      {"wheel_ding", WheelDing},
      {"Music", MusicLoop},
  };
  return makers;
}

}  // namespace

const std::vector<std::string>& SoundNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& [name, maker] : Makers()) v.push_back(name);
    return v;
  }();
  return names;
}

// Names match exactly, including case: "Button" and "button_click" are separate entries, and
// "button" yields nullopt.
std::optional<Sound> Synthesize(std::string_view name) {
  for (const auto& [n, maker] : Makers()) {
    if (n == name) return maker();
  }
  return std::nullopt;
}

}  // namespace jollop::frontend::synth
