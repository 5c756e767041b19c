/*
 * Runs the start screen up to the loading of the next scene. OnStart finds the loading nodes, and
 * StartUp gives the framework two callbacks: Init for success and ShowStorageProblem for saves
 * that cannot be read or written. The problem panel's retry button leads back to StartUp, so the
 * two can alternate until start-up succeeds or the player quits. Once Init has begun the scene
 * load, OnUpdate shows its progress. BuildStartScene creates the nodes under the names the manager
 * looks up.
 */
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
  // The cast drops the decimals to_string would print for a double: 0.625 gives 62.5, rounds to 62
  // and becomes "62%".
  return std::to_string(static_cast<long long>(percent)) + "%";
}

void StartSceneManager::OnStart() {
  if (engine::Node* n = host().Find("startview/loading/load")) spinner_ = n;
  if (engine::Node* n = host().Find("startview/loading/progress")) progress_ = n->GetComponent<engine::Text>();
  StartUp();
}

// Shared by the first start and Retry. A missing settings asset ends the framework's routine with
// neither callback run, so the loading view then stays up.
void StartSceneManager::StartUp() {
  OrraGameFramework::Instance().Init([this] { Init(); }, [this](const StorageFault& fault) { ShowStorageProblem(fault); });
}

namespace {

// Picks the text key for the cause. NotAFolder, for example, gives kStorageNotAFolder on a disk
// but the general kStorageBrowserFailing in a browser.
std::string_view CauseKey(platform::FileStore::WriteProblem problem, bool browser) {
  using P = platform::FileStore::WriteProblem;
  if (browser) {
    // A browser's storage has no folders: a path that is not one cannot happen there.
    if (problem == P::Full) return text_key::kStorageBrowserFull;
    if (problem == P::Denied) return text_key::kStorageBrowserDenied;
    return text_key::kStorageBrowserFailing;
  }
  switch (problem) {
    case P::Full:
      return text_key::kStorageFull;
    case P::Denied:
      return text_key::kStorageDenied;
    case P::NotAFolder:
      return text_key::kStorageNotAFolder;
    // Failing, the value a StorageFault starts with, is handled here.
    default:
      return text_key::kStorageFailing;
  }
}

// The panels' ink, dark on the light panel.
constexpr engine::Color kInk{0.36f, 0.2f, 0.52f, 1};

engine::Text& ProblemText(engine::Node& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size, int fontSize,
                          const std::string& text, engine::Color color = kInk) {
  engine::Node& n = engine::CreateUINode(parent, name, size);
  n.rect().anchoredPosition = pos;
  auto& t = n.AddComponent<engine::Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = color;
  t.bestFit = true;
  return t;
}

// The sprite depends on the node name: only "RetryButton" is green, so renaming that node also
// changes its colour. The button is returned so that the caller can attach its click listener.
engine::Button& ProblemButton(engine::Node& parent, const std::string& name, engine::Vec2 pos, const std::string& label) {
  engine::Node& n = engine::CreateUINode(parent, name, {380, 140});
  n.rect().anchoredPosition = pos;
  n.AddComponent<engine::Image>().sprite = name == "RetryButton" ? "UI/Button_Green" : "UI/Button_Orange";
  auto& b = n.AddComponent<engine::Button>();
  ProblemText(n, "Label", {0, 4}, {340, 110}, 56, label, engine::Color::White());
  return b;
}

}  // namespace

