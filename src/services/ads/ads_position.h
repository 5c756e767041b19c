#pragma once
// The places of the game at which an interstitial may be shown. Each known place has its
// own remotely tuned percentage; any other value shows without a draw.
#include <cstdint>

namespace jollop::services {

enum class AdsPosition : std::int32_t {
  GameStart = 0,
  GameMiddle = 1,
  GameEnd = 2,
};

}  // namespace jollop::services
