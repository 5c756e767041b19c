#pragma once
// The framework root: one component on the persistent root object "OrraFramework". Its
// start-up routine loads the tables and saves, reads the settings asset, runs the registered
// start-up steps (the server time), starts the registered long-lived services in their fixed
// order (the claim timers first) and loads the texts, then calls back.
#include <functional>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace jollop::data {

class OrraGameFramework : public engine::Component {
 public:
  // Made on first use: "OrraFramework", kept across scene loads, 60 frames per second,
  // screen kept awake.
  static OrraGameFramework& Instance();
  static bool Exists();

  // Starts the start-up routine and returns at once.
  void Init(std::function<void()> finishCallback);

  // Service components added to the root in step 2, in this order; each is called with the
  // root node. Later parts of the game register theirs (audio, network, server, rating).
  using ServiceFactory = std::function<void(engine::Node& root)>;
  static void RegisterService(int order, ServiceFactory factory);

  // Steps that may take frames (the server time), run in this order after the settings
  // asset is read and before the services; a step calls `done` when it has finished,
  // at once or frames later, and start-up waits for it.
  using StartupStep = std::function<void(std::function<void()> done)>;
  static void RegisterStartupStep(int order, StartupStep step);

  bool finished() const { return finished_; }

 protected:
  void OnDestroy() override;

 private:
  engine::Routine Do(std::function<void()> finishCallback);
  bool finished_ = false;
};

}  // namespace jollop::data
