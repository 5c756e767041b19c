/*
 * Keeps the star choice in `rateLevel` and, on submit, switches off further prompting before
 * either opening the rating page or thanking the player.
 */
#include "progress/settings/rate_us_popup.h"

#include "data/localisation/lt_localization.h"
#include "data/utility.h"
#include "progress/settings/rate_manager.h"

namespace jollop::progress {

void RateUsPopup::OnStarClick(int k) {
  rateLevel = k;
  // k = 3 fills indexes 0 to 2 and greys 3 and 4.
  for (std::size_t i = 0; i < stars.size(); ++i)
    if (stars[i]) stars[i]->sprite = static_cast<int>(i) < k ? yellowStar : grayStar;
}

void RateUsPopup::OnSubmit() {
  namespace key = data::text_key;
  // -1 means no star was picked yet, so the popup stays open.
  if (rateLevel == -1) {
    data::Utility::MakeToast(data::LTLocalization::GetText(key::kRateSelectStars));
    return;
  }
  if (rateLevel >= 4) {
    RateManager::StoreAllowRate(false);
    Close();
    data::Utility::RateUs();
  } else {
    Close();
    RateManager::StoreAllowRate(false);
    data::Utility::MakeToast(data::LTLocalization::GetText(key::kRateThanks));
  }
}

}  // namespace jollop::progress
