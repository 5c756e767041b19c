#pragma once
// The star-rating prompt: pick one to five stars and submit. Four or five stars open the
// store page, one to three thank the player; either answer ends the prompt for good.
// Closing without an answer leaves it to return at the next home screen start.
#include <string>
#include <vector>

#include "engine/ui.h"
#include "screens/popup.h"

namespace jollop::progress {

class RateUsPopup : public Popup {
 public:
  std::string yellowStar = "UI/StarFilled";
  std::string grayStar = "UI/StarEmpty";
  std::vector<engine::Image*> stars;
  int rateLevel = -1;

  // Star button k (1-based).
  void OnStarClick(int k);
  void OnSubmit();
};

}  // namespace jollop::progress
