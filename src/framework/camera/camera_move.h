/*
 * Declares the camera modes, three plain config structs and the component that ties them together.
 * Callers adjust the public configs, request a mode and read the outcome through the getters,
 * while the private measuring method and routines keep the values behind those getters up to date.
 */
#pragma once
// The framework's camera component: fixes the orthographic size at start, measures the
// visible world and keeps a camera mode (follow, shake, zoom) with its timed sequences.
// It moves nothing by itself; its state is for other code to read.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace jollop::engine { class Camera; class Node; }

namespace jollop::framework {

// TwoPlayerDuel, ShootKnife and None are just stored by SetCameraMode; the other three also set up
// a target, a size or a shake.
enum class CameraMode : int { None = 0, FollowTarget = 1, Shake = 2, Zoom = 3, TwoPlayerDuel = 4, ShootKnife = 5 };

struct CameraMoveToPlayerConfig {
  float speedLerp = 0.2f, orthogMin = 3.9f, orthogMax = 4.9f, yMin = 0, yMax = 0, xMin = -130, xMax = 130;
};
struct ZoomConfig {
  float zoomSpeed = 0.2f, zoomTime = 1, timeScale = 0.5f, orthogMin = 3.9f, orthogMax = 4.9f;
};
struct CameraShakeConfig {
  float shakeTime = 0, shakeAmount = 0, decreaseFactor = 0;
};

class CameraMove : public engine::Component {
 public:
  static CameraMove* Instance();

  CameraMoveToPlayerConfig moveToPlayerConfig;
  // Both start zeroed, so a shake waits zero seconds until shakeTime is set.
  CameraShakeConfig smallCameraShakeConfig, bigCameraShakeConfig;
  ZoomConfig zoomConfig;

  void SetCameraMode(CameraMode mode, engine::Node* target = nullptr);
  void SetCameraSmallShake();
  void setCameraBigShake();
  void SetOrthSize(float size);
  void Destroy();

  CameraMode cameraMode() const { return cameraMode_; }
  // Holds two x coordinates, not a point: x is the left limit and y the right one, each half a
  // unit inside the visible edge as measured at creation.
  engine::Vec2 ScreenLimitation() const { return screenLimitation_; }
  engine::Camera* MainCamera() const { return camera_; }
  float ScreenWidthInWorld() const { return screenWidthInWorld_; }
  float ScreenHeightInWorld() const { return screenHeightInWorld_; }
  float GoldDividingLine() const { return goldDividingLine_; }
  float orthSize() const { return orthSize_; }
  float orthFractor() const { return orthFractor_; }
  engine::Node* targetTransform() const { return target_; }

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void Measure();
  engine::Routine ShakeSequence();
  engine::Routine ZoomSequence();

  CameraMode cameraMode_ = CameraMode::None;
  engine::Vec2 screenLimitation_{0, 0};
  engine::Camera* camera_ = nullptr;
  // Not owned. A FollowTarget or Zoom request made without a target sets it to null.
  engine::Node* target_ = nullptr;
  float cameraPositionZ_ = 0, orthSize_ = 0, orthFractor_ = 0, shakeTime_ = 0;
  engine::Vec3 shakeStartPosition_{};
  // Working copy of the small or big config, chosen just before a shake starts.
  CameraShakeConfig cameraShakeConfig_;
  float screenWidthInWorld_ = 0, screenHeightInWorld_ = 0, goldDividingLine_ = 0;
};

}  // namespace jollop::framework
