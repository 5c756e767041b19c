#pragma once
// Pieces the reward popups share: the rewarded-video button (a button with the video
// component and its hidden "notice" line), the once-only choice between the plain and the
// video reward, and the board a popup over the level screen acts on.
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/ui.h"

namespace jollop::board { class BoardControls; }
namespace jollop::services { class ButtonAds; }

namespace jollop::progress {

// A green video button with a film badge and a caption of `labelKey` under `panel`.
services::ButtonAds& AdsButton(engine::Node& panel, const std::string& name, std::string_view labelKey, engine::Vec2 pos,
                               engine::Vec2 size = {460, 160});
// Makes the video button take no more presses (its button and its video component).
void DisableAdsButton(services::ButtonAds* ads);

// A sound effect by name through the kit's sound manager (its on/off switch applies).
void PlayEffectSound(std::string_view name);

// A popup that acts on the board it is shown over (continue, replay, pass, the win popup).
// The game's board parts hand it the board's controls as it opens; null over any other
// screen, and then the popup leaves the board alone.
class OverBoard {
 public:
  virtual ~OverBoard() = default;
  board::BoardControls* board = nullptr;
};

// The choice between the plain and the doubled (video) reward can be made once: the video
// button's press takes it, and a decline after that does nothing.
struct RewardChoice {
  bool isButtonClick = false;
  // The decline button: false when the choice is already taken; otherwise takes it.
  bool TakeDecline() {
    if (isButtonClick) return false;
    isButtonClick = true;
    return true;
  }
};

// Ties the choice to the video button: its press takes the choice, and a wait for a video
// that gives up (no fill, offline) hands it back, so the plain reward, the popup's other
// buttons and the back key work again.
void BindChoice(services::ButtonAds* ads, RewardChoice& choice);

}  // namespace jollop::progress
