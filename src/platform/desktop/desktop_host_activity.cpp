/*
 * Serves the game's requests to its host with plain POSIX means. Toasts and the quit request are
 * only recorded here, for the front-end and the host loop to collect. Links pass a scheme check
 * and then start a child process, whose pid stays in openers_ until it is reaped. The device id
 * comes from memory, then from its file, then from fresh random digits. The language comes from an
 * override or from the locale variables, mapped to an English name.
 */
#include "platform/desktop/desktop_host_activity.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <utility>

#include "platform/log.h"

extern char** environ;

namespace jollop::platform::desktop {
namespace {

constexpr std::size_t kDeviceIdLength = 32;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Accepts exactly what NewDeviceId produces: 32 lowercase hex digits. An uppercase digit makes a
// stored id malformed.
bool IsDeviceId(std::string_view text) {
  return text.size() == kDeviceIdLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string NewDeviceId() {
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  while (id.size() < kDeviceIdLength) {
    const unsigned value = device();
    // Each draw yields up to eight digits, lowest four bits first: 0x1234abcd appends "dcba4321".
    // Four draws fill the id.
    for (int shift = 0; shift < 32 && id.size() < kDeviceIdLength; shift += 4) id.push_back(kHex[(value >> shift) & 0xf]);
  }
  return id;
}

// Replaces `path` with `content` through a synced temporary file and a rename, so a
// crash leaves either no file or the whole id.
bool WriteFileAtomically(const std::string& path, const std::string& content) {
  // The temporary file sits beside the target, since rename cannot cross file systems.
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  // fsync and close stand before "&& ok" so that they run even after a failed write; otherwise the
  // descriptor would leak.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Flushing the folder makes the rename itself durable. A failure here is not reported, because
  // the new content is already in place.
  const std::string dir = std::filesystem::path(path).parent_path().string();
  if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY); dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

struct LanguageCode {
  const char* code;
  const char* name;
};

// ISO 639-1 codes and the English names the localisation picks from.
constexpr std::array<LanguageCode, 42> kLanguages{{
    {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},     {"be", "Belarusian"}, {"bg", "Bulgarian"},
    {"ca", "Catalan"},   {"cs", "Czech"},      {"da", "Danish"},     {"nl", "Dutch"},      {"en", "English"},
    {"et", "Estonian"},  {"fo", "Faroese"},    {"fi", "Finnish"},    {"fr", "French"},     {"de", "German"},
    {"el", "Greek"},     {"he", "Hebrew"},     {"hu", "Hungarian"},  {"is", "Icelandic"},  {"id", "Indonesian"},
    {"it", "Italian"},   {"ja", "Japanese"},   {"ko", "Korean"},     {"lv", "Latvian"},    {"lt", "Lithuanian"},
    {"nb", "Norwegian"}, {"nn", "Norwegian"},  {"no", "Norwegian"},  {"pl", "Polish"},     {"pt", "Portuguese"},
    {"ro", "Romanian"},  {"ru", "Russian"},    {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"}, {"sk", "Slovak"},
    {"sl", "Slovenian"}, {"es", "Spanish"},    {"sv", "Swedish"},    {"th", "Thai"},       {"tr", "Turkish"},
    {"uk", "Ukrainian"}, {"vi", "Vietnamese"},
}};

}  // namespace

DesktopHostActivity::DesktopHostActivity(std::string packageId, std::string appVersion, std::string productName,
                                         std::string dataDirectory, std::string urlOpener)
    : packageId_(std::move(packageId)),
      appVersion_(std::move(appVersion)),
      productName_(std::move(productName)),
      dataDirectory_(std::move(dataDirectory)),
      urlOpener_(std::move(urlOpener)) {}

// Collects only the openers that have already ended; it does not wait for one still running, so
// closing the game is not held up by a browser.
DesktopHostActivity::~DesktopHostActivity() { ReapFinishedOpeners(); }

void DesktopHostActivity::ShowToast(std::string_view message) {
  LogInfo("toast: " + std::string(message));
  toasts_.emplace_back(message);
}

// The exchange leaves an empty queue behind, so each toast is handed out once.
std::vector<std::string> DesktopHostActivity::DrainToasts() { return std::exchange(toasts_, {}); }

void DesktopHostActivity::Quit() {
  LogInfo("quit requested");
  quitRequested_ = true;
}

bool DesktopHostActivity::IsAllowedUrl(std::string_view url) {
  if (std::any_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters; the cast lets UTF-8 text through.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
      }))
    return false;
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = Lower(url.substr(0, colon));
  const std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.starts_with("//");
  if (scheme == "mailto") return !rest.empty();
  return false;
}

void DesktopHostActivity::OpenUrl(std::string_view url) { TryOpenUrl(url); }

bool DesktopHostActivity::TryOpenUrl(std::string_view url) {
  // Reaping at each call keeps ended openers from piling up as zombies over a long session.
  ReapFinishedOpeners();
  if (!IsAllowedUrl(url)) {
    LogWarning("refused to open a link that is not http, https or mailto");
    return false;
  }
  // The address goes to the opener as one argument; no shell sees it.
  std::string program = urlOpener_;
  // argv takes pointers to writable characters, hence the local copies of the program name and the
  // address.
  std::string argument(url);
  char* argv[] = {program.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With /dev/null as its standard input, the opener cannot take input from the game's terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // posix_spawnp returns the error number instead of setting errno. Success means only that the
  // opener started; its exit status is read when it is reaped.
  const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    LogWarning("cannot start " + urlOpener_ + ": " + std::strerror(error));
    return false;
  }
  openers_.push_back(pid);
  return true;
}

// WNOHANG makes waitpid return 0 for a child that is still running, which keeps its pid in the
// list. ECHILD means there is no such child left to wait for, so that pid is dropped without
// counting as a success.
void DesktopHostActivity::ReapFinishedOpeners() {
  std::erase_if(openers_, [this](pid_t pid) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) ++openersSucceeded_;
    return done == pid || (done < 0 && errno == ECHILD);
  });
}

