// Start-up on the headless host with the real stores in a temporary data directory and the
// shipped resources: the framework root, the launch count, the time request and its
// fallback, and the hand-over to the next scene.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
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
#include "platform/failing_preferences.h"
#include "platform/kept_preferences.h"
#include "platform/platform.h"
#include "platform/test_temp_dir.h"
#include "server/net_manager.h"
#include "server/server_startup.h"
#include "server/time_manager.h"

namespace jollop::data {
namespace {

// Tests swap a fault in by changing a field of services and calling SetCurrent again. The stores
// belong to the fixture, so what one launch saves is there for the next host in the same test.
class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root comes before LoadDataKey, and the key is set before any launch reads the tables.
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
    // Runs before the fixture's members are destroyed, so the current services do not point at
    // stores that are gone.
    platform::SetCurrent({});
    TextResources::SetRoot("");
  }

  // One launch: a first scene with the loading view and its controller.
  void Launch(engine::HeadlessHost& h) {
    // The single root node is what the tests look for to see that the hand-over happened.
    h.host().RegisterScene("HomeScene", [](engine::Scene& s) { s.CreateRoot("HomeScene"); });
    h.host().RegisterScene("StartScene", [](engine::Scene& s) {
      engine::Node& view = s.CreateRoot("startview");
      engine::Node& loading = view.CreateChild("loading");
      loading.CreateChild("load");
      // A marker text: as long as it still reads "authored", the controller has not written any
      // progress.
      loading.CreateChild("progress").AddComponent<engine::Text>().text = "authored";
      s.CreateRoot("StartSceneManager").AddComponent<StartSceneManager>();
    });
    h.host().LoadScene("StartScene");
    // One frame is already spent here, so callers count their own frames from after it.
    h.StepFrame();
  }

  // Looks the controller up anew each time and gives null once its node cannot be found. Callers
  // that use the result unchecked rely on the start scene still being there.
  StartSceneManager* Manager(engine::HeadlessHost& h) {
    engine::Node* n = h.host().Find("StartSceneManager");
    return n ? n->GetComponent<StartSceneManager>() : nullptr;
  }

  // Declared first and so destroyed last: the database and the file store are gone before their
  // directory is.
  testing::TempDir dir;
  testing::FakeHostActivity activity;
  std::unique_ptr<platform::desktop::SqlitePreferences> prefs;
  std::unique_ptr<platform::desktop::LocalFileStore> files;
  platform::Services services;
};

TEST_F(StartUp, WithoutNetworkGoesStraightToTheHomeSceneAndCountsEachLaunch) {
  for (int launch = 1; launch <= 2; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch));
    // A new host for each pass stands for a new run of the game, while the stores carry over;
    // BootTimes therefore reads 1 in the first pass and 2 in the second.
    engine::HeadlessHost h;
    Launch(h);
    h.StepFrame();  // the controller starts; no web client, so the device clock at once
    StartSceneManager* m = Manager(h);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(OrraGameFramework::Exists());
    EXPECT_TRUE(OrraGameFramework::Instance().finished());
    EXPECT_EQ(&OrraGameFramework::Instance(), &OrraGameFramework::Instance());
    // This is why OrraFramework is still found at the end, after HomeScene has replaced the start
    // scene.
    EXPECT_TRUE(OrraGameFramework::Instance().node().keptAcrossLoads());
    EXPECT_TRUE(h.host().screenNeverSleep);
    EXPECT_EQ(h.host().time().targetFrameRate(), 60);
    EXPECT_EQ(GameData::Instance().MainProfile().BootTimes(), launch);
    // The load is pending but the start scene is still up, which leaves one frame to see the text
    // and spinner change. m is not used after the ten frames that bring in HomeScene.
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
  // The port is still zero from the initialiser, so the system picks a free one; getsockname reads
  // it back for the server address.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Listening is enough for a client to connect, since the system completes the handshake without
  // an accept. The request then waits for an answer instead of being refused at once.
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  platform::desktop::CurlWebClient web;
  services.web = &web;
  platform::SetCurrent(services);

  engine::HeadlessHost h;
  // Set before Launch, as is the server address below, because start-up itself makes the request.
  server::TimeManager::Instance().SetTimeoutSeconds(0.4);
  server::ServerSettings silent;
  silent.host = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  server::ServerSettings::SetProgramSettings(silent);
  Launch(h);
  h.StepFrame();
  // The same number of frames finishes start-up when there is no web client; here the request is
  // still open.
  EXPECT_FALSE(OrraGameFramework::Instance().finished());
  // Real time passes for the transfer; frames keep running meanwhile.
  for (int i = 0; i < 300 && !OrraGameFramework::Instance().finished(); ++i) {
    ::usleep(5000);
    // With 5 ms of sleep a pass, the 0.4 s time-out is due after at most about 80 passes. The
    // limit of 300 allows at least 1.5 s and keeps a hanging request from blocking the test for
    // good.
    h.StepFrame();
  }
  // These settings are program-wide, so the defaults go back before the checks.
  server::ServerSettings::SetProgramSettings({});
  EXPECT_TRUE(OrraGameFramework::Instance().finished());
  // Start-up finished by falling back to the device clock, not through an answer from the server.
  EXPECT_FALSE(server::TimeManager::Instance().UsesServerTime());
  EXPECT_NE(Manager(h)->pendingLoad(), nullptr);
  ::close(listener);
}

