/*
 * Turns the desktop game's command line and environment into GameOptions. Describe registers the
 * flags with CLI11 and binds them to plain strings; Check then parses those strings, tests ranges
 * and combinations, and throws at the first bad one. ParseGameOptions joins the two and reports
 * the outcome as a status with a message, and GameUsage builds its help from the same Describe.
 * ReadGameEnvironment fills only fields that are still empty, so it has to run after parsing for
 * the command line to win.
 */
#include "game/game_options.h"

#include "platform/command_line.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <string_view>
#include <utility>

namespace jollop::app {
namespace {

// Accepts the text only if all of it is one number that fits an int. A minus sign is read, but a
// leading plus, spaces and trailing characters are refused. "12a" returns false yet leaves 12 in
// `out`, so callers must go by the result.
bool ParseInt(std::string_view s, int& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

bool ParseSeconds(std::string_view s, double& out) {
  if (s.empty()) return false;
  // strtod needs a terminated string; the argument is one.
  std::string copy(s);
  // strtod reports where it stopped, and anything short of the full length means trailing
  // characters. It also reads "inf" and "nan" and turns 1e999 into infinity, which is why the
  // value must be finite as well. `out` is written even on failure.
  char* end = nullptr;
  out = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && std::isfinite(out);
}

// "fill=0.8,latency=1.5": each key at most once, fill 0..1, latency 0..600 seconds.
bool ParseAdsValue(std::string_view text, GameOptions& o, std::string& error) {
  if (text.empty()) {
    error = "--ads needs fill=F and/or latency=S";
    return false;
  }
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // Cuts one item off per turn. A trailing comma leaves nothing and ends the loop, while a
    // leading or doubled comma yields an empty item, which fails below for want of '='.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const auto eq = item.find('=');
    const std::string_view key = item.substr(0, eq);
    double value = 0;
    // The missing '=' is tested first because npos + 1 wraps to 0 and would read the whole item as
    // the number. The number is checked before the key, so "speed=x" gets the message about pairs,
    // not the one about unknown keys.
    if (eq == std::string_view::npos || !ParseSeconds(item.substr(eq + 1), value)) {
      error = "--ads takes key=number pairs such as fill=0.8,latency=1.5, not '" + std::string(item) + "'";
      return false;
    }
    std::optional<double>* target = key == "fill" ? &o.adsFill : key == "latency" ? &o.adsLatency : nullptr;
    if (!target) {
      error = "--ads knows fill and latency, not '" + std::string(key) + "'";
      return false;
    }
    // The optional itself records whether a key was seen, so "fill=0.5,fill=0.7" stops at the
    // second pair. This needs both fields to be empty on entry.
    if (target->has_value()) {
      error = "--ads gives " + std::string(key) + " twice";
      return false;
    }
    const double max = key == "fill" ? 1.0 : 600.0;
    if (value < 0 || value > max) {
      error = "--ads " + std::string(key) + " must be from 0 to " + (key == "fill" ? "1" : "600") + ", not '" +
              std::string(item.substr(eq + 1)) + "'";
      return false;
    }
    *target = value;
  }
  return true;
}

}  // namespace

// Returns an empty string for an unknown code, which Check uses as its validity test. The codes
// are this table's own: "ge" gives German, while "de" gives nothing.
std::string LanguageNameOfCode(std::string_view code) {
  static constexpr std::pair<std::string_view, std::string_view> kCodes[] = {
      {"EN", "English"}, {"CN", "ChineseSimplified"}, {"FR", "French"},  {"GE", "German"},
      {"IT", "Italian"}, {"RU", "Russian"},           {"SP", "Spanish"}, {"PT", "Portuguese"},
      {"TA", "Thai"},    {"TK", "Turkish"},
  };
  // Codes are read in any case ("fr", "Fr", "FR"): a page's query is often typed in lower case.
  std::string upper(code);
  // toupper is undefined for negative values, which a plain char above 127 can be, hence the cast
  // through unsigned char.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const auto& [c, name] : kCodes)
    if (c == upper) return std::string(name);
  return {};
}

namespace {

// The command line's values as typed; ParseGameOptions checks them into GameOptions.
struct TypedOptions {
  // Numbers are kept as strings too, so that Check can apply its own ranges and quote the typed
  // text in its messages.
  std::string level, seed, scene, lang, server, serverCa, width, height, ads, attribution, dataDir, screenshot, after;
  std::vector<std::string> taps;
  bool fps = false, mute = false;
};

// The app keeps references to the fields of `t`, so `t` must stay alive and in place until parsing
// is over.
void Describe(CLI::App& app, TypedOptions& t) {
  platform::PrepareApp(app);
  app.add_option("--scene", t.scene, "the scene start-up leads to: HomeScene (default), LevelScene (the level map) or GameScene (a level)")
      ->type_name("NAME");
  app.add_option("--level", t.level, "open level N (1..200) instead of the home screen")->type_name("N");
  app.add_option("--seed", t.seed, "seed the boards' chance with N (0 or more), so the same taps play the same game (default: the clock)")
      ->type_name("N");
  app.add_option("--lang", t.lang, "show the texts in one language: EN, CN, FR, GE, IT, RU, SP, PT, TA or TK (default: the system language)")
      ->type_name("CODE");
  app.add_flag("--fps", t.fps, "show the frames per second");
  app.add_option("--server", t.server, "talk to the game server at URL (https://HOST:PORT)")->type_name("URL");
  app.add_option("--server-ca", t.serverCa, "also trust the PEM certificates in FILE, for example a development server's self-signed certificate")
      ->type_name("FILE")->check(platform::PathValue());
  app.add_option("--width", t.width, "window width in pixels (default 540)")->type_name("W");
  app.add_option("--height", t.height, "window height in pixels (default 960)")->type_name("H");
  app.add_flag("--mute", t.mute, "play no sound");
  app.add_option("--ads", t.ads, "the stand-in ad network: share of ad loads that fill (0..1) and seconds a load takes (default: the settings asset's)")
      ->type_name("fill=F,latency=S");
  app.add_option("--attribution", t.attribution, "the install network the stand-in attribution reports (default FREE, an organic install; any other shows cash)")
      ->type_name("NAME");
  app.add_option("--data-dir", t.dataDir, "keep the player's save data in DIR (default $XDG_DATA_HOME/jollop or ~/.local/share/jollop)")
      ->type_name("DIR")->check(platform::PathValue());
  app.add_option("--screenshot", t.screenshot, "render offscreen (no display needed) and write the last frame to FILE as a PNG, then exit; no sound is played")
      ->type_name("FILE")->check(platform::PathValue());
  app.add_option("--after", t.after, "game time to run before the screenshot (default 1)")->type_name("SECONDS");
  // A list option would otherwise go on taking the arguments that follow it; this way each --tap
  // takes exactly one point.
  app.add_option("--tap", t.taps, "tap at window pixel X,Y (from the upper-left) during the screenshot run; repeatable. Taps are spread evenly over the run: tap i of n happens at (i+1)/(n+1) of SECONDS, pressed for one frame")
      ->type_name("X,Y")->allow_extra_args(false);
  app.footer(
      "Environment: JOLLOP_SERVER_HOST and JOLLOP_SERVER_CA stand for --server and --server-ca when they are not "
      "given; JOLLOP_SIGNING_KEY, JOLLOP_AD_RECEIPT_KEY and JOLLOP_DATA_KEY replace the settings' keys.\n"
      "Exit codes: 0 done, 1 the game could not start, 2 bad command line.");
}

// Checks the typed values into `o`; throws platform::UsageError with the message.
void Check(const TypedOptions& t, GameOptions& o, const CLI::App& app) {
  // Tells a flag that was left out from one given an empty value: without --server the option
  // stays as it was, while --server "" is an error.
  auto given = [&app](const char* flag) { return app.count(flag) > 0; };
  // Throws, so the lines after each failed test do not run and may rely on a valid value.
  auto fail = [](std::string message) { throw platform::UsageError(message); };
  if (given("--server")) {
    if (t.server.empty()) fail("--server needs an address such as https://localhost:8443");
    o.serverHost = t.server;
  }
  if (given("--server-ca")) {
    if (t.serverCa.empty()) fail("--server-ca needs a PEM certificate file");
    o.serverCa = t.serverCa;
  }
  o.fps = t.fps;
  o.mute = t.mute;
  if (given("--level")) {
    if (!ParseInt(t.level, o.level) || o.level < 1 || o.level > 200)
      fail("--level must be a whole number from 1 to 200, not '" + t.level + "'");
    o.levelGiven = true;
  }
  if (given("--seed")) {
    std::uint64_t seed = 0;
    const char* end = t.seed.data() + t.seed.size();
    // Parsed here because ParseInt stops at the range of int. Reading into an unsigned type also
    // refuses a minus sign, and 18446744073709551616, one past the top, fails as out of range.
    const auto [p, ec] = std::from_chars(t.seed.data(), end, seed);
    if (t.seed.empty() || ec != std::errc() || p != end)
      fail("--seed must be a whole number from 0 to 18446744073709551615, not '" + t.seed + "'");
    o.seed = seed;
  }
  if (given("--scene")) {
    if (t.scene != "HomeScene" && t.scene != "LevelScene" && t.scene != "GameScene")
      fail("--scene must be HomeScene, LevelScene or GameScene, not '" + t.scene + "'");
    o.scene = t.scene;
  }
  if (given("--lang")) {
    if (LanguageNameOfCode(t.lang).empty())
      fail("--lang must be one of EN, CN, FR, GE, IT, RU, SP, PT, TA, TK, not '" + t.lang + "'");
    o.language = t.lang;
    // Stored in upper case however it was typed, so "fr" and "FR" give the same option.
    for (char& ch : o.language) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  // Both sizes share one test and message; `out` is a reference into `o`, so the assignment at the
  // end of the loop sets the option itself.
  for (const auto& [flag, text, out] : {std::tuple<const char*, const std::string&, int&>{"--width", t.width, o.width},
                                        std::tuple<const char*, const std::string&, int&>{"--height", t.height, o.height}}) {
    if (!given(flag)) continue;
    int px = 0;
    if (!ParseInt(text, px) || px < 64 || px > 8192)
      fail(std::string(flag) + " must be a whole number of pixels from 64 to 8192, not '" + text + "'");
    out = px;
  }
  if (given("--ads")) {
    std::string error;
    if (!ParseAdsValue(t.ads, o, error)) fail(error);
  }
  if (given("--attribution")) {
    if (t.attribution.empty()) fail("--attribution needs a network name");
    o.attribution = t.attribution;
  }
  if (given("--data-dir")) {
    if (t.dataDir.empty()) fail("--data-dir needs a folder");
    o.dataDir = t.dataDir;
  }
  if (given("--screenshot")) {
    if (t.screenshot.empty()) fail("--screenshot needs a file name");
    o.screenshotPath = t.screenshot;
  }
  if (given("--after")) {
    // The value is parsed straight into the option, so a bad one is already stored when the
    // exception leaves; the options are usable only if Check returns.
    if (!ParseSeconds(t.after, o.screenshotAfter) || o.screenshotAfter < 0 || o.screenshotAfter > 3600)
      fail("--after must be a number of seconds from 0 to 3600, not '" + t.after + "'");
  }
  for (const std::string& v : t.taps) {
    const auto comma = v.find(',');
    GameOptions::Tap tap;
    // Everything after the first comma must be one number, so "10,20,30" fails on "20,30".
    // Negative values pass here and are caught by the window test below.
    if (comma == std::string::npos || !ParseInt(std::string_view(v).substr(0, comma), tap.x) ||
        !ParseInt(std::string_view(v).substr(comma + 1), tap.y))
      fail("--tap needs a point X,Y in whole pixels, not '" + v + "'");
    o.taps.push_back(tap);
  }
  // From here on the tests concern combinations, so they need every single option read first.
  // --level goes with --scene GameScene or with no scene at all.
  if (o.levelGiven && !o.scene.empty() && o.scene != "GameScene")
    fail("--level opens a level; it cannot go with --scene " + o.scene);
  if (!o.screenshot() && (given("--after") || !o.taps.empty())) fail("--after and --tap need --screenshot FILE");
  // Compares against the final window size, which is why --width and --height are read earlier.
  // The far edges lie outside: in a 540 x 960 window the last accepted point is 539,959.
  for (const auto& tap : o.taps)
    if (tap.x < 0 || tap.y < 0 || tap.x >= o.width || tap.y >= o.height)
      fail("--tap " + std::to_string(tap.x) + "," + std::to_string(tap.y) + " is outside the " +
           std::to_string(o.width) + "x" + std::to_string(o.height) + " window");
}

}  // namespace

// The three keys have no flag in Describe, so this is where they can be replaced from outside.
// Values taken here do not pass through Check.
void ReadGameEnvironment(GameOptions& options, const EnvironmentLookup& lookup) {
  const std::pair<const char*, std::string*> variables[] = {
      {"JOLLOP_SERVER_HOST", &options.serverHost}, {"JOLLOP_SERVER_CA", &options.serverCa},
      {"JOLLOP_SIGNING_KEY", &options.signingKey}, {"JOLLOP_AD_RECEIPT_KEY", &options.adReceiptKey},
      {"JOLLOP_DATA_KEY", &options.dataKey}};
  for (const auto& [name, value] : variables) {
    if (!value->empty()) continue;  // the command line's
    // An unset variable and an empty one are treated alike: both leave the option empty.
    if (const char* given = lookup(name); given && *given) *value = given;
  }
}

// Nothing is parsed here; `typed` exists only because Describe needs fields to bind to.
std::string GameUsage() {
  CLI::App app("Plays Jollop in a window.", "jollop");
  TypedOptions typed;
  Describe(app, typed);
  return app.help();
}

ParsedOptions ParseGameOptions(int argc, const char* const* argv) {
  ParsedOptions r;
  CLI::App app("Plays Jollop in a window.", "jollop");
  TypedOptions typed;
  Describe(app, typed);
  // Check runs as a callback inside TryParse, since it needs the app's counts of the flags given.
  // It fills r.options in place, so after an error they may be half filled and the status has to
  // be looked at first.
  const platform::ParseOutcome outcome =
      platform::TryParse(app, argc, argv, [&] { Check(typed, r.options, app); });
  switch (outcome.kind) {
    // Sets nothing, so the status stays as ParsedOptions starts out.
    case platform::ParseOutcome::Kind::Run:
      break;
    case platform::ParseOutcome::Kind::Help:
      r.status = ParsedOptions::Status::Help;
      r.message = outcome.message;
      break;
    case platform::ParseOutcome::Kind::Version:
      r.status = ParsedOptions::Status::Version;
      r.message = outcome.message;
      break;
    case platform::ParseOutcome::Kind::Error:
      r.status = ParsedOptions::Status::Error;
      r.message = outcome.message;
      break;
  }
  return r;
}

}  // namespace jollop::app
