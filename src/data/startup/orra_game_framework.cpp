#include "data/startup/orra_game_framework.h"

#include <map>
#include <memory>

#include "data/tables/game_data.h"
#include "data/localisation/lt_localization.h"
#include "data/startup/orra_game_data.h"
#include "data/tables/table_row.h"
#include "data/startup/text_resources.h"
#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/core/node.h"
#include "framework/widgets/show_toast.h"
#include "platform/log.h"

namespace jollop::data {
namespace {
OrraGameFramework* g_instance = nullptr;
engine::InstanceReset g_reset([] { g_instance = nullptr; });

std::multimap<int, OrraGameFramework::ServiceFactory>& Services() {
  static std::multimap<int, OrraGameFramework::ServiceFactory> services;
  return services;
}

std::multimap<int, OrraGameFramework::StartupStep>& Steps() {
  static std::multimap<int, OrraGameFramework::StartupStep> steps;
  return steps;
}
}  // namespace

OrraGameFramework& OrraGameFramework::Instance() {
  if (!g_instance) {
    engine::Host& host = engine::Host::Current();
    engine::Node& root = host.CreateNode("OrraFramework");
    root.SetParent(nullptr);
    host.DontDestroyOnLoad(root);
    host.time().set_targetFrameRate(60);
    host.screenNeverSleep = true;
    g_instance = &root.AddComponent<OrraGameFramework>();
    // Toasts run on the root, so that they outlive the screen that shows them.
    framework::ShowToast::SetRunner(g_instance);
  }
  return *g_instance;
}

bool OrraGameFramework::Exists() { return g_instance != nullptr; }

void OrraGameFramework::OnDestroy() {
  if (g_instance == this) g_instance = nullptr;
}

void OrraGameFramework::RegisterService(int order, ServiceFactory factory) {
  Services().emplace(order, std::move(factory));
}

void OrraGameFramework::RegisterStartupStep(int order, StartupStep step) { Steps().emplace(order, std::move(step)); }

void OrraGameFramework::Init(std::function<void()> finishCallback) { StartRoutine(Do(std::move(finishCallback))); }

engine::Routine OrraGameFramework::Do(std::function<void()> finishCallback) {
  // Step 1: tables and saves, the launch count, the settings asset, the waiting steps.
  try {
    GameData::Instance().Init();
  } catch (const std::exception&) {
    co_return;  // GameData logged the one line that names the fault; start-up stops here
  }
  Profile& profile = GameData::Instance().MainProfile();
  profile.CountBoot();
  OrraGameData* settings = OrraGameData::Instance();
  if (!settings) {
    platform::LogError(std::string("start-up stopped: the settings asset ") + OrraGameData::kResourcePath +
                       " is missing");
    co_return;
  }
  if (!settings->Init()) {
    // The sprite collections logged the name they found twice; screens would show the
    // wrong image, so start-up stops as for any other fault of the shipped data.
    platform::LogError(std::string("start-up stopped: the sprite collections of ") + OrraGameData::kResourcePath +
                       " are invalid");
    co_return;
  }

  for (auto& [order, step] : Steps()) {
    // The flag is shared: the step may finish after this routine has gone.
    auto stepDone = std::make_shared<bool>(false);
    step([stepDone] { *stepDone = true; });
    if (!*stepDone) {
      // A named awaiter: g++ 12 destroys a lambda temporary inside a co_await twice.
      engine::WaitUntil ready([stepDone] { return *stepDone; });
      co_await ready;
    }
  }

  // Step 2: the services in their order, the texts, then the caller.
  for (auto& [order, factory] : Services()) factory(node());
  LTLocalization::Init();
  finished_ = true;
  if (finishCallback) finishCallback();
}

}  // namespace jollop::data
