#pragma once
// Fading scene changes: a full-screen colour fades in over half the duration, the target
// scene loads under it, and it fades out over the other half.
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace jollop::progress {

class SceneTransition : public engine::CloneableComponent<SceneTransition> {
 public:
  std::string scene = "<Insert scene name>";
  float duration = 1.0f;
  engine::Color color = engine::Color::Black();
  void PerformTransition();
};

class Transition : public engine::Component {
 public:
  static void LoadLevel(const std::string& level, float duration, engine::Color fadeColor);
  // The overlay surface the running fade draws on (null when none runs).
  static engine::Node* overlay();

  std::string level;
  float duration = 1;
  engine::Color fadeColor = engine::Color::Black();

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  engine::Routine Run();
  engine::Node* overlay_ = nullptr;
};

}  // namespace jollop::progress
