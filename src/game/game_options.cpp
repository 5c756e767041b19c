#include "game/game_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace jollop::app {
namespace {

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
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const auto eq = item.find('=');
    const std::string_view key = item.substr(0, eq);
    double value = 0;
    if (eq == std::string_view::npos || !ParseSeconds(item.substr(eq + 1), value)) {
      error = "--ads takes key=number pairs such as fill=0.8,latency=1.5, not '" + std::string(item) + "'";
      return false;
    }
    std::optional<double>* target = key == "fill" ? &o.adsFill : key == "latency" ? &o.adsLatency : nullptr;
    if (!target) {
      error = "--ads knows fill and latency, not '" + std::string(key) + "'";
      return false;
    }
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

std::string LanguageNameOfCode(std::string_view code) {
  static constexpr std::pair<std::string_view, std::string_view> kCodes[] = {
      {"EN", "English"}, {"CN", "ChineseSimplified"}, {"FR", "French"},  {"GE", "German"},
      {"IT", "Italian"}, {"RU", "Russian"},           {"SP", "Spanish"}, {"PT", "Portuguese"},
      {"TA", "Thai"},    {"TK", "Turkish"},
  };
  for (const auto& [c, name] : kCodes)
    if (c == code) return std::string(name);
  return {};
}

std::string GameUsage() {
  return "Usage: jollop [options]\n"
         "\n"
         "Plays Jollop in a window.\n"
         "\n"
         "Options:\n"
         "  --scene NAME         the scene start-up leads to: HomeScene (default),\n"
         "                       LevelScene (the level map) or GameScene (a level)\n"
         "  --level N            open level N (1..200) instead of the home screen\n"
         "  --lang CODE          show the texts in one language: EN, CN, FR, GE, IT, RU,\n"
         "                       SP, PT, TA or TK (default: the system language)\n"
         "  --fps                show the frames per second\n"
         "  --server URL         talk to the game server at URL (https://HOST:PORT)\n"
         "  --server-ca FILE     also trust the PEM certificates in FILE, for example a\n"
         "                       development server's self-signed certificate\n"
         "  --width W            window width in pixels (default 540)\n"
         "  --height H           window height in pixels (default 960)\n"
         "  --mute               play no sound\n"
         "  --ads fill=F,latency=S\n"
         "                       the stand-in ad network: share of ad loads that fill (0..1)\n"
         "                       and seconds a load takes (default: the settings asset's)\n"
         "  --attribution NAME   the install network the stand-in attribution reports\n"
         "                       (default FREE, an organic install; any other shows cash)\n"
         "  --data-dir DIR       keep the player's save data in DIR\n"
         "                       (default $XDG_DATA_HOME/jollop or ~/.local/share/jollop)\n"
         "  --screenshot FILE    render offscreen (no display needed) and write the last\n"
         "                       frame to FILE as a PNG, then exit; no sound is played\n"
         "  --after SECONDS      game time to run before the screenshot (default 1)\n"
         "  --tap X,Y            tap at window pixel X,Y (from the upper-left) during the\n"
         "                       screenshot run; repeatable. Taps are spread evenly over the\n"
         "                       run: tap i of n happens at (i+1)/(n+1) of SECONDS, pressed\n"
         "                       for one frame\n"
         "  --help               show this text\n"
         "\n"
         "Exit codes: 0 done, 1 the game could not start, 2 bad command line.\n";
}

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/jollop";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/jollop";
  return "jollop-data";
}

