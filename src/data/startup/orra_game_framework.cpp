#include "data/startup/orra_game_framework.h"

#include <map>
#include <memory>
#include <optional>

#include "data/saves/save_file.h"
#include "data/saves/save_retry.h"
#include "data/utility.h"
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
#include "platform/platform.h"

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

void OrraGameFramework::OnUpdate() {
  if (!SaveRetry::Pending()) return;
  retryClock_ += host().time().unscaledDeltaTime();
  if (retryClock_ < kSaveRetrySeconds) return;
  retryClock_ = 0;
  SaveRetry::RetryAll();
}

void OrraGameFramework::OnDestroy() {
  if (g_instance == this) g_instance = nullptr;
}

void OrraGameFramework::RegisterService(int order, ServiceFactory factory) {
  Services().emplace(order, std::move(factory));
}

void OrraGameFramework::RegisterStartupStep(int order, StartupStep step) { Steps().emplace(order, std::move(step)); }

void OrraGameFramework::Init(std::function<void()> finishCallback, std::function<void(const StorageFault&)> storageFault) {
  StartRoutine(Do(std::move(finishCallback), std::move(storageFault)));
}

engine::Routine OrraGameFramework::Do(std::function<void()> finishCallback,
                                      std::function<void(const StorageFault&)> storageFault) {
  // Step 1: tables and saves, the launch count, the settings asset, the waiting steps.
  std::optional<StorageFault> fault;
  // A preferences store that could not be opened (full disk, permission, I/O) is tried again
  // here; while it stays shut the player is told, as for the save folder.
  if (platform::Preferences* prefs = platform::Current().prefs)
    if (auto shut = prefs->TryOpen()) fault = StorageFault{shut->folder, shut->problem, shut->message};
  if (!fault) {
    try {
      GameData::Instance().Init();
      GameData::Instance().MainProfile().CountBoot();
    } catch (const SaveFileUnavailable& e) {
      fault = StorageFault{e.folder, platform::FileStore::WriteProblem::Failing, e.what()};
    } catch (const std::exception&) {
      co_return;  // GameData logged the one line that names the fault; start-up stops here
    }
  }
  if (!fault) {
    // From here on a save or a preference that fails in play is kept and tried again, and
    // the player told.
    SaveRetry::SetDeferring(true);
    SaveRetry::SetTroubleHandler([] { Utility::MakeToast(LTLocalization::GetText(text_key::kStorageRetrying)); });
    if (platform::Preferences* prefs = platform::Current().prefs)
      prefs->KeepFailedWrites([] {
        SaveRetry::Failed("preferences store", [] {
          platform::Preferences* p = platform::Current().prefs;
          return !p || p->RetryKeptWrites();
        });
      });
  }
  if (fault) {
    // Nothing half set up stays behind: the next try starts from the files again.
    platform::LogError(std::string("start-up stopped: ") + fault->message);
    GameData::ResetInstance();
    if (platform::Current().files) {
      const auto problem = platform::Files().ProbeWrite(fault->folder);
      if (problem != platform::FileStore::WriteProblem::None) fault->problem = problem;
    }
    if (storageFault) storageFault(*fault);
    co_return;
  }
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
