/*
 * Drives the start screen: OnStart looks up the spinner and progress text and starts the framework
 * with Init as its finish callback. Init begins loading the next scene, and OnUpdate does nothing
 * until that load exists. StartFramework hides its play button and button group until InitFinish
 * shows them.
 */
#include "data/start_scene_manager.h"

#include <cfenv>
#include <cmath>

#include "data/orra_game_framework.h"
#include "engine/host.h"
#include "engine/node.h"
#include "platform/platform.h"

namespace jollop::data {

std::string StartSceneManager::ProgressText(float progress) {
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  const double percent = std::nearbyint(static_cast<double>(progress) * 100.0);
  // 0.125 gives 12.5 and so "12%", while 0.375 gives 37.5 and so "38%".
  return std::to_string(static_cast<long long>(percent)) + "%";
}

void StartSceneManager::OnStart() {
  if (engine::Node* n = host().Find("startview/loading/load")) spinner_ = n;
  if (engine::Node* n = host().Find("startview/loading/progress")) progress_ = n->GetComponent<engine::Text>();
  OrraGameFramework::Instance().Init([this] { Init(); });
}

void StartSceneManager::Init() {
  pending_ = host().LoadSceneAsync(nextScene);
  pending_->allowSceneActivation = true;
  if (attributionObject) attributionObject->SetActive(true);
}

void StartSceneManager::OnUpdate() {
  if (!pending_) return;
  // The step is per update, not per second, so the spin follows the frame rate.
  if (spinner_) spinner_->set_localRotation(spinner_->localRotation() - 20);
  if (progress_) progress_->text = ProgressText(pending_->progress());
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
