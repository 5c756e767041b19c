/*
 * Handles the answers to the two quit questions. Confirming to leave a level takes a life first
 * and then runs the scene change found among the popup's children; confirming to leave the app
 * asks for an interstitial and then quits. Cancelling only closes the popup.
 */
#include "progress/settings/exit_popups.h"

#include "engine/core/node.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/models/lives_system.h"
#include "screens/scene_transition.h"
#include "services/plugin_manager.h"

namespace jollop::progress {

void ExitGamePopup::OnOkButtonPressed() {
  PuzzleMatchManager* manager = PuzzleMatchManager::instance;
  if (manager && manager->livesSystem) {
    manager->livesSystem->RemoveLife();
  } else {
    // No game manager (a popup shown on its own): the stored stock is what counts.
    auto& prefs = platform::Prefs();
    const std::string key(LivesSystem::kNumLivesKey);
    // Clamped at zero: a stored 3 becomes 2, while 0 or a missing key gives 0.
    prefs.SetInt(key, std::max(0, prefs.GetInt(key, 0) - 1));
  }
  if (auto* transition = node().GetComponentInChildren<SceneTransition>(true)) transition->PerformTransition();
  else platform::LogError("ExitGamePopup: no scene change to the level map in its layout");
}

void ExitGamePopup::OnConcelButtonPressed() { Close(); }

void ExitPopup::OnOkButtonPressed() {
  services::PluginManager::Instance().RequestInterstitial(services::AdsPosition::GameEnd);
  platform::Host().Quit();
}

void ExitPopup::OnCancelButtonPressed() { Close(); }

}  // namespace jollop::progress
