#pragma once
// A game's data world on real files: a temporary private data directory with the real file
// store and SQLite preferences, a recording host, captured log lines, and the table
// resource served from given tables (or the shipped one).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/fake_host_activity.h"
#include "data/saves/save_retry.h"
#include "data/tables/game_data.h"
#include "data/tables/table_pack.h"
#include "data/startup/text_resources.h"
#include "data/utility.h"
#include "framework/orra_event_manager.h"
#include "platform/desktop/local_file_store.h"
#include "platform/desktop/sqlite_preferences.h"
#include "platform/platform.h"
#include "platform/test_temp_dir.h"

namespace jollop::testing {

class CapturingLog final : public platform::LogSink {
 public:
  void Write(platform::LogLevel level, std::string_view text) override {
    lines.push_back(std::string(platform::LogLevelName(level)) + ": " + std::string(text));
  }
  std::vector<std::string> lines;
};

// Six small tables: one timer, one constant row, one product, one profile, two sign-in
// days, two stages.
inline std::vector<std::string> SmallTables() {
  return {
      "1\tdaily_reward\t86400\t1\n",
      "1\t100\t[10000,50000,100000]\t10\t100\t100\t20\t100\n",
      "coins\tCoins\tcom.jollop.coins\t0.99\t$0.99\t1\n",
      "1\t\tfb-1\tAnna\t\t3\t500\t12.5\t0\t4\t1\n",
      "0\t1\t50\n1\t2\t100\n",
      "1\t10\t0\n2\t10\t1\n",
  };
}

inline constexpr char kTestKey[] = "TestKey-0123456789-abcdefghijklm";

class DataWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    data::GameData::ResetInstance();
    framework::OrraEventManager::ResetInstance();
    data::Utility::SetDataKey(kTestKey);
    data::SaveRetry::SetDeferring(false);
    data::SaveRetry::SetTroubleHandler({});
    OpenStores();
    platform::SetLogSink(&log);
    UseTables(SmallTables());
  }
  void TearDown() override {
    data::TextResources::SetLoader({});
    platform::SetLogSink(nullptr);
    platform::SetCurrent({});
    data::GameData::ResetInstance();
    framework::OrraEventManager::ResetInstance();
    // Back to the shipped folder and key the program started with (an earlier test of the
    // program may have cleared the folder).
    data::TextResources::SetRoot(JOLLOP_RESOURCE_DIR);
    data::Utility::SetDataKey(data::Utility::LoadDataKey());
  }

  // Re-opens the stores as a new launch would (the files stay).
  void OpenStores() {
    platform::SetCurrent({});
    files.reset();
    prefs.reset();
    files = std::make_unique<platform::desktop::LocalFileStore>(dir / "data");
    prefs = std::make_unique<platform::desktop::SqlitePreferences>(dir / "prefs.db");
    platform::Services services;
    services.files = files.get();
    services.prefs = prefs.get();
    services.host = &host;
    platform::SetCurrent(services);
  }

  // The table resource becomes these tables, packed under the test key.
  void UseTables(const std::vector<std::string>& tables) {
    UseResource(data::Utility::RijndaelEncrypt(data::TablePack::Join(tables), kTestKey));
  }
  void UseResource(std::string resource) {
    data::TextResources::SetLoader([resource](std::string_view path) -> std::optional<std::string> {
      if (path == data::GameData::kResourcePath) return resource;
      return std::nullopt;
    });
  }
  // The shipped resources folder and key.
  void UseShippedResources() {
    data::TextResources::SetLoader({});
    data::TextResources::SetRoot(JOLLOP_RESOURCE_DIR);
    data::Utility::SetDataKey(data::Utility::LoadDataKey());
  }

  // A fresh GameData initialised on the current stores, as at start-up.
  data::GameData& Start() {
    data::GameData::ResetInstance();
    data::GameData::Instance().Init();
    return data::GameData::Instance();
  }

  std::string SaveFile(const std::string& name) { return files->DataPath() + "/json/" + name; }
  std::string ReadSave(const std::string& name) { return files->ReadAllText(SaveFile(name)).value_or("<missing>"); }

  TempDir dir;
  std::unique_ptr<platform::desktop::LocalFileStore> files;
  std::unique_ptr<platform::desktop::SqlitePreferences> prefs;
  FakeHostActivity host;
  CapturingLog log;
};

}  // namespace jollop::testing
