#pragma once
// The first scene's controller: brings up the framework root, then loads the next scene
// (the home scene) and shows the load progress with a spinner.
#include <functional>
#include <memory>
#include <string>

#include "data/startup/orra_game_framework.h"
#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "engine/ui.h"

namespace jollop::data {

class StartSceneManager : public engine::Component {
 public:
  std::string nextScene = "HomeScene";
  engine::Node* attributionObject = nullptr;  // activated once start-up is done
  // Runs once start-up is done, as the next scene is requested (stops the start-up spinner).
  std::function<void()> onStartUpDone;

  engine::Node* spinner() const { return spinner_; }
  engine::Text* progressText() const { return progress_; }
  const std::shared_ptr<engine::AsyncOperation>& pendingLoad() const { return pending_; }

  // The finish step of start-up: requests the next scene.
  void Init();
  // Start-up could not use the data folder: the loading view gives way to a screen that
  // names the folder and the cause, with Retry (start-up again) and Quit.
  void ShowStorageProblem(const StorageFault& fault);
  // Retry on that screen.
  void Retry();
  // "90%" for 0.9: the progress times 100, halves rounded to even, then "%".
  static std::string ProgressText(float progress);

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  void StartUp();
  engine::Node* spinner_ = nullptr;
  engine::Node* problem_ = nullptr;
  engine::Node* loading_ = nullptr;
  engine::Text* progress_ = nullptr;
  std::shared_ptr<engine::AsyncOperation> pending_;
};

// The first scene's layout: a canvas with the background, the title and the loading view
// ("startview/loading/load" spinner, "startview/loading/progress" text), and the controller
// that leads on to `nextScene`. `decorate`, when given, adds to the loading view what the
// layers above the data layer show there (the counting spinner of start-up).
using StartSceneDecoration = std::function<void(engine::Node& loadingView, StartSceneManager& manager)>;
void BuildStartScene(engine::Scene& scene, const std::string& nextScene, const StartSceneDecoration& decorate = {});

// An optional start panel: its play button and button group show once start-up is done.
class StartFramework : public engine::Component {
 public:
  engine::Node* playButton = nullptr;
  engine::Node* buttonGroup = nullptr;
  void InitFinish();
  void ClearData();

 protected:
  void OnStart() override;
};

}  // namespace jollop::data
