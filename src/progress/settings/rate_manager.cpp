/*
 * Counts launches and decides when the rating prompt opens. On creation the manager raises the
 * stored count, loads the switch and hooks itself to the home screen's start action, which then
 * tests the conditions and opens the popup. Answers come back through the static store function,
 * which goes through the live manager if there is one, so its copy and the preferences agree.
 */
#include "progress/settings/rate_manager.h"

#include <limits>

#include "data/tables/game_data.h"
#include "data/startup/orra_game_framework.h"
#include "engine/core/node.h"
#include "platform/platform.h"
#include "screens/base_scene.h"
#include "screens/popup.h"
#include "progress/scenes/home_scene.h"

namespace jollop::progress {
namespace {
RateManager* g_instance = nullptr;
}

RateManager* RateManager::Instance() { return g_instance; }

void RateManager::RegisterService() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  data::OrraGameFramework::RegisterService(kServiceOrder, [](engine::Node& root) {
    // A root that already carries a manager gets no second one, which would count the launch
    // twice.
    if (!root.GetComponent<RateManager>()) root.AddComponent<RateManager>();
  });
}

void RateManager::OnCreate() {
  g_instance = this;
  auto& prefs = platform::Prefs();
  const int stored = prefs.HasKey(kBootTimesKey) ? prefs.GetInt(kBootTimesKey) : 0;
  // The count stops at the largest value instead of wrapping to a negative one.
  bootTimes = stored < std::numeric_limits<int>::max() ? std::max(stored, 0) + 1 : stored;
  prefs.SetInt(kBootTimesKey, bootTimes);
  allowRate = StoredAllowRate() ? 1 : 0;
  // Every start of the home screen asks.
  HomeScene::actions().popRateView = [] {
    // Looks up the manager and the home screen at call time, so the hook does nothing once either
    // is gone.
    if (RateManager* manager = Instance(); manager && HomeScene::Instance()) manager->PopRateView(*HomeScene::Instance());
  };
}

void RateManager::OnDestroy() {
  if (g_instance == this) g_instance = nullptr;
}

void RateManager::SetAllowRate(bool allow) {
  allowRate = allow ? 1 : 0;
  platform::Prefs().SetInt(kAllowRateKey, allowRate);
}

void RateManager::StoreAllowRate(bool allow) {
  if (g_instance) g_instance->SetAllowRate(allow);
  else platform::Prefs().SetInt(kAllowRateKey, allow ? 1 : 0);
}

bool RateManager::StoredAllowRate() {
  auto& prefs = platform::Prefs();
  // A key that was never stored counts as permission to ask.
  return !prefs.HasKey(kAllowRateKey) || prefs.GetInt(kAllowRateKey) == 1;
}

bool RateManager::ShouldPrompt() const {
  if (!AllowRate()) return false;
  // With the default limit, a stored count of 14 becomes 15 at creation and meets this test.
  if (bootTimes >= rateBootTimes) return true;
  const auto& profiles = data::GameData::Instance().profileList;
  return !profiles.empty() && profiles.front() && profiles.front()->Dollar() >= rateDollarCount;
}

bool RateManager::PopRateView(BaseScene& home) {
  if (!ShouldPrompt()) return false;
  home.OpenPopup<Popup>(kPopupPath);
  return true;
}

}  // namespace jollop::progress
