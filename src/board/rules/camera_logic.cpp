/*
 * Turns a board width and the screen shape into the camera's half-height, passes it to the
 * presenter if there is one, and returns it.
 */
#include "board/rules/camera_logic.h"

#include "board/rules/board_presenter.h"

namespace jollop::board {

float CameraLogic::HalfHeight(float totalWidth, float zoom, int screenWidth, int screenHeight) {
  const double ws = screenWidth;
  const double hs = screenHeight;
  const double a = ws / hs;
  const double w = totalWidth;
  // A 1080 by 1920 screen has a ratio of exactly 0.5625: width 9 at zoom 1 gives 8.
  if (a <= 0.5625) return static_cast<float>(w * zoom * (hs / ws) * 0.5);
  const double f = a <= 0.74963397 ? 1.0687531 : 2.335135;
  return static_cast<float>(w * (zoom + (a - 0.5625) * f) * (hs / ws) * 0.5);
}

float CameraLogic::SetZoomByTileWidth(float totalWidth) {
  const float zoom = model_.gameConfig.GetZoomLevel(model_.screenWidth, model_.screenHeight);
  const float half = HalfHeight(totalWidth, zoom, model_.screenWidth, model_.screenHeight);
  if (presenter_ != nullptr) presenter_->SetCameraHalfHeight(half);
  return half;
}

}  // namespace jollop::board
