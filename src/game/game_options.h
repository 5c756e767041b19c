#pragma once
// The options of the `jollop` executable, read from its command line and then from the
// environment variables it documents. The game takes every setting from here: no part of it
// reads the environment.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jollop::app {

struct GameOptions {
  int level = 1;                 // --level N: the level to open (1..200)
  bool levelGiven = false;       // --level was given: start-up leads to that level's board
  std::string scene;             // --scene NAME: the scene start-up leads to (default HomeScene)
  std::string language;          // --lang CODE: EN, CN, FR, GE, IT, RU, SP, PT, TA or TK
  bool fps = false;              // --fps: the frames-per-second overlay
  // --seed N: the boards' chance starts from N, so the same taps play the same game (a
  // measurement or a screenshot run that must be repeatable); unset: seeded from the clock.
  std::optional<std::uint64_t> seed;
  std::string serverHost;        // --server URL (or JOLLOP_SERVER_HOST): the game server to talk to
  std::string serverCa;          // --server-ca PEM (or JOLLOP_SERVER_CA): extra certificates to trust
  // Secrets, only from the environment; empty: the settings asset's.
  std::string signingKey;        // JOLLOP_SIGNING_KEY: the key shared with the game server
  std::string adReceiptKey;      // JOLLOP_AD_RECEIPT_KEY: the stand-in ad network signs rewards with it
  std::string dataKey;           // JOLLOP_DATA_KEY: the key of the table resource
  int width = 540;               // --width W, --height H: window size (window units)
  int height = 960;
  bool mute = false;             // --mute: no sound at all
  // --ads fill=F,latency=S: the stand-in ad network's share of loads that fill (0..1) and its
  // load time in seconds; either may be left out. Unset: the settings asset's values.
  std::optional<double> adsFill, adsLatency;
  std::string attribution;       // --attribution NAME: the install network ("FREE": organic)
  std::string dataDir;           // --data-dir DIR: the player's save data (preferences, profile)
  std::string resourceDir;       // the shipped data folder in use (found at start, not a flag)
  // --screenshot FILE --after SECONDS [--tap X,Y ...]: render offscreen and write a PNG.
  std::string screenshotPath;
  double screenshotAfter = 1.0;
  struct Tap {
    int x = 0, y = 0;            // window pixels from the upper-left corner
  };
  std::vector<Tap> taps;

  bool screenshot() const { return !screenshotPath.empty(); }
};

struct ParsedOptions {
  enum class Status { Run, Help, Version, Error };
  Status status = Status::Run;
  GameOptions options;
  std::string message;  // the error, for Status::Error; the text to print for Help and Version
};

// Reads the command line (argv[0] is the program). The data directory is left empty when
// not given; the host's default (the desktop's XDG data folder) is the usual choice then.
ParsedOptions ParseGameOptions(int argc, const char* const* argv);
// The environment variables the game reads, each where the command line left its option
// empty: JOLLOP_SERVER_HOST, JOLLOP_SERVER_CA, JOLLOP_SIGNING_KEY, JOLLOP_AD_RECEIPT_KEY,
// JOLLOP_DATA_KEY. `lookup` answers a variable (null or empty: not set); the program passes
// std::getenv, a test a table.
using EnvironmentLookup = std::function<const char*(const char* name)>;
void ReadGameEnvironment(GameOptions& options, const EnvironmentLookup& lookup);

// The system language name a --lang code stands for ("CN" -> "ChineseSimplified"); empty
// for an unknown code.
std::string LanguageNameOfCode(std::string_view code);
// The --help text.
std::string GameUsage();

}  // namespace jollop::app