// Blocks until each listed opener has ended, retrying when a signal interrupts the wait. The total
// includes successes counted earlier by ReapFinishedOpeners and is not reset between calls.
int DesktopHostActivity::WaitForOpeners() {
  for (pid_t pid : openers_) {
    int status = 0;
    pid_t done;
    do {
      done = ::waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) ++openersSucceeded_;
  }
  openers_.clear();
  return openersSucceeded_;
}

std::string DesktopHostActivity::DeviceUniqueId() {
  if (!deviceId_.empty()) return deviceId_;
  const std::string path = dataDirectory_ + "/device_id";
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      while (!stored.empty() && std::isspace(static_cast<unsigned char>(stored.back()))) stored.pop_back();
      // The newline written after the id was trimmed above, so a file saved by this method passes
      // the check.
      if (IsDeviceId(stored)) return deviceId_ = stored;
      LogWarning("the stored device id is malformed; making a new one");
    }
  }
  // The id is kept in memory before it is stored, so later calls return the same one even if the
  // write fails.
  deviceId_ = NewDeviceId();
  std::error_code ignored;
  std::filesystem::create_directories(dataDirectory_, ignored);
  if (!WriteFileAtomically(path, deviceId_ + "\n"))
    LogWarning("cannot store the device id in " + path + "; it lasts for this run only");
  return deviceId_;
}

std::string DesktopHostActivity::SystemLanguage() {
  if (!languageOverride_.empty()) return languageOverride_;
  // The POSIX locale variables are the system's choice of language, read in the order the
  // platform defines; the game's own choice (--lang) comes through SetSystemLanguage.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // An empty variable counts as unset. The first non-empty one decides, even if its language
    // maps to "Unknown".
    const char* value = std::getenv(variable);
    if (value && *value) return LanguageNameFromLocale(value);
  }
  return "English";
}

std::string DesktopHostActivity::LanguageNameFromLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]; BCP 47 style dashes are accepted too.
  if (const auto cut = locale.find_first_of(".@"); cut != std::string_view::npos) locale = locale.substr(0, cut);
  if (locale.empty() || locale == "C" || locale == "POSIX") return "English";
  const auto sep = locale.find_first_of("_-");
  // Without a separator sep is npos, and substr then takes the whole name.
  const std::string language = Lower(locale.substr(0, sep));
  const std::string region = sep == std::string_view::npos ? "" : Lower(locale.substr(sep + 1));
  if (language == "zh") {
    if (region.empty()) return "Chinese";
    // The region is everything after the first separator, so "zh-Hant-TW" gives "hant-tw" and
    // matches by prefix. Any other region, such as "cn" or "sg", means simplified.
    if (region == "tw" || region == "hk" || region == "mo" || region.starts_with("hant")) return "ChineseTraditional";
    return "ChineseSimplified";
  }
  for (const auto& entry : kLanguages)
    if (language == entry.code) return entry.name;
  return "Unknown";
}

}  // namespace jollop::platform::desktop
