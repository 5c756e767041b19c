/*
 * Registers the server clock as a start-up step, which ends when the clock is set, and the claim
 * timers as a service.
 */
#include "server/server_startup.h"

#include <functional>
#include <utility>

#include "data/startup/orra_game_framework.h"
#include "data/startup/text_resources.h"
#include "server/claim_timer_helper.h"
#include "server/time_manager.h"

namespace jollop::server {

void RegisterServerClock() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  data::OrraGameFramework::RegisterStartupStep(kServerTimeStepOrder, [](std::function<void()> done) {
    TimeManager& time = TimeManager::Instance();
    // Without settings text Configure is skipped; if no address was set before, Init completes at
    // once on the device clock.
    if (auto text = data::TextResources::Load("settings")) time.Configure(*text);
    time.Init(std::move(done));
  });
  data::OrraGameFramework::RegisterService(kClaimTimersOrder, [](engine::Node&) { ClaimTimerHelper::Instance().Init(); });
}

}  // namespace jollop::server