ParsedOptions ParseGameOptions(int argc, const char* const* argv) {
  ParsedOptions r;
  GameOptions& o = r.options;
  bool afterGiven = false;
  auto fail = [&r](std::string message) {
    r.status = ParsedOptions::Status::Error;
    r.message = std::move(message);
    return r;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string_view v;
    if (arg == "--help" || arg == "-h") {
      r.status = ParsedOptions::Status::Help;
      return r;
    } else if (arg == "--mute") {
      o.mute = true;
    } else if (arg == "--server") {
      if (!value(v) || v.empty()) return fail("--server needs an address such as https://localhost:8443");
      o.serverHost = std::string(v);
    } else if (arg == "--server-ca") {
      if (!value(v) || v.empty()) return fail("--server-ca needs a PEM certificate file");
      o.serverCa = std::string(v);
    } else if (arg == "--fps") {
      o.fps = true;
    } else if (arg == "--level") {
      if (!value(v)) return fail("--level needs a number");
      if (!ParseInt(v, o.level) || o.level < 1 || o.level > 200)
        return fail("--level must be a whole number from 1 to 200, not '" + std::string(v) + "'");
      o.levelGiven = true;
    } else if (arg == "--scene") {
      if (!value(v)) return fail("--scene needs a scene name");
      if (v != "HomeScene" && v != "LevelScene" && v != "GameScene")
        return fail("--scene must be HomeScene, LevelScene or GameScene, not '" + std::string(v) + "'");
      o.scene = std::string(v);
    } else if (arg == "--lang") {
      if (!value(v)) return fail("--lang needs a language code");
      if (LanguageNameOfCode(v).empty())
        return fail("--lang must be one of EN, CN, FR, GE, IT, RU, SP, PT, TA, TK, not '" + std::string(v) + "'");
      o.language = std::string(v);
    } else if (arg == "--width" || arg == "--height") {
      if (!value(v)) return fail(std::string(arg) + " needs a number of pixels");
      int px = 0;
      if (!ParseInt(v, px) || px < 64 || px > 8192)
        return fail(std::string(arg) + " must be a whole number of pixels from 64 to 8192, not '" + std::string(v) + "'");
      (arg == "--width" ? o.width : o.height) = px;
    } else if (arg == "--ads") {
      std::string error;
      if (!value(v)) return fail("--ads needs fill=F and/or latency=S");
      if (!ParseAdsValue(v, o, error)) return fail(error);
    } else if (arg == "--attribution") {
      if (!value(v) || v.empty()) return fail("--attribution needs a network name");
      o.attribution = std::string(v);
    } else if (arg == "--data-dir") {
      if (!value(v) || v.empty()) return fail("--data-dir needs a folder");
      o.dataDir = std::string(v);
    } else if (arg == "--screenshot") {
      if (!value(v) || v.empty()) return fail("--screenshot needs a file name");
      o.screenshotPath = std::string(v);
    } else if (arg == "--after") {
      if (!value(v)) return fail("--after needs a number of seconds");
      if (!ParseSeconds(v, o.screenshotAfter) || o.screenshotAfter < 0 || o.screenshotAfter > 3600)
        return fail("--after must be a number of seconds from 0 to 3600, not '" + std::string(v) + "'");
      afterGiven = true;
    } else if (arg == "--tap") {
      if (!value(v)) return fail("--tap needs a point X,Y");
      const auto comma = v.find(',');
      GameOptions::Tap t;
      if (comma == std::string_view::npos || !ParseInt(v.substr(0, comma), t.x) || !ParseInt(v.substr(comma + 1), t.y))
        return fail("--tap needs a point X,Y in whole pixels, not '" + std::string(v) + "'");
      o.taps.push_back(t);
    } else {
      return fail("unknown option '" + std::string(arg) + "'");
    }
  }
  if (o.levelGiven && !o.scene.empty() && o.scene != "GameScene")
    return fail("--level opens a level; it cannot go with --scene " + o.scene);
  if (!o.screenshot() && (afterGiven || !o.taps.empty())) return fail("--after and --tap need --screenshot FILE");
  for (const auto& t : o.taps)
    if (t.x < 0 || t.y < 0 || t.x >= o.width || t.y >= o.height)
      return fail("--tap " + std::to_string(t.x) + "," + std::to_string(t.y) + " is outside the " +
                  std::to_string(o.width) + "x" + std::to_string(o.height) + " window");
  return r;
}

}  // namespace jollop::app
