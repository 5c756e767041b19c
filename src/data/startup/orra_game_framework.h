#pragma once
// The framework root: one component on the persistent root object "OrraFramework". Its
// start-up routine loads the tables and saves, reads the settings asset, runs the registered
// start-up steps (the server time), starts the registered long-lived services in their fixed
// order (the claim timers first) and loads the texts, then calls back.
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "platform/files.h"

namespace jollop::data {

// Start-up stopped because the saves could not be read or written in `folder`.
struct StorageFault {
  std::string folder;
  platform::FileStore::WriteProblem problem = platform::FileStore::WriteProblem::Failing;
  std::string message;  // for the log
};

class OrraGameFramework : public engine::Component {
 public:
  // Made on first use: "OrraFramework", kept across scene loads, 60 frames per second,
  // screen kept awake.
  static OrraGameFramework& Instance();
  static bool Exists();

  // Starts the start-up routine and returns at once. When the saves cannot be read or
  // written, start-up undoes what it did (the tables and saves are dropped) and calls
  // `storageFault` instead; Init may then run again.
  void Init(std::function<void()> finishCallback, std::function<void(const StorageFault&)> storageFault = {});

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

  // Saves that failed in play are tried again this often.
  static constexpr float kSaveRetrySeconds = 3.0f;

 protected:
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  engine::Routine Do(std::function<void()> finishCallback, std::function<void(const StorageFault&)> storageFault);
  bool finished_ = false;
  float retryClock_ = 0;
};

}  // namespace jollop::data