TEST_F(StartUp, DamagedTablesStopStartUpWithTheLoadingViewLeftOnScreen) {
  TextResources::SetLoader([](std::string_view path) -> std::optional<std::string> {
    // Spaces and the exclamation mark are outside the base64 alphabet, so the table text cannot be
    // decoded.
    if (path == GameData::kResourcePath) return std::string("not base64 at all!");
    return std::nullopt;
  });
  engine::HeadlessHost h;
  Launch(h);
  h.StepFrames(10);
  // The loader is shared by the whole program, so it is taken out as soon as the frames are done.
  TextResources::SetLoader({});
  EXPECT_FALSE(OrraGameFramework::Instance().finished());
  EXPECT_EQ(Manager(h)->pendingLoad(), nullptr);
  // The untouched marker shows that the controller never got as far as reporting progress.
  EXPECT_EQ(Manager(h)->progressText()->text, "authored");
  EXPECT_EQ(h.host().Find("HomeScene"), nullptr);
}

// The data folder's files through the real store, except that nothing can be written:
// the disk is full.
class FullDisk final : public platform::FileStore {
 public:
  // Keeps a reference, so the real store must outlive this one.
  explicit FullDisk(platform::FileStore& real) : real_(real) {}
  std::string DataPath() const override { return real_.DataPath(); }
  bool DirectoryExists(std::string_view p) override { return real_.DirectoryExists(p); }
  // Folders can still be made and files deleted; it is writing text that fails, so a save folder
  // may exist with nothing new in it.
  bool CreateDirectory(std::string_view p) override { return real_.CreateDirectory(p); }
  bool FileExists(std::string_view p) override { return real_.FileExists(p); }
  std::optional<std::string> ReadAllText(std::string_view p) override { return real_.ReadAllText(p); }
  ReadResult Read(std::string_view p) override { return real_.Read(p); }
  // Failure is told by the return value, not by an exception; ProbeWrite below supplies the cause.
  bool WriteAllText(std::string_view, std::string_view) override { return false; }
  bool DeleteFile(std::string_view p) override { return real_.DeleteFile(p); }
  bool PathExists(std::string_view p) override { return real_.PathExists(p); }
  WriteProblem ProbeWrite(std::string_view) override { return WriteProblem::Full; }
  Medium medium() const override { return medium_; }
  // Changes how the place and the cause are worded on the screen, while the files stay in the same
  // folder.
  void set_medium(Medium medium) { medium_ = medium; }

 private:
  platform::FileStore& real_;
  Medium medium_ = Medium::Folder;
};

