// The catalogue of every sound the game plays, synthesised on demand.
//
// Effects (mono): "CubePress", "CubePressError", "IceBreak", "Bomb", "ColorBomb",
// "Dynamite", "Collectable", "ReachedGoal", "BoosterAward", "Ball", "Stone", "Button",
// "CoinsPopButton", "BuyPopButton".
// Framework tones (mono): "ui_in", "button_click", "wheel_ding".
// Music (stereo, seamless loop): "Music".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/audio_synth/sound.h"

namespace jollop::frontend::synth {

const std::vector<std::string>& SoundNames();
// The sound for `name`; nothing for an unknown name. Deterministic: the same name always
// gives the same samples.
std::optional<Sound> Synthesize(std::string_view name);

}  // namespace jollop::frontend::synth
