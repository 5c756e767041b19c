// Programs find the shipped data relative to their own folder: a copy beside them, the
// install's data folder, or a build tree's linked folder; never the working directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop/resource_location.h"
#include "test_temp_dir.h"

namespace jollop::platform::desktop {
namespace {

namespace fs = std::filesystem;

TEST(ResourceLocation, BesideThenInstalledThenABuildTreeAndNeverTheWorkingDirectory) {
  struct Case {
    const char* what;
    std::vector<const char*> folders;  // made under the temp root
    const char* program;               // the executable's folder
    const char* expected;              // "" : none found
  };
  const Case cases[] = {
      {"a copy beside the program", {"app/resources", "share/jollop/resources"}, "app", "app/resources"},
      {"an install: bin/../share/jollop/resources", {"usr/bin", "usr/share/jollop/resources"}, "usr/bin",
       "usr/share/jollop/resources"},
      {"a build tree", {"build/dev/src/app/jollop", "build/dev/share/jollop/resources"}, "build/dev/src/app/jollop",
       "build/dev/share/jollop/resources"},
      {"nothing", {"lonely/bin"}, "lonely/bin", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir root;
    for (const char* f : c.folders) fs::create_directories(fs::path(root.path()) / f);
    const std::string found = FindResourceDirectory(root / c.program, "../share/jollop/resources");
    const std::string expected = *c.expected ? fs::weakly_canonical(root / c.expected).string() : "";
    EXPECT_EQ(found, expected);
  }
  // A resources folder in the working directory is not the program's.
  testing::TempDir cwdRoot;
  fs::create_directories(fs::path(cwdRoot.path()) / "resources");
  const fs::path previous = fs::current_path();
  fs::current_path(cwdRoot.path());
  EXPECT_EQ(FindResourceDirectory("", "../share/jollop/resources"), "");
  EXPECT_EQ(FindResourceDirectory("bin", "../share/jollop/resources"), "");
  fs::current_path(previous);
}

TEST(ResourceLocation, TheRunningTestFindsTheBuildTreesLink) {
  // The build links BUILD/share/jollop/resources to the source tree's resources.
  const std::string found = FindResourceDirectory();
  ASSERT_FALSE(found.empty());
  EXPECT_TRUE(fs::exists(fs::path(found) / "settings.json"));
}

}  // namespace
}  // namespace jollop::platform::desktop