// Replaces the loading view with a panel naming the place and the cause of the fault. Without a
// "startview" node nothing is shown.
void StartSceneManager::ShowStorageProblem(const StorageFault& fault) {
  engine::Node* view = host().Find("startview");
  if (!view) return;
  // Kept in loading_ because Retry shows the same node again.
  if (!loading_) loading_ = view->Find("loading");
  if (loading_) loading_->SetActive(false);
  // Removes the panel of an earlier fault, so that panels do not pile up.
  if (problem_) host().Destroy(*problem_);
  engine::Node& panel = engine::CreateUINode(*view, "StorageProblem", {960, 900});
  panel.rect().anchoredPosition = {0, -250};
  auto& back = panel.AddComponent<engine::Image>();
  back.sprite = "UI/PanelInner";
  back.raycastTarget = false;
  ProblemText(panel, "Title", {0, 340}, {900, 120}, 60, LTLocalization::GetText(text_key::kStorageTitle));
  // With no file store set, this is false and the panel shows the folder text. In a browser the
  // folder path is left out and a fixed text names the place.
  const bool browser = platform::Current().files && platform::Files().medium() == platform::FileStore::Medium::Browser;
  ProblemText(panel, "Folder", {0, 170}, {900, 200}, 44,
              browser ? LTLocalization::GetText(text_key::kStorageBrowserPlace)
                      : LTLocalization::GetText(text_key::kStorageFolder, {fault.folder}));
  ProblemText(panel, "Cause", {0, -20}, {900, 160}, 44, LTLocalization::GetText(CauseKey(fault.problem, browser)));
  // The two buttons are 420 apart and 380 wide, which leaves a gap of 40 between them.
  ProblemButton(panel, "RetryButton", {-210, -320}, LTLocalization::GetText(text_key::kStorageRetry))
      .onClick.AddListener([this] { Retry(); });
  ProblemButton(panel, "QuitButton", {210, -320}, LTLocalization::GetText(text_key::kStorageQuit))
      .onClick.AddListener([] { platform::Host().Quit(); });
  problem_ = &panel;
}

// Brings back the loading view and runs the whole start-up again. The framework dropped its tables
// and saves before it reported the fault, so this try reads them afresh.
void StartSceneManager::Retry() {
  if (problem_) {
    host().Destroy(*problem_);
    // Cleared so that the next ShowStorageProblem does not destroy the same panel a second time.
    problem_ = nullptr;
  }
  if (loading_) loading_->SetActive(true);
  StartUp();
}

// Runs as the framework's finish callback, after its services and texts are set up. Setting
// pending_ here is what lets OnUpdate begin its work.
void StartSceneManager::Init() {
  // The view layer's random tags come from the utility library.
  framework::UIType::SetRandomText([](int length) { return Utility::GetRnd(length, true, true, true, true); });
  framework::UIManager::Instance().Init();
  pending_ = host().LoadSceneAsync(nextScene);
  pending_->allowSceneActivation = true;
  if (attributionObject) attributionObject->SetActive(true);
  // The member is emptied before the call, so a callback runs once at most, and one that it sets
  // in its place is kept.
  if (onStartUpDone) std::exchange(onStartUpDone, nullptr)();
}

void StartSceneManager::OnUpdate() {
  if (!pending_) return;
  // A fixed step per update, so the spin speeds up and slows down with the frame rate.
  if (spinner_) spinner_->set_localRotation(spinner_->localRotation() - 20);
  if (progress_) progress_->text = ProgressText(pending_->progress());
}

// The names "startview", "loading", "load" and "progress" form the paths used by OnStart and
// ShowStorageProblem; change them in both places together.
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
  // Needed before start-up finishes, since Init loads the scene of this name.
  manager.nextScene = nextScene;
  // Called last, so that decorate gets the filled loading node and a manager that already knows
  // its next scene.
  if (decorate) decorate(loading, manager);
}

void StartFramework::OnStart() {
  host().DontDestroyOnLoad(node());
  if (playButton) playButton->SetActive(false);
  if (buttonGroup) buttonGroup->SetActive(false);
}

// Undoes the hiding done in OnStart; either node may be unset.
void StartFramework::InitFinish() {
  if (playButton) playButton->SetActive(true);
  if (buttonGroup) buttonGroup->SetActive(true);
}

// Resets only the "num_coins" preference; the JSON save files are not touched.
void StartFramework::ClearData() { platform::Prefs().SetInt("num_coins", 0); }

}  // namespace jollop::data
