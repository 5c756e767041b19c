#pragma once
// Small boards drawn as text, a presenter that records what the rules show, and a session
// that runs a board on the logic driver with an in-memory preferences store.
#include <memory>
#include <string>
#include <vector>

#include "board/bots/board_driver.h"
#include "board/level/level.h"
#include "board/bots/memory_preferences.h"
#include "platform/platform.h"

namespace jollop::board::test {

// A level of the board drawn as rows (the rules' text form, board/rules/board_text.h), with
// plain test defaults: ten moves, an open goal, every booster offered.
Level MakeLevel(const std::vector<std::string>& rows, const std::vector<std::string>& ice = {});

// The kind letter of a cell's piece, ' ' for an empty cell.
char CellChar(const GameModel& model, int x, int y);
// The board drawn as rows, as MakeLevel reads them.
std::vector<std::string> Rows(const GameModel& model);

struct Recorder : BoardPresenter {
  std::vector<std::string> sounds, triggers, popups, limitTexts, scoreTexts, floatTexts;
  std::vector<std::pair<TileEntity*, Vec2>> placed, moved;
  std::vector<Vec2> backgrounds;
  std::vector<WinPopupSetup> winSetups;
  float cameraHalfHeight = 0;
  int goalUpdates = 0;

  void PlaySound(std::string_view n) override { sounds.emplace_back(n); }
  void TriggerAnimation(TileEntity& p, std::string_view t) override {
    triggers.push_back(std::string(t) + "@" + std::to_string(p.id));
  }
  void PlacePiece(TileEntity& p, Vec2 pos) override { placed.emplace_back(&p, pos); }
  void MovePiece(TileEntity& p, Vec2 to, float) override { moved.emplace_back(&p, to); }
  void AddBackgroundTile(Vec2 pos) override { backgrounds.push_back(pos); }
  void SetCameraHalfHeight(float h) override { cameraHalfHeight = h; }
  void SetLimitText(std::string_view t) override { limitTexts.emplace_back(t); }
  void SetScoreText(std::string_view t) override { scoreTexts.emplace_back(t); }
  void ShowScoreText(std::string_view t, Vec2) override { floatTexts.emplace_back(t); }
  void UpdateGoals(const GameState&) override { ++goalUpdates; }
  void OpenWinPopup(std::string_view p, const WinPopupSetup& s) override {
    popups.emplace_back(p);
    winSetups.push_back(s);
  }
  void OpenDollarPopup(std::string_view p, float) override { popups.emplace_back(p); }
  void OpenLosePopup(std::string_view p) override { popups.emplace_back(p); }
  void OpenPopup(std::string_view p) override { popups.emplace_back(p); }
  void OpenBuyBoostersPopup(std::string_view p, BoosterType) override { popups.emplace_back(p); }
  void OpenLevelGoalsPopup(std::string_view p,
                           const std::vector<std::shared_ptr<const Goal>>&) override {
    popups.emplace_back(p);
  }
  int Count(const std::vector<std::string>& list, std::string_view value) const {
    int n = 0;
    for (const auto& s : list) n += s == value ? 1 : 0;
    return n;
  }
};

// A board on the logic driver. Play starts at once unless `startPlay` is false.
struct Session {
  explicit Session(Level level, GameConfiguration config = {}, std::uint64_t seed = 1,
                   bool startPlay = true);
  ~Session();

  GameModel& model() { return driver->model(); }
  GameFlow& flow() { return driver->flow(); }
  // Taps a cell (no time passes).
  void Tap(int x, int y) { driver->Tap(x, y); }
  // Taps a cell and lets the board settle completely.
  void TapAndSettle(int x, int y) {
    driver->Tap(x, y);
    driver->Advance(1.5);
  }
  void Advance(double s) { driver->Advance(s); }
  char At(int x, int y) { return CellChar(model(), x, y); }

  MemoryPreferences prefs;
  Recorder recorder;
  BoardEnvironment environment;
  std::unique_ptr<BoardDriver> driver;
};

// A configuration with plain scores: every piece 10, ice 20.
GameConfiguration PlainConfig();

}  // namespace jollop::board::test
