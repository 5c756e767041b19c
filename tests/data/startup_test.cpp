// Start-up on the headless host with the real stores in a temporary data directory and the
// shipped resources: the framework root, the launch count, the time request and its
// fallback, and the hand-over to the next scene.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "data/fake_host_activity.h"
#include "data/tables/game_data.h"
#include "data/startup/orra_game_data.h"
#include "data/startup/orra_game_framework.h"
#include "data/startup/start_scene_manager.h"
#include "data/startup/text_resources.h"
#include "data/utility.h"
#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "platform/desktop/curl_web_client.h"
#include "platform/desktop/local_file_store.h"
#include "platform/desktop/sqlite_preferences.h"
#include "platform/platform.h"
#include "platform/test_temp_dir.h"
#include "server/server_startup.h"
#include "server/time_manager.h"

namespace jollop::data {
namespace {

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    TextResources::SetRoot(JOLLOP_RESOURCE_DIR);
    server::RegisterServerClock();
    Utility::SetDataKey(Utility::LoadDataKey());
    prefs = std::make_unique<platform::desktop::SqlitePreferences>(dir / "prefs.db");
    files = std::make_unique<platform::desktop::LocalFileStore>(dir / "data");
    services.prefs = prefs.get();
    services.files = files.get();
    services.host = &activity;
    platform::SetCurrent(services);
  }
  void TearDown() override {
    platform::SetCurrent({});
    TextResources::SetRoot("");
  }

  // One launch: a first scene with the loading view and its controller.
  void Launch(engine::HeadlessHost& h) {
    h.host().RegisterScene("HomeScene", [](engine::Scene& s) { s.CreateRoot("HomeScene"); });
    h.host().RegisterScene("StartScene", [](engine::Scene& s) {
      engine::Node& view = s.CreateRoot("startview");
      engine::Node& loading = view.CreateChild("loading");
      loading.CreateChild("load");
      loading.CreateChild("progress").AddComponent<engine::Text>().text = "authored";
      s.CreateRoot("StartSceneManager").AddComponent<StartSceneManager>();
    });
    h.host().LoadScene("StartScene");
    h.StepFrame();
  }

  StartSceneManager* Manager(engine::HeadlessHost& h) {
    engine::Node* n = h.host().Find("StartSceneManager");
    return n ? n->GetComponent<StartSceneManager>() : nullptr;
  }

  testing::TempDir dir;
  testing::FakeHostActivity activity;
  std::unique_ptr<platform::desktop::SqlitePreferences> prefs;
  std::unique_ptr<platform::desktop::LocalFileStore> files;
  platform::Services services;
};

TEST_F(StartUp, WithoutNetworkGoesStraightToTheHomeSceneAndCountsEachLaunch) {
  for (int launch = 1; launch <= 2; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch));
    engine::HeadlessHost h;
    Launch(h);
    h.StepFrame();  // the controller starts; no web client, so the device clock at once
    StartSceneManager* m = Manager(h);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(OrraGameFramework::Exists());
    EXPECT_TRUE(OrraGameFramework::Instance().finished());
    EXPECT_EQ(&OrraGameFramework::Instance(), &OrraGameFramework::Instance());
    EXPECT_TRUE(OrraGameFramework::Instance().node().keptAcrossLoads());
    EXPECT_TRUE(h.host().screenNeverSleep);
    EXPECT_EQ(h.host().time().targetFrameRate(), 60);
    EXPECT_EQ(GameData::Instance().MainProfile().BootTimes(), launch);
    ASSERT_NE(m->pendingLoad(), nullptr);
    h.StepFrame();
    EXPECT_NE(m->progressText()->text, "authored");
    EXPECT_NE(m->spinner()->localRotation(), 0);  // turns while loading
    h.StepFrames(10);
    EXPECT_NE(h.host().Find("HomeScene"), nullptr);
    EXPECT_NE(h.host().Find("OrraFramework"), nullptr);
  }
}

TEST_F(StartUp, SilentTimeServerDelaysStartUpUntilItsTimeOut) {
  // A listening socket that never answers: the request runs into its time-out.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  platform::desktop::CurlWebClient web;
  services.web = &web;
  platform::SetCurrent(services);

  engine::HeadlessHost h;
  server::TimeManager::Instance().SetTimeoutSeconds(0.4);
  ::setenv("JOLLOP_SERVER_HOST", ("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port))).c_str(), 1);
  Launch(h);
  h.StepFrame();
  EXPECT_FALSE(OrraGameFramework::Instance().finished());
  // Real time passes for the transfer; frames keep running meanwhile.
  for (int i = 0; i < 300 && !OrraGameFramework::Instance().finished(); ++i) {
    ::usleep(5000);
    h.StepFrame();
  }
  ::unsetenv("JOLLOP_SERVER_HOST");
  EXPECT_TRUE(OrraGameFramework::Instance().finished());
  EXPECT_FALSE(server::TimeManager::Instance().UsesServerTime());
  EXPECT_NE(Manager(h)->pendingLoad(), nullptr);
  ::close(listener);
}

TEST_F(StartUp, DamagedTablesStopStartUpWithTheLoadingViewLeftOnScreen) {
  TextResources::SetLoader([](std::string_view path) -> std::optional<std::string> {
    if (path == GameData::kResourcePath) return std::string("not base64 at all!");
    return std::nullopt;
  });
  engine::HeadlessHost h;
  Launch(h);
  h.StepFrames(10);
  TextResources::SetLoader({});
  EXPECT_FALSE(OrraGameFramework::Instance().finished());
  EXPECT_EQ(Manager(h)->pendingLoad(), nullptr);
  EXPECT_EQ(Manager(h)->progressText()->text, "authored");
  EXPECT_EQ(h.host().Find("HomeScene"), nullptr);
}

TEST_F(StartUp, DuplicateSpriteNamesStopStartUp) {
  // The shipped resources, with a settings asset whose collection names one image twice.
  TextResources::SetLoader([](std::string_view path) -> std::optional<std::string> {
    if (path == OrraGameData::kResourcePath)
      return std::string(R"({"pluginManagerConfig":{},"spriteCollectionConfig":{"uiSpriteCollectionList":[)"
                         R"({"listName":"Icons","spriteList":[{"name":"heart","path":"UI/heart_on"},)"
                         R"({"name":"heart","path":"UI/heart_off"}]}]}})");
    for (const char* ext : {".txt", ".json"}) {
      std::ifstream in(std::string(JOLLOP_RESOURCE_DIR) + "/" + std::string(path) + ext, std::ios::binary);
      if (in) return std::string(std::istreambuf_iterator<char>(in), {});
    }
    return std::nullopt;
  });
  engine::HeadlessHost h;
  Launch(h);
  h.StepFrames(10);
  TextResources::SetLoader({});
  EXPECT_TRUE(h.log().Contains("duplicate image name heart"));
  EXPECT_TRUE(h.log().Contains("start-up stopped"));
  EXPECT_FALSE(OrraGameFramework::Instance().finished());
  EXPECT_EQ(h.host().Find("HomeScene"), nullptr);
}

TEST(StartUpText, ProgressIsAWholePercentWithHalvesToEven) {
  struct Case { float progress; const char* text; };
  for (const Case& c : {Case{0.9f, "90%"}, Case{0, "0%"}, Case{1, "100%"}, Case{0.125f, "12%"}, Case{0.375f, "38%"}})
    EXPECT_EQ(StartSceneManager::ProgressText(c.progress), c.text) << c.progress;
}

}  // namespace
}  // namespace jollop::data
