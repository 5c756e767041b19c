// The `jollop` command line: help, bad flags (exit code 2) and an offscreen screenshot run
// with no display, plus the option parser's cases.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "game/game_options.h"
#include "platform/desktop/data_folder_lock.h"
#include "pixels.h"

namespace jollop::app {
namespace {

// A code of -1 means that the game could not be started or did not exit normally. It cannot be
// mistaken for the codes 0, 1 and 2 that the tests expect.
struct GameRun {
  int code = -1;
  std::string output;  // stdout and stderr
};

// Runs the real executable through the shell and waits for it to end. The arguments are pasted in
// as they are, so callers put their own quotes around paths.
GameRun RunGame(const std::string& args) {
  // No display and a silent audio driver: the command line must not need either.
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy '" + std::string(JOLLOP_GAME_EXE) +
                          "' " + args + " 2>&1";
  GameRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
  // pclose waits for the child and returns a wait status, not the exit code. Only a normal exit
  // carries a code, so an end by signal keeps -1.
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(JollopCommandLine, HelpListsTheOptionsAndBadFlagsExitWithTwo) {
  const GameRun help = RunGame("--help");
  EXPECT_EQ(help.code, 0);
  for (const char* flag : {"--level", "--width", "--height", "--mute", "--data-dir", "--screenshot", "--after", "--tap",
                           "--scene", "--lang", "--fps", "--seed"})
    EXPECT_NE(help.output.find(flag), std::string::npos) << flag;

  const GameRun bad = RunGame("--colour blue");
  // Code 2 is for a command line that cannot be understood. The message has to name the flag and
  // point to the help.
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.output.find("unknown option '--colour'"), std::string::npos) << bad.output;
  EXPECT_NE(bad.output.find("--help"), std::string::npos);
}

TEST(JollopCommandLine, ScreenshotRunsWithoutADisplay) {
  const std::string dir = frontend::testing::TempDir("cli");
  const std::string png = dir + "/shot.png";
  // The tap lands in the centre of the 270 x 480 window, and the picture is due 0.2 s into the
  // run.
  const GameRun r = RunGame("--width 270 --height 480 --data-dir '" + dir + "/data' --screenshot '" + png +
                        "' --after 0.2 --tap 135,240");
  ASSERT_EQ(r.code, 0) << r.output;
  SDL_Surface* s = IMG_Load(png.c_str());
  // Must stop here on failure, since the lines below read through the pointer.
  ASSERT_NE(s, nullptr) << IMG_GetError();
  EXPECT_EQ(s->w, 270);
  EXPECT_EQ(s->h, 480);
  // A blank or single-colour window would also have the right size. More than 100 colours shows
  // that a scene was drawn.
  EXPECT_GT(frontend::testing::DistinctColours(s), 100);
  SDL_FreeSurface(s);

  // A picture that cannot be written is an error, not a silent success.
  const GameRun unwritable = RunGame("--data-dir '" + dir + "/data' --screenshot '" + dir + "/no/such/dir/shot.png' --after 0");
  // The command line was valid, so this failure while running ends with 1 and not with 2.
  EXPECT_EQ(unwritable.code, 1);
  EXPECT_NE(unwritable.output.find("cannot write"), std::string::npos) << unwritable.output;
  std::filesystem::remove_all(dir);
}

// The board's pixels of a seeded screenshot run of level 1 (each run on a fresh data folder).
std::vector<unsigned char> SeededBoard(const std::string& dir, const std::string& seed) {
  const std::string png = dir + "/seed" + seed + ".png";
  const GameRun r = RunGame("--width 270 --height 480 --level 1 --seed " + seed + " --data-dir '" + dir + "/data" +
                            seed + "' --screenshot '" + png + "' --after 1.5");
  EXPECT_EQ(r.code, 0) << r.output;
  SDL_Surface* s = IMG_Load(png.c_str());
  // An unreadable picture gives an empty result, which the caller has to rule out before
  // comparing.
  if (!s) return {};
  // Converts to three bytes a pixel whatever format the PNG was loaded in, so that two runs can be
  // compared byte for byte.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
  std::vector<unsigned char> pixels;
  for (int y = 0; y < rgb->h; ++y) {
    // Rows are found by pitch, which may include padding. Only the w * 3 real bytes are copied,
    // 810 for a width of 270, so padding cannot make equal pictures differ.
    const auto* row = static_cast<const unsigned char*>(rgb->pixels) + y * rgb->pitch;
    pixels.insert(pixels.end(), row, row + rgb->w * 3);
  }
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(s);
  return pixels;
}

TEST(JollopCommandLine, TheSameSeedDealsTheSameBoard) {
  const std::string dir = frontend::testing::TempDir("cli-seed");
  const std::vector<unsigned char> first = SeededBoard(dir, "7"), again = SeededBoard(dir, "7"),
                                   other = SeededBoard(dir, "8");
  // Two failed runs would both be empty and so count as equal. This check keeps that from passing
  // as the same board.
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == again) << "seed 7 dealt two different boards";
  EXPECT_FALSE(first == other) << "seeds 7 and 8 dealt the same board";
  std::filesystem::remove_all(dir);
}

// The test process holds the lock itself while it starts the game on the same folder, which avoids
// having to time two games against each other. Leaving the inner block drops the lock, and the
// same command must then succeed.
TEST(JollopCommandLine, ASecondGameOnTheSameDataFolderIsRefusedClearly) {
  const std::string dir = frontend::testing::TempDir("cli-lock");
  {
    // A game running on the folder holds its lock.
    auto running = platform::desktop::DataFolderLock::Acquire(dir + "/data");
    ASSERT_TRUE(running.lock) << running.message;
    const GameRun second = RunGame("--data-dir '" + dir + "/data' --screenshot '" + dir + "/shot.png' --after 0");
    EXPECT_EQ(second.code, 1) << second.output;
    // The message has to name the folder, so a player with several of them knows which one is in
    // use.
    EXPECT_NE(second.output.find("already running on the data folder " + dir + "/data"), std::string::npos)
        << second.output;
    // The refusal comes before any picture is written.
    EXPECT_FALSE(std::filesystem::exists(dir + "/shot.png"));
  }
  // Once it has ended, the folder is free again.
  const GameRun next = RunGame("--data-dir '" + dir + "/data' --screenshot '" + dir + "/shot.png' --after 0");
  EXPECT_EQ(next.code, 0) << next.output;
  std::filesystem::remove_all(dir);
}

TEST(GameOptionsParser, ReadsFlagsAndRefusesBadOnes) {
  // Puts the program name first, as in a real argv, so each case lists only its flags. The vector
  // is gone when the call returns, but its entries point to string literals, which stay valid.
  auto parse = [](std::vector<const char*> args) {
    args.insert(args.begin(), "jollop");
    return ParseGameOptions(static_cast<int>(args.size()), args.data());
  };
  const ParsedOptions ok = parse({"--level", "12", "--width", "600", "--height", "1000", "--mute", "--data-dir", "/tmp/j",
                                  "--screenshot", "a.png", "--after", "2.5", "--tap", "10,20", "--tap", "30,40",
                                  "--seed", "18446744073709551615"});
  ASSERT_EQ(ok.status, ParsedOptions::Status::Run) << ok.message;
  EXPECT_EQ(ok.options.level, 12);
  EXPECT_EQ(ok.options.width, 600);
  EXPECT_EQ(ok.options.height, 1000);
  EXPECT_TRUE(ok.options.mute);
  EXPECT_EQ(ok.options.dataDir, "/tmp/j");
  EXPECT_EQ(ok.options.screenshotPath, "a.png");
  EXPECT_DOUBLE_EQ(ok.options.screenshotAfter, 2.5);
  // A repeated --tap adds to the list in the order given and does not replace the earlier one.
  ASSERT_EQ(ok.options.taps.size(), 2u);
  EXPECT_EQ(ok.options.taps[1].y, 40);
  // The largest 64-bit value still fits. One more, 18446744073709551616, is among the refused
  // values below.
  EXPECT_EQ(ok.options.seed, 18446744073709551615ULL);
  // Zero is a real seed. It differs from giving no seed at all, which leaves the option without a
  // value, as the defaults show.
  EXPECT_EQ(parse({"--seed", "0"}).options.seed, 0u);

  // An empty command line is valid and starts level 1 in a 540 x 960 window.
  const ParsedOptions defaults = parse({});
  EXPECT_EQ(defaults.status, ParsedOptions::Status::Run);
  EXPECT_EQ(defaults.options.level, 1);
  EXPECT_EQ(defaults.options.width, 540);
  EXPECT_EQ(defaults.options.height, 960);
  EXPECT_FALSE(defaults.options.screenshot());
  EXPECT_FALSE(defaults.options.seed.has_value());
  EXPECT_EQ(parse({"--help"}).status, ParsedOptions::Status::Help);

  const ParsedOptions screens = parse({"--scene", "LevelScene", "--lang", "TA", "--fps"});
  ASSERT_EQ(screens.status, ParsedOptions::Status::Run) << screens.message;
  EXPECT_EQ(screens.options.scene, "LevelScene");
  EXPECT_EQ(screens.options.language, "TA");
  EXPECT_TRUE(screens.options.fps);
  EXPECT_EQ(LanguageNameOfCode("CN"), "ChineseSimplified");
  for (const char* lang : {"EN", "CN", "FR", "GE", "IT", "RU", "SP", "PT", "TA", "TK"})
    EXPECT_FALSE(LanguageNameOfCode(lang).empty()) << lang;
  // A code in any case is the same language, and the options hold it in capitals.
  for (const auto& [typed, name] : std::vector<std::pair<const char*, const char*>>{
           {"fr", "French"}, {"Fr", "French"}, {"cn", "ChineseSimplified"}, {"tK", "Turkish"}}) {
    EXPECT_EQ(LanguageNameOfCode(typed), name) << typed;
    const ParsedOptions r = parse({"--lang", typed});
    ASSERT_EQ(r.status, ParsedOptions::Status::Run) << typed << ": " << r.message;
    std::string upper(typed);
    // toupper needs a value in the range of unsigned char, and a plain char may be negative, hence
    // the inner cast.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(r.options.language, upper);
  }
  // Covers an unknown scene, a flag without its value, an unknown language, a code that is too
  // short, and a level given together with HomeScene.
  for (std::vector<const char*> wrong : std::vector<std::vector<const char*>>{
           {"--scene", "StartScene"}, {"--scene"}, {"--lang", "JP"}, {"--lang", "e"}, {"--level", "3", "--scene", "HomeScene"}})
    EXPECT_EQ(parse(wrong).status, ParsedOptions::Status::Error) << wrong[0] << " " << (wrong.size() > 1 ? wrong[1] : "");

  // Numbers must be whole, in range and free of trailing text, so 3x and 201 both fail. --after
  // and --tap are refused without --screenshot. A tap at x = 600 misses the default width of 540,
  // and nan is not a usable time.
  const std::vector<std::vector<const char*>> bad = {
      {"--level"},           {"--level", "0"},          {"--level", "201"},      {"--level", "3x"},
      {"--width", "-5"},     {"--height", "huge"},      {"--after", "1"},        {"--tap", "1,1"},
      {"--screenshot", "a.png", "--tap", "1;1"},        {"--screenshot", "a.png", "--tap", "600,10"},
      {"--screenshot", "a.png", "--after", "nan"},      {"--screenshot"},        {"-x"},
      {"--seed"},            {"--seed", "-1"},          {"--seed", "4x"},        {"--seed", "18446744073709551616"},
  };
  for (const auto& args : bad) {
    const ParsedOptions r = parse(args);
    EXPECT_EQ(r.status, ParsedOptions::Status::Error) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    // Every refusal carries a message, so the player is not left with a bare exit code.
    EXPECT_FALSE(r.message.empty());
  }
}

TEST(GameOptionsParser, ReadsTheStandInServiceFlags) {
  auto parse = [](std::vector<const char*> args) {
    args.insert(args.begin(), "jollop");
    return ParseGameOptions(static_cast<int>(args.size()), args.data());
  };
  // An option that was not given stays nullopt, which is different from an explicit 0: latency=0
  // sets the latency and leaves the fill unset. The two parts may come together or alone.
  const struct {
    std::vector<const char*> args;
    std::optional<double> fill, latency;
    const char* attribution;
  } good[] = {
      {{"--ads", "fill=0.8,latency=1.5"}, 0.8, 1.5, ""},
      {{"--ads", "latency=0"}, std::nullopt, 0.0, ""},
      {{"--ads", "fill=0", "--attribution", "example_paid"}, 0.0, std::nullopt, "example_paid"},
      {{}, std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : good) {
    const ParsedOptions r = parse(c.args);
    ASSERT_EQ(r.status, ParsedOptions::Status::Run) << r.message;
    EXPECT_EQ(r.options.adsFill, c.fill);
    EXPECT_EQ(r.options.adsLatency, c.latency);
    EXPECT_EQ(r.options.attribution, c.attribution);
  }
  // The fill must lie between 0 and 1. Unknown names, a name given twice, a name without a value
  // and an empty list are errors too, so a typing slip is not silently ignored.
  const std::vector<std::vector<const char*>> bad = {
      {"--ads"}, {"--ads", ""}, {"--ads", "fill=1.2"}, {"--ads", "fill=-0.1"}, {"--ads", "latency=x"},
      {"--ads", "speed=2"}, {"--ads", "fill=0.5,fill=0.6"}, {"--ads", "fill"}, {"--attribution"},
  };
  for (const auto& args : bad) {
    const ParsedOptions r = parse(args);
    EXPECT_EQ(r.status, ParsedOptions::Status::Error) << (args.size() > 1 ? args[1] : args[0]);
    EXPECT_FALSE(r.message.empty());
  }
}

// The environment fills what the command line left empty, and only with a non-empty value;
// the variables come through the lookup, so the test sets none in the process.
TEST(GameOptionsParser, TheEnvironmentFillsOnlyWhatTheCommandLineLeftEmpty) {
  // Holds an empty variable and an unrelated one besides the useful ones, to show that the first
  // counts as unset and the second does not end up as the data folder.
  const std::map<std::string, std::string> environment = {
      {"JOLLOP_SERVER_HOST", "https://env.example"}, {"JOLLOP_SERVER_CA", "/env/ca.pem"},
      {"JOLLOP_SIGNING_KEY", "env-signing-key-1"},   {"JOLLOP_AD_RECEIPT_KEY", ""},
      {"JOLLOP_DATA_KEY", "an environment key of 32 chars!!"}, {"HOME", "/home/someone"}};
  // Answers like getenv: a null pointer for an unknown name, otherwise text owned by the map,
  // which outlives each call.
  const EnvironmentLookup lookup = [&environment](const char* name) -> const char* {
    auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
  };
  // Each setting is decided on its own: a host given by flag still leaves the certificate path to
  // the environment, and the other way round.
  const struct {
    std::vector<const char*> args;
    const char* serverHost;
    const char* serverCa;
  } cases[] = {
      {{}, "https://env.example", "/env/ca.pem"},
      {{"--server", "https://flag.example"}, "https://flag.example", "/env/ca.pem"},
      {{"--server-ca", "/flag/ca.pem"}, "https://env.example", "/flag/ca.pem"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> args = c.args;
    args.insert(args.begin(), "jollop");
    ParsedOptions r = ParseGameOptions(static_cast<int>(args.size()), args.data());
    ASSERT_EQ(r.status, ParsedOptions::Status::Run) << r.message;
    // Must come after parsing, because it fills only fields that are still empty. In the second
    // case the flag's host stays and /env/ca.pem is added.
    ReadGameEnvironment(r.options, lookup);
    EXPECT_EQ(r.options.serverHost, c.serverHost);
    EXPECT_EQ(r.options.serverCa, c.serverCa);
    EXPECT_EQ(r.options.signingKey, "env-signing-key-1");
    EXPECT_EQ(r.options.adReceiptKey, "") << "an empty variable is not set";
    EXPECT_EQ(r.options.dataKey, "an environment key of 32 chars!!");
    EXPECT_EQ(r.options.dataDir, "") << "the data folder's default is the platform's, not read here";
  }
  // With no variables at all the lookup returns null every time, and the fields stay empty.
  GameOptions none;
  ReadGameEnvironment(none, [](const char*) -> const char* { return nullptr; });
  EXPECT_EQ(none.serverHost, "");
  EXPECT_EQ(none.signingKey, "");
}

}  // namespace
}  // namespace jollop::app
