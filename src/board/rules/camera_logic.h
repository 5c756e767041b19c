#pragma once
// The board camera's orthographic half-height for the board's width and the screen.
#include "board/rules/game_model.h"

namespace jollop::board {

class BoardPresenter;

class CameraLogic {
 public:
  CameraLogic(GameModel& model, BoardPresenter* presenter) : model_(model), presenter_(presenter) {}

  // Sets the camera for a board of total width `totalWidth` (W of the board build).
  float SetZoomByTileWidth(float totalWidth);

  // Half-height for width W, zoom z and a screen of ws x hs pixels.
  static float HalfHeight(float totalWidth, float zoom, int screenWidth, int screenHeight);

 private:
  GameModel& model_;
  BoardPresenter* presenter_;
};

}  // namespace jollop::board