// Each case spoils the storage, launches, reads the screen, presses Quit, mends the storage and
// presses Retry within the same host.
TEST_F(StartUp, ADataFolderThatCannotBeUsedIsNamedWithItsCauseAndRetryStartsAgain) {
  struct Case {
    const char* name;
    std::function<void()> spoil;  // before the launch
    std::function<void()> mend;   // before Retry
    const char* cause;
    std::string place;  // what the screen says of where the saves live
  };
  // Both wrap the fixture's own store, so mending by switching back to it finds the same data
  // path.
  FullDisk full(*files);
  FullDisk fullBrowser(*files);
  fullBrowser.set_medium(platform::FileStore::Medium::Browser);
  const std::string folder = "The game keeps your progress in " + files->DataPath() + "/json.";
  // Changing the field is followed by SetCurrent, as everywhere in these tests, so that the game
  // sees the other store.
  auto useFiles = [this](platform::FileStore* store) {
    services.files = store;
    platform::SetCurrent(services);
  };
  const Case cases[] = {
      {"the save folder is a file", [this] { std::ofstream(files->DataPath() + "/json") << "x"; },
       [this] { std::filesystem::remove(files->DataPath() + "/json"); },
       "Something on that path is a file, not a folder.", folder},
      {"the disk is full", [&] { useFiles(&full); }, [&] { useFiles(files.get()); },
       "The disk is full. Free some space, then retry.", folder},
      // A browser's storage has no folder to name; its cause reads as the browser's.
      {"the browser's storage is full", [&] { useFiles(&fullBrowser); }, [&] { useFiles(files.get()); },
       "This browser's storage is full. Free some space, then retry.",
       "The game keeps your progress in this browser's storage for this site."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left, so that the launch count starts afresh. It must come
    // before spoil, which may put a plain file at this very path.
    std::filesystem::remove_all(files->DataPath() + "/json");
    c.spoil();
    engine::HeadlessHost h;
    h.host().RegisterScene("HomeScene", [](engine::Scene& s) { s.CreateRoot("HomeScene"); });
    // The start scene comes from BuildStartScene here, not from the hand-made view in Launch.
    h.host().RegisterScene("StartScene", [](engine::Scene& s) { BuildStartScene(s, "HomeScene"); });
    h.host().LoadScene("StartScene");
    h.StepFrames(5);
    // Fatal on failure, because the text helper below follows the result of Find without a check.
    ASSERT_NE(h.host().Find("startview/StorageProblem"), nullptr) << "no word of the fault";
    EXPECT_EQ(h.host().Find("startview/loading"), nullptr);
    EXPECT_FALSE(OrraGameFramework::Instance().finished());
    auto text = [&h](const char* name) { return h.host().Find(std::string("startview/StorageProblem/") + name)->GetComponent<engine::Text>()->text; };
    EXPECT_EQ(text("Title"), "Your progress cannot be saved");
    EXPECT_EQ(text("Folder"), c.place);
    EXPECT_EQ(text("Cause"), c.cause);
    // Quit ends the game; Retry once the folder is usable again goes on to the home screen.
    ASSERT_TRUE(h.ClickPath("startview/StorageProblem/QuitButton"));
    h.StepFrame();
    // The fake activity counts the request to quit and the host keeps running, which is why Retry
    // can still be pressed afterwards.
    EXPECT_EQ(activity.quits, 1);
    // Back to zero, as the next case again expects exactly one.
    activity.quits = 0;
    c.mend();
    ASSERT_TRUE(h.ClickPath("startview/StorageProblem/RetryButton"));
    h.StepFrames(15);
    EXPECT_TRUE(OrraGameFramework::Instance().finished());
    EXPECT_EQ(h.host().Find("startview/StorageProblem"), nullptr);
    EXPECT_NE(h.host().Find("HomeScene"), nullptr);
    // The launch is counted when start-up gets through: one failed try and one good one make 1,
    // not 2.
    EXPECT_EQ(GameData::Instance().MainProfile().BootTimes(), 1) << "the failed try counted a launch";
  }
}

TEST_F(StartUp, ASaveThatFailsInPlayIsToldOnceAndWrittenByTheFrameworkWhenItCan) {
  engine::HeadlessHost h;
  Launch(h);
  h.StepFrames(3);
  // Start-up has to succeed on the real store first, so that the fault below falls in play and not
  // on the start screen.
  ASSERT_TRUE(OrraGameFramework::Instance().finished());
  FullDisk full(*files);
  services.files = &full;
  platform::SetCurrent(services);
  // Two saves fail in a row, but the player is told once; the second value is the one that must
  // reach the disk later.
  GameData::Instance().MainProfile().SetCoin(4321);
  GameData::Instance().MainProfile().SetCoin(4322);
  ASSERT_EQ(activity.toasts.size(), 1u);
  EXPECT_EQ(activity.toasts[0], "Your progress cannot be saved right now. The game keeps trying.");
  // The extra half second takes the clock past the retry time, so a retry comes due while the disk
  // is still full. It must not raise a second toast.
  h.StepSeconds(OrraGameFramework::kSaveRetrySeconds + 0.5);  // still full
  EXPECT_EQ(activity.toasts.size(), 1u);
  services.files = files.get();
  platform::SetCurrent(services);
  // Nothing sets the coins again here, so the write has to come from the framework's retry.
  h.StepSeconds(OrraGameFramework::kSaveRetrySeconds + 0.5);
  // A missing file reads as empty text and fails the check in the ordinary way.
  EXPECT_NE(files->ReadAllText(files->DataPath() + "/json/Profile_1").value_or("").find("\"coin\":4322"), std::string::npos);
}

// The fixture's store behind KeptPreferences, as the desktop game has it, with writes that
// fail (a full disk) while `failing` is set and an opening that fails (permission denied on
// `folder`) while `shut` is.
class KeptStore {
 public:
  // The opener reads shut at the time it is called, so a later try can succeed after the test
  // clears the flag. It captures this and the real store by reference: the object must stay where
  // it is, and the store must outlive it.
  KeptStore(platform::Preferences& real, bool shutAtFirst, std::string folder)
      : shut(shutAtFirst),
        kept([this, &real, folder](platform::Preferences::OpenFault& fault) -> std::unique_ptr<platform::Preferences> {
          if (shut) {
            // A failed opening returns null and leaves the place and the cause in fault, from
            // which the storage screen gets its wording.
            fault.folder = folder;
            fault.problem = platform::FileStore::WriteProblem::Denied;
            fault.message = "cannot open preferences database: permission denied";
            return nullptr;
          }
          // The tests change failing after the store has been opened, and the writes must follow
          // the flag from then on.
          return std::make_unique<testing::FailingPreferences>(real, failing);
        }) {}
  bool failing = false;
  bool shut;
  // Declared after the two flags, so they have their values before the opener that reads them is
  // handed over.
  platform::KeptPreferences kept;
};

TEST_F(StartUp, APreferenceThatFailsInPlayIsToldOnceAndWrittenByTheFrameworkWhenItCan) {
  KeptStore store(*prefs, false, dir.path());
  services.prefs = &store.kept;
  platform::SetCurrent(services);
  engine::HeadlessHost h;
  Launch(h);
  h.StepFrames(3);
  ASSERT_TRUE(OrraGameFramework::Instance().finished());
  store.failing = true;
  // The underlying write fails, but the caller sees no exception: the value is kept in memory for
  // later.
  EXPECT_NO_THROW(platform::Prefs().SetInt("next_level", 7));
  EXPECT_NO_THROW(platform::Prefs().SetInt("level_stars_6", 3));
  // Reads answer with the kept value, although the database does not have it yet, as the HasKey
  // check further down shows.
  EXPECT_EQ(platform::Prefs().GetInt("next_level"), 7);
  ASSERT_EQ(activity.toasts.size(), 1u);
  EXPECT_EQ(activity.toasts[0], "Your progress cannot be saved right now. The game keeps trying.");
  h.StepSeconds(OrraGameFramework::kSaveRetrySeconds + 0.5);  // still full
  EXPECT_EQ(activity.toasts.size(), 1u);
  EXPECT_FALSE(prefs->HasKey("next_level"));
  store.failing = false;
  h.StepSeconds(OrraGameFramework::kSaveRetrySeconds + 0.5);
  // Read from the database itself, past the keeping layer. Both keys have arrived, not just the
  // last one set.
  EXPECT_EQ(prefs->GetInt("next_level"), 7);
  EXPECT_EQ(prefs->GetInt("level_stars_6"), 3);
}

TEST_F(StartUp, APreferencesStoreThatCannotOpenIsNamedWithItsCauseAndRetryStartsAgain) {
  // This path serves as the text the fault reports; the database itself is in the fixture's
  // directory.
  const std::string folder = dir / "prefs-folder";
  KeptStore store(*prefs, true, folder);
  services.prefs = &store.kept;
  platform::SetCurrent(services);
  engine::HeadlessHost h;
  h.host().RegisterScene("HomeScene", [](engine::Scene& s) { s.CreateRoot("HomeScene"); });
  h.host().RegisterScene("StartScene", [](engine::Scene& s) { BuildStartScene(s, "HomeScene"); });
  h.host().LoadScene("StartScene");
  h.StepFrames(5);
  ASSERT_NE(h.host().Find("startview/StorageProblem"), nullptr) << "no word of the fault";
  EXPECT_FALSE(OrraGameFramework::Instance().finished());
  auto text = [&h](const char* name) {
    return h.host().Find(std::string("startview/StorageProblem/") + name)->GetComponent<engine::Text>()->text;
  };
  // Checks for the path within the sentence, not for the full wording.
  EXPECT_NE(text("Folder").find(folder), std::string::npos) << text("Folder");
  EXPECT_EQ(text("Cause"), "The game may not write there (no permission, or a read-only disk).");
  // The file store works in this test, so a profile on disk would mean that start-up went on
  // without its preferences.
  EXPECT_FALSE(files->FileExists(files->DataPath() + "/json/Profile_1")) << "start-up ran half-way";
  // Still shut: Retry shows the screen again; once it opens, start-up goes on.
  ASSERT_TRUE(h.ClickPath("startview/StorageProblem/RetryButton"));
  h.StepFrames(5);
  // A failed Retry must bring the screen back with its button, since the next step presses it
  // again.
  ASSERT_NE(h.host().Find("startview/StorageProblem"), nullptr);
  store.shut = false;
  ASSERT_TRUE(h.ClickPath("startview/StorageProblem/RetryButton"));
  h.StepFrames(15);
  EXPECT_TRUE(OrraGameFramework::Instance().finished());
  EXPECT_NE(h.host().Find("HomeScene"), nullptr);
}

TEST_F(StartUp, DuplicateSpriteNamesStopStartUp) {
  // The shipped resources, with a settings asset whose collection names one image twice.
  TextResources::SetLoader([](std::string_view path) -> std::optional<std::string> {
    // Both entries are called "heart" but have different paths; the clash of names makes
    // SpriteCollectionConfig refuse.
    if (path == OrraGameData::kResourcePath)
      return std::string(R"({"pluginManagerConfig":{},"spriteCollectionConfig":{"uiSpriteCollectionList":[)"
                         R"({"listName":"Icons","spriteList":[{"name":"heart","path":"UI/heart_on"},)"
                         R"({"name":"heart","path":"UI/heart_off"}]}]}})");
    // This loader also serves the rest of the shipped resources. Paths come without an extension,
    // so .txt is tried before .json, and a path that matches neither counts as absent.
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
  // The log must name the image at fault, so that whoever edits the asset can find it.
  EXPECT_TRUE(h.log().Contains("duplicate image name heart"));
  EXPECT_TRUE(h.log().Contains("start-up stopped"));
  EXPECT_FALSE(OrraGameFramework::Instance().finished());
  EXPECT_EQ(h.host().Find("HomeScene"), nullptr);
}

TEST(StartUpText, ProgressIsAWholePercentWithHalvesToEven) {
  struct Case { float progress; const char* text; };
  // 0.125 and 0.375 are exact in binary, so they give true halves: 12.5 goes down to 12 and 37.5
  // up to 38. 0.9f lies a little under 0.9, so cutting off the exact product would give 89.
  for (const Case& c : {Case{0.9f, "90%"}, Case{0, "0%"}, Case{1, "100%"}, Case{0.125f, "12%"}, Case{0.375f, "38%"}})
    EXPECT_EQ(StartSceneManager::ProgressText(c.progress), c.text) << c.progress;
}

}  // namespace
}  // namespace jollop::data
