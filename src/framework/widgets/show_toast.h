#pragma once
// A toast line: the text fades in over 0.5 s, holds for whole seconds, fades out over 0.5 s
// and hides again with the colour it had. The sequence runs on the framework root object,
// so it outlives the screen that asked for it.
#include <string>

#include "engine/core/component.h"
#include "engine/core/node_handle.h"
#include "engine/core/routine.h"
#include "engine/ui.h"

namespace jollop::framework {

class ShowToast : public engine::Component {
 public:
  static ShowToast* Instance();
  engine::Text* txt = nullptr;

  void showToast(const std::string& text, int duration);
  // Where the sequence runs (the framework root); null: on the toast itself.
  static void SetRunner(engine::Component* runner);

  static engine::Routine fadeInAndOut(engine::Text* text, bool fadeIn, float duration);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  static engine::Routine Sequence(engine::Text* text, engine::NodeHandle node, std::string message, int duration);
};

}  // namespace jollop::framework
