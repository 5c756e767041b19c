/*
 * Checks the desktop host object through what it leaves outside itself: the id file in its data
 * directory, the captured log lines, and the links that reach an opener program. For links, a
 * small shell script takes the opener's place and records its arguments, so a test can compare
 * what was started with what was asked for. Openers run as separate processes, so WaitForOpeners
 * has to come before the record is read. The log sink and the locale variables belong to the whole
 * process and are set only for the scope of a guard object.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/desktop/desktop_host_activity.h"
#include "platform/log.h"
#include "web_loopback_server.h"

namespace jollop::platform::desktop {
namespace {

namespace fs = std::filesystem;
using jollop::test::TempDir;

// Registered from construction to destruction. The end sets the sink to null and does not bring an
// earlier one back, so only one may be alive at a time.
class CapturingSink final : public LogSink {
 public:
  CapturingSink() { SetLogSink(this); }
  ~CapturingSink() override { SetLogSink(nullptr); }
  void Write(LogLevel, std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// A file that cannot be opened gives an empty string, so comparing with non-empty text also proves
// that the file exists.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets an environment variable for one scope and restores the old value.
class ScopedEnv {
 public:
  // A null value unsets the variable. The old value is copied before the change, and the optional
  // keeps "was unset" apart from "was empty". Only the name's pointer is stored, so it must
  // outlive the object, as a literal does.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DesktopHostActivity, ConstructorValuesToastsAndQuit) {
  TempDir dir;
  CapturingSink log;
  DesktopHostActivity host("com.jollop.game", "1.2.3", "Jollop", dir.path().string());
  EXPECT_EQ(host.PackageId(), "com.jollop.game");
  EXPECT_EQ(host.AppVersion(), "1.2.3");
  EXPECT_EQ(host.ProductName(), "Jollop");

  host.ShowToast("Thanks for rating!");
  host.ShowToast("Request sent");
  EXPECT_EQ(host.DrainToasts(), (std::vector<std::string>{"Thanks for rating!", "Request sent"}));
  EXPECT_TRUE(host.DrainToasts().empty());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"toast: Thanks for rating!", "toast: Request sent"}));

  EXPECT_FALSE(host.QuitRequested());
  host.Quit();
  EXPECT_TRUE(host.QuitRequested());
}

TEST(DesktopHostActivity, DeviceIdIsGeneratedOnceAndKept) {
  TempDir dir;
  // None of these three folders exists yet, so the id can be stored only if they are created on
  // the way.
  const std::string dataDir = (dir.path() / "not" / "yet" / "there").string();
  std::string first;
  {
    DesktopHostActivity host("p", "v", "n", dataDir);
    first = host.DeviceUniqueId();
    EXPECT_EQ(host.DeviceUniqueId(), first);
  }
  // 32 lowercase hexadecimal digits, which is 128 bits. The file holds one newline more, which
  // must not become part of the id when it is read back.
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
  EXPECT_EQ(ReadFile(fs::path(dataDir) / "device_id"), first + "\n");

  DesktopHostActivity again("p", "v", "n", dataDir);
  EXPECT_EQ(again.DeviceUniqueId(), first) << "a new run on the same device keeps its id";

  TempDir otherDevice;
  DesktopHostActivity other("p", "v", "n", otherDevice.path().string());
  EXPECT_NE(other.DeviceUniqueId(), first);
}

TEST(DesktopHostActivity, MalformedOrUnwritableIdStoreStillGivesAnId) {
  TempDir dir;
  {
    // The temporary stream closes at the end of the statement, so the bad text is on disk before
    // the host looks for an id.
    std::ofstream(dir.path() / "device_id") << "../../etc; rm -rf\n";
    DesktopHostActivity host("p", "v", "n", dir.path().string());
    const std::string id = host.DeviceUniqueId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(ReadFile(dir.path() / "device_id"), id + "\n") << "the malformed id is replaced";
  }
  {
    // The data directory path is a plain file: nothing can be stored.
    const fs::path blocked = dir.path() / "blocked";
    // A plain file where the folder should be blocks storing even for root, which permission bits
    // would not do.
    std::ofstream(blocked) << "x";
    CapturingSink log;
    DesktopHostActivity host("p", "v", "n", blocked.string());
    const std::string id = host.DeviceUniqueId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(host.DeviceUniqueId(), id) << "stable within the run";
    EXPECT_FALSE(log.lines.empty());
  }
}

TEST(DesktopHostActivity, LocaleNamesMapToEnglishLanguageNames) {
  // For Chinese the region or script decides: CN and SG give simplified, TW, HK and Hant
  // traditional, and a bare "zh" neither. Encodings such as ".UTF-8" and modifiers such as "@euro"
  // do not change the result.
  const std::pair<const char*, const char*> cases[] = {
      {"en_US.UTF-8", "English"},          {"C", "English"},
      {"POSIX", "English"},                {"C.UTF-8", "English"},
      {"zh_CN.UTF-8", "ChineseSimplified"}, {"zh_SG", "ChineseSimplified"},
      {"zh_TW.UTF-8", "ChineseTraditional"}, {"zh_HK", "ChineseTraditional"},
      {"zh-Hant-TW", "ChineseTraditional"}, {"zh", "Chinese"},
      {"fr_FR.UTF-8", "French"},           {"de_AT@euro", "German"},
      {"it_IT", "Italian"},                {"ru_RU.KOI8-R", "Russian"},
      {"es_MX", "Spanish"},                {"pt_BR.UTF-8", "Portuguese"},
      {"th_TH", "Thai"},                   {"tr_TR.UTF-8", "Turkish"},
      {"ja_JP.UTF-8", "Japanese"},         {"nb_NO", "Norwegian"},
      {"xx_YY", "Unknown"},                {"", "English"},
  };
  for (const auto& [locale, name] : cases)
    EXPECT_EQ(DesktopHostActivity::LanguageNameFromLocale(locale), name) << locale;
}

TEST(DesktopHostActivity, SystemLanguagePrefersLcAllOverLang) {
  TempDir dir;
  DesktopHostActivity host("p", "v", "n", dir.path().string());
  // Cleared so that the environment of whoever runs the tests cannot influence the result.
  ScopedEnv messages("LC_MESSAGES", nullptr);
  {
    ScopedEnv all("LC_ALL", "tr_TR.UTF-8");
    ScopedEnv lang("LANG", "fr_FR.UTF-8");
    EXPECT_EQ(host.SystemLanguage(), "Turkish");
  }
  {
    // An empty LC_ALL counts as unset, so LANG decides.
    ScopedEnv all("LC_ALL", "");
    ScopedEnv lang("LANG", "zh_TW.UTF-8");
    EXPECT_EQ(host.SystemLanguage(), "ChineseTraditional");
  }
  {
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv lang("LANG", nullptr);
    EXPECT_EQ(host.SystemLanguage(), "English");
  }
}

class OpenUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    opener_ = dir_.path() / "opener";
    record_ = dir_.path() / "opened.txt";
    // The script writes the number of arguments, a bar and the first argument, so a link passed as
    // one piece gives "1|" and the link. It appends, because several openers may write to the same
    // file.
    std::ofstream(opener_) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << record_.string() << "'\n";
    // Without the execute permission the script could not be started.
    fs::permissions(opener_, fs::perms::owner_all);
  }
  TempDir dir_;
  fs::path opener_;
  fs::path record_;
};

TEST_F(OpenUrlTest, AllowedLinksReachTheOpenerAsOneVerbatimArgument) {
  DesktopHostActivity host("p", "v", "n", dir_.path().string(), opener_.string());
  // If a shell ever interpreted this link, the substitution would create the file "pwned"; ${IFS}
  // stands for the blank that touch needs, so the link itself contains none.
  const std::string tricky = "https://game.example/p?q=$(touch${IFS}" + (dir_.path() / "pwned").string() +
                             ")&a=;b|c`id`'\"";
  const std::string mail = "mailto:dev@game.example?subject=To%3aJollop&body=To%20the%20developer%20team%21";
  EXPECT_TRUE(host.TryOpenUrl(tricky));
  EXPECT_TRUE(host.TryOpenUrl(mail));
  // The scheme is matched without regard to case, and the link is passed on as written, not
  // lowercased.
  EXPECT_TRUE(host.TryOpenUrl("HTTP://Game.Example/"));
  // Waits for the three processes to end; reading the record earlier could miss lines.
  EXPECT_EQ(host.WaitForOpeners(), 3);
  // The openers run side by side, so their lines may come in any order.
  std::vector<std::string> lines;
  std::istringstream recorded(ReadFile(record_));
  for (std::string line; std::getline(recorded, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected{"1|" + tricky, "1|" + mail, "1|HTTP://Game.Example/"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(fs::exists(dir_.path() / "pwned"));
}

TEST_F(OpenUrlTest, OtherSchemesAndMalformedLinksAreRefused) {
  CapturingSink log;
  DesktopHostActivity host("p", "v", "n", dir_.path().string(), opener_.string());
  // Besides other schemes, the list has links with nothing after the scheme, with a blank or a
  // newline inside, and "--help", which an opener would take for an option.
  for (const char* url : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://files.example/x", "--help",
                          "https://", "https:game.example", "http://a b", "https://x\n-rf", "mailto:",
                          "market://details?id=com.jollop", "/usr/bin/xterm"}) {
    EXPECT_FALSE(host.TryOpenUrl(url)) << url;
    host.OpenUrl(url);
  }
  // No opener was started, so none can still create the record file after the next check.
  EXPECT_EQ(host.WaitForOpeners(), 0);
  EXPECT_FALSE(fs::exists(record_));
  EXPECT_FALSE(log.lines.empty());
}

TEST_F(OpenUrlTest, MissingOpenerIsReportedNotFatal) {
  CapturingSink log;
  DesktopHostActivity host("p", "v", "n", dir_.path().string(), (dir_.path() / "no-such-opener").string());
  // The link is an allowed one, so the false result comes from the opener failing to start.
  EXPECT_FALSE(host.TryOpenUrl("https://game.example/"));
  ASSERT_FALSE(log.lines.empty());
}

}  // namespace
}  // namespace jollop::platform::desktop
