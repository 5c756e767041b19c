#pragma once
// The outside services on the headless host: real stores in a temporary data directory, the
// shipped resources and tables, and the framework's start-up with the services registered,
// the SDK stand-ins configured per test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/fake_host_activity.h"
#include "data/startup/orra_game_framework.h"
#include "data/startup/text_resources.h"
#include "data/utility.h"
#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "engine/ui.h"
#include "platform/desktop/local_file_store.h"
#include "platform/desktop/sqlite_preferences.h"
#include "platform/platform.h"
#include "platform/test_temp_dir.h"
#include "services/service_startup.h"
#include "services/stand_ins/stand_in_sdks.h"

namespace jollop::testing {

class ServicesWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    data::TextResources::SetRoot(JOLLOP_RESOURCE_DIR);
    data::Utility::SetDataKey(data::Utility::LoadDataKey());
    OpenStores();
    services::RegisterStartupServices();
  }
  void TearDown() override {
    headless.reset();
    platform::SetCurrent({});
    data::TextResources::SetRoot("");
  }

  // The stores of the data directory, opened again as a new launch does.
  void OpenStores() {
    platform::SetCurrent({});
    prefs.reset();
    files.reset();
    prefs = std::make_unique<platform::desktop::SqlitePreferences>(dir / "prefs.db");
    files = std::make_unique<platform::desktop::LocalFileStore>(dir / "data");
    platform::Services s;
    s.prefs = prefs.get();
    s.files = files.get();
    s.host = &activity;
    platform::SetCurrent(s);
  }

  // A launch on a fresh host: start-up runs to its end (no web client, so the device clock
  // is used at once).
  void Launch(services::StandInOptions options = {}) {
    headless.reset();
    headless = std::make_unique<engine::HeadlessHost>(engine::HostOptions{1080, 1920, JOLLOP_RESOURCE_DIR});
    headless->host().audio = audioOutput;
    services::StandInSdks::Configure(std::move(options));
    data::OrraGameFramework::Instance().Init(nullptr);
    for (int i = 0; i < 10 && !data::OrraGameFramework::Instance().finished(); ++i) headless->StepFrame();
    ASSERT_TRUE(data::OrraGameFramework::Instance().finished());
  }

  // A popup-like canvas with one button "Panel/Video" and its hidden "notice" text.
  engine::Node& AddVideoButton(const std::string& name = "Video") {
    engine::Host& host = headless->host();
    engine::Node* panel = host.Find("Panel");
    if (!panel) {
      panel = &host.CreateNode("Panel");
      panel->AddComponent<engine::CanvasScaler>();
      panel->AddComponent<engine::Canvas>();
    }
    engine::Node& button = engine::CreateUINode(*panel, name, {300, 120});
    button.rect().anchoredPosition = {0, static_cast<float>(200 * (panel->childCount() - 1))};
    button.AddComponent<engine::Image>();
    button.AddComponent<engine::Button>();
    engine::Node& notice = engine::CreateUINode(button, "notice", {300, 60});
    notice.AddComponent<engine::Text>();
    return button;
  }

  services::StandInSdks& standIns() { return *services::StandInSdks::Instance(); }
  engine::HeadlessHost& h() { return *headless; }

  engine::AudioOutput* audioOutput = nullptr;  // the launched host's audio, when set
  TempDir dir;
  FakeHostActivity activity;
  std::unique_ptr<platform::desktop::SqlitePreferences> prefs;
  std::unique_ptr<platform::desktop::LocalFileStore> files;
  std::unique_ptr<engine::HeadlessHost> headless;
};

}  // namespace jollop::testing
