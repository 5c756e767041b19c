// The desktop's stores when the data folder cannot be used: the preferences store stays shut
// and says why, so start-up can show the player the storage screen instead of stopping.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/desktop_services.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using jollop::app::DesktopServices;
using Problem = jollop::platform::FileStore::WriteProblem;

TEST(DesktopServices, ADataFolderThatIsAFileIsNamedAsNotAFolder) {
  const fs::path root = fs::temp_directory_path() / ("jollop-desktop-services-" + std::to_string(::getpid()));
  fs::create_directories(root);
  std::ofstream(root / "file") << "x";
  for (const fs::path& dataDir : {root / "file", root / "file" / "below"}) {
    SCOPED_TRACE(dataDir.string());
    DesktopServices services(dataDir.string(), "1.0");
    jollop::platform::Preferences* prefs = jollop::platform::Current().prefs;
    ASSERT_NE(prefs, nullptr);
    const auto fault = prefs->TryOpen();
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->folder, dataDir.string());
    EXPECT_EQ(fault->problem, Problem::NotAFolder);
  }
  fs::remove_all(root);
}

}  // namespace
