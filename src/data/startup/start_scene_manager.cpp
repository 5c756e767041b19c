#include "data/startup/start_scene_manager.h"

#include <cfenv>
#include <cmath>
#include <utility>

#include "data/localisation/lt_localization.h"
#include "data/startup/orra_game_framework.h"
#include "data/utility.h"
#include "engine/core/host.h"
#include "framework/views/ui_manager.h"
#include "engine/core/node.h"
#include "platform/platform.h"

namespace jollop::data {

std::string StartSceneManager::ProgressText(float progress) {
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  const double percent = std::nearbyint(static_cast<double>(progress) * 100.0);
  return std::to_string(static_cast<long long>(percent)) + "%";
}

void StartSceneManager::OnStart() {
  if (engine::Node* n = host().Find("startview/loading/load")) spinner_ = n;
  if (engine::Node* n = host().Find("startview/loading/progress")) progress_ = n->GetComponent<engine::Text>();
  OrraGameFramework::Instance().Init([this] { Init(); });
}

void StartSceneManager::Init() {
  // The view layer's random tags come from the utility library.
  framework::UIType::SetRandomText([](int length) { return Utility::GetRnd(length, true, true, true, true); });
  framework::UIManager::Instance().Init();
  pending_ = host().LoadSceneAsync(nextScene);
  pending_->allowSceneActivation = true;
  if (attributionObject) attributionObject->SetActive(true);
  if (onStartUpDone) std::exchange(onStartUpDone, nullptr)();
}

void StartSceneManager::OnUpdate() {
  if (!pending_) return;
  if (spinner_) spinner_->set_localRotation(spinner_->localRotation() - 20);
  if (progress_) progress_->text = ProgressText(pending_->progress());
}

void BuildStartScene(engine::Scene& scene, const std::string& nextScene, const StartSceneDecoration& decorate) {
  engine::Node& view = scene.CreateRoot("startview");
  view.AddComponent<engine::CanvasScaler>();
  view.AddComponent<engine::Canvas>();
  engine::Node& bg = engine::CreateUINode(view, "Background");
  bg.StretchToParent();
  auto& bgImage = bg.AddComponent<engine::Image>();
  bgImage.sprite = "UI/Background";
  bgImage.raycastTarget = false;
  engine::Node& title = engine::CreateUINode(view, "Title", {900, 220});
  title.rect().anchoredPosition = {0, 350};
  auto& titleText = title.AddComponent<engine::Text>();
  titleText.text = "Jollop";
  titleText.fontSize = 160;
  engine::Node& loading = engine::CreateUINode(view, "loading", {600, 400});
  loading.rect().anchoredPosition = {0, -350};
  engine::Node& spinner = engine::CreateUINode(loading, "load", {140, 140});
  spinner.rect().anchoredPosition = {0, 60};
  spinner.AddComponent<engine::Image>().sprite = "UI/Icon_Settings";
  engine::Node& progress = engine::CreateUINode(loading, "progress", {400, 90});
  progress.rect().anchoredPosition = {0, -80};
  auto& progressText = progress.AddComponent<engine::Text>();
  progressText.text = LTLocalization::GetText(text_key::kLoading);
  progressText.fontSize = 56;
  auto& manager = scene.CreateRoot("StartSceneManager").AddComponent<StartSceneManager>();
  manager.nextScene = nextScene;
  if (decorate) decorate(loading, manager);
}

void StartFramework::OnStart() {
  host().DontDestroyOnLoad(node());
  if (playButton) playButton->SetActive(false);
  if (buttonGroup) buttonGroup->SetActive(false);
}

void StartFramework::InitFinish() {
  if (playButton) playButton->SetActive(true);
  if (buttonGroup) buttonGroup->SetActive(true);
}

void StartFramework::ClearData() { platform::Prefs().SetInt("num_coins", 0); }

}  // namespace jollop::data
