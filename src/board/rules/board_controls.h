#pragma once
// What the popups and bars over a board in play may read from it and ask of it: the level,
// its configuration and the state of play to show; starting, continuing, replaying or
// passing the level; the win popup after a reward; the HUD's pass-level button and booster
// stock. The board scene implements it and the game's board parts hand it to what they open
// over the board, so those never depend on the scene itself. Every step does nothing while
// the board is not built yet.
#include "board/level/game_configuration.h"
#include "board/level/level.h"
#include "board/rules/board_types.h"
#include "board/rules/game_state.h"

namespace jollop::board {

class BoardControls {
 public:
  virtual ~BoardControls() = default;

  virtual const Level& PlayedLevel() const = 0;
  virtual const GameConfiguration& Configuration() const = 0;
  virtual const GameState& State() const = 0;
  // Whether the level in play is won (its rewards are stored by then).
  virtual bool Won() const = 0;

  // Play begins (the goals popup went); nothing once it has begun.
  virtual void StartPlay() = 0;
  // A lost board goes on with the configuration's extra moves, or extra time on a time level.
  virtual void ContinuePlay() = 0;
  // The level starts again on a fresh board.
  virtual void ReplayLevel() = 0;
  // The level counts as won without more play (the pass-level offer was taken).
  virtual void PassLevel() = 0;
  // The win popup of the won board (after the dollar reward of the level).
  virtual void ShowWinPopup() = 0;
  // The HUD's pass-level button shows at once.
  virtual void ShowPassLevelButton() = 0;
  // The booster bar shows `amount` of `type` in stock.
  virtual void ShowBoosterStock(BoosterType type, int amount) = 0;
};

}  // namespace jollop::board
