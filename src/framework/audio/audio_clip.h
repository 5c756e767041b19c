#pragma once
// A sound clip as the sound services address it: a name the front-end's audio plays, and
// its length in seconds (how long a pooled player stays busy with it).
#include <string>
#include <vector>

namespace jollop::framework {

struct AudioClip {
  std::string name;
  float length = 1.0f;
};

// Clips for a list of names, each of the default length.
std::vector<AudioClip> ClipsNamed(const std::vector<std::string>& names);

}  // namespace jollop::framework
