/*
 * Keeps one camera component reachable through a global pointer and turns mode requests into
 * stored state and timed routines. Creation finds the engine camera and derives the world extents,
 * and start measures them again. A shake copies its config, enters Shake mode and waits; a zoom
 * waits its own time and resets the time scale. Both end in FollowTarget, the mode SetOrthSize
 * requires.
 */
#include "framework/camera/camera_move.h"

#include <algorithm>

#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/core/node.h"
#include "engine/render/sprite.h"

namespace jollop::framework {
namespace {
CameraMove* g_instance = nullptr;
engine::InstanceReset g_reset([] { g_instance = nullptr; });
}  // namespace

CameraMove* CameraMove::Instance() { return g_instance; }

void CameraMove::OnCreate() {
  g_instance = this;
  camera_ = node().GetComponent<engine::Camera>();
  if (camera_) camera_->orthographicSize = 3.9f;
  cameraPositionZ_ = node().localPosition().z;
  const float w = static_cast<float>(host().screenWidth()), h = static_cast<float>(host().screenHeight());
  // Half the height-to-width ratio: 1080 by 1920 gives about 0.89. A zero width gives 0 instead of
  // a division by zero.
  orthFractor_ = w > 0 ? h / w * 0.5f : 0;
  // Must precede the limits below, which use the width it stores. With x at 0 and a width of 4.4
  // they become -1.7 and 1.7.
  Measure();
  goldDividingLine_ = 1.5f;
  const float x = node().position().x;
  screenLimitation_ = {x - screenWidthInWorld_ / 2 + 0.5f, x + screenWidthInWorld_ / 2 - 0.5f};
}

void CameraMove::OnStart() { Measure(); }

void CameraMove::Measure() {
  const float size = camera_ ? camera_->orthographicSize : 3.9f;
  const float aspect = camera_ ? camera_->aspect()
                               : static_cast<float>(host().screenWidth()) / static_cast<float>(std::max(host().screenHeight(), 1));
  screenHeightInWorld_ = 2 * size;
  screenWidthInWorld_ = screenHeightInWorld_ * aspect;
}

void CameraMove::OnDestroy() {
  // A camera created later may already hold the pointer, so it is cleared only if it still points
  // here.
  if (g_instance == this) g_instance = nullptr;
}

void CameraMove::Destroy() {
  if (g_instance == this) g_instance = nullptr;
  host().Destroy(*this);
}

void CameraMove::SetCameraMode(CameraMode mode, engine::Node* target) {
  cameraMode_ = mode;
  switch (mode) {
    case CameraMode::Zoom:
      target_ = target;
      StartRoutine(ZoomSequence());
      break;
    case CameraMode::Shake:
      shakeStartPosition_ = node().position();
      shakeTime_ = cameraShakeConfig_.shakeTime;
      break;
    case CameraMode::FollowTarget:
      target_ = target;
      orthSize_ = moveToPlayerConfig.orthogMin;
      break;
    default:
      break;
  }
}

void CameraMove::SetCameraSmallShake() {
  // Copied before the routine starts, because entering Shake mode reads shakeTime from this copy.
  cameraShakeConfig_ = smallCameraShakeConfig;
  StartRoutine(ShakeSequence());
}

void CameraMove::setCameraBigShake() {
  cameraShakeConfig_ = bigCameraShakeConfig;
  StartRoutine(ShakeSequence());
}

void CameraMove::SetOrthSize(float size) {
  if (cameraMode_ != CameraMode::FollowTarget) return;
  // With limits 3.9 and 4.9, a size of 0.9 stores 4.41, while 0.5 gives 2.45 and is raised to 3.9.
  orthSize_ = std::clamp(moveToPlayerConfig.orthogMax * size, moveToPlayerConfig.orthogMin, moveToPlayerConfig.orthogMax);
}

engine::Routine CameraMove::ShakeSequence() {
  SetCameraMode(CameraMode::Shake);
  co_await engine::Wait(shakeTime_);
  cameraMode_ = CameraMode::FollowTarget;
  orthSize_ = moveToPlayerConfig.orthogMin;
}

engine::Routine CameraMove::ZoomSequence() {
  co_await engine::Wait(zoomConfig.zoomTime);
  host().time().set_timeScale(1);
  cameraMode_ = CameraMode::FollowTarget;
}

}  // namespace jollop::framework
