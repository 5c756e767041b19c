// The daily sign-in, the settings, the rating prompt and the quit confirmations over their
// scenes, and a small screen that shows the lucky wheel spinning and stopped (no screen of
// the game hosts the wheel).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/gallery/gallery.h"
#include "data/localisation/lt_localization.h"
#include "engine/core/node.h"
#include "engine/ui.h"
#include "framework/wheel_controller.h"
#include "screens/base_scene.h"
#include "screens/popup.h"
#include "progress/settings/rate_us_popup.h"
#include "screens/ui_kit.h"
#include "server/time_manager.h"

namespace jollop::app {
namespace {

// Null when the node or its BaseScene component is absent. The unnamed namespace keeps this helper
// local, so another source file can have one of the same name.
progress::BaseScene* SceneController(engine::Host& host, const char* name) {
  engine::Node* n = host.Find(name);
  return n ? n->GetComponent<progress::BaseScene>() : nullptr;
}

// Opens `popup` over the scene's controller `scene`, first closing what the scene opened
// by itself (the level's goals).
std::function<void(engine::Host&)> Open(const char* scene, const char* popup) {
  // Only the two pointers are captured, not the characters, and the function runs long after
  // registration. Pass string literals or other strings that live as long as the program.
  return [scene, popup](engine::Host& host) {
    progress::BaseScene* s = SceneController(host, scene);
    if (!s) return;
    if (s->HasPopup()) s->CloseCurrentPopup();
    s->OpenPopup<progress::Popup>(popup);
  };
}

// The streak on day 3: two days claimed, the last a day ago.
void OnDayThree(platform::Preferences& prefs) {
  TypicalPlayer(prefs);
  // The last claim lies 86400 + 600 = 87000 seconds back: one full day and ten minutes, so the day
  // is over by a margin. TypicalPlayer writes none of these three keys.
  prefs.SetInt("daily_reward_time_stamp", server::TimeManager::SystemTimeStamp() - 86400 - 600);
  prefs.SetInt("daily_reward_continue_periods", 2);
  prefs.SetInt("daily_reward_trigger_times", 2);
}

// --- the wheel screen ---

constexpr int kWheelCells = 12;
// A cell's index is its place on the wheel, its entry here and the `hit` reported when the wheel
// stops. Reordering the amounts therefore changes the labels and the results together.
constexpr int kCellCoins[kWheelCells] = {50, 100, 20, 500, 30, 150, 10, 200, 40, 1000, 60, 250};

// A cell showing its coins, laid out clockwise from the top.
class CoinCell final : public framework::WheelControllerItem {
 public:
  // Set by BuildWheelScreen only after the component has been added, hence the null check in Init.
  engine::Text* label = nullptr;
  // The remainder keeps an index past the last cell inside the table: 13 gives 1, which shows 100
  // coins.
  void Init(int index) override {
    if (label) label->text = std::to_string(kCellCoins[index % kWheelCells]);
  }
};

// Builds the wheel on a canvas of its own, then starts the first spin itself, so a picture needs
// no click. The button runs the same `spin` again.
void BuildWheelScreen(engine::Host& host) {
  engine::Node& canvas = host.CreateNode("WheelScreen");
  canvas.AddComponent<engine::CanvasScaler>().matchWidthOrHeight = 1;
  // The wheel's canvas covers the home scene only while this order is above that scene's.
  canvas.AddComponent<engine::Canvas>().sortingOrder = 50;
  engine::Node& back = progress::ui::Image(canvas, "Background", "UI/Background", {1080, 1920}, {0, 0}, true);
  back.StretchToParent();
  engine::Node& ribbon = progress::ui::Image(canvas, "Ribbon", "UI/Ribbon", {820, 270}, {0, 700});
  progress::ui::Text(ribbon, "Title", {0, 26}, {680, 130}, 80,
                     data::LTLocalization::GetText(data::text_key::kWheelTitle), progress::ui::kCaption);

  engine::Node& wheelNode = progress::ui::Image(canvas, "Wheel", "UI/Wheel12", {940, 940}, {0, 40});
  auto& wheel = wheelNode.AddComponent<framework::WheelController>();
  // A fixed seed keeps the wheel's random draws from changing between runs, so the pictures can be
  // compared.
  wheel.SetRandom(std::make_shared<framework::WheelRandom>(2024u));
  for (int i = 0; i < kWheelCells; ++i) {
    // Twelve cells take 30 degrees each, counted down from 90 at the top. Cell 0 lands at (0,
    // 300), cell 1 at 60 degrees or about (150, 260), and cell 3 at 0 degrees or (300, 0). The 30
    // here and in the rotation below must change with kWheelCells.
    const float angle = (90.0f - 30.0f * static_cast<float>(i)) * 3.14159265f / 180.0f;
    engine::Node& cell = engine::CreateUINode(wheelNode, "Cell" + std::to_string(i), {150, 150});
    cell.rect().anchoredPosition = {300 * std::cos(angle), 300 * std::sin(angle)};
    // Turns each cell by the same step as its place, so that its top points away from the hub:
    // cell 3, on the right, is turned by -90.
    cell.set_localRotation(-30.0f * static_cast<float>(i));
    auto& item = cell.AddComponent<CoinCell>();
    progress::ui::Image(cell, "Coin", "UI/Coin", {70, 70}, {0, 30});
    // The label is empty until CoinCell's Init fills in the amount.
    item.label = &progress::ui::Text(cell, "Coins", {0, -36}, {150, 60}, 44, "", progress::ui::kPanelInk);
  }
  engine::Node& pointer = progress::ui::Image(canvas, "Pointer", "UI/WheelPointer", {170, 170}, {0, 520});
  // A pivot at 0.7 of the height sits 0.2 * 170 = 34 units above the image's middle, so the
  // pointer turns about a point in its upper part.
  pointer.rect().pivot = {0.5f, 0.7f};
  wheel.wheelPointerNode = &pointer;

  engine::Text& result = progress::ui::Text(canvas, "Result", {0, -620}, {900, 110}, 70, "", progress::ui::kCaption);
  // The button keeps this function after BuildWheelScreen returns. It refers to the wheel and the
  // result text themselves, so both must live as long as the button can be clicked.
  auto spin = [&wheel, &result] {
    // A click during a spin is ignored, so the running spin and its result are left alone.
    if (wheel.spinning()) return;
    result.text.clear();
    // One equal value for each cell, set before StartRoll on each spin.
    wheel.Init(std::vector<std::int32_t>(kWheelCells, 1));
    // Runs when the wheel reports its cell: a hit of 3 puts 500 into the result text.
    wheel.StartRoll([&result](int hit) {
      result.text = data::LTLocalization::GetText(data::text_key::kWheelResult, {std::to_string(kCellCoins[hit])});
    });
  };
  progress::AnimatedButton& button = progress::ui::Button(
      canvas, "SpinButton", data::LTLocalization::GetText(data::text_key::kWheelSpin), {0, -800}, {480, 170}, "Orange");
  button.onClick.AddListener(spin);
  spin();
}

const GalleryEntry::Registration kSignIn{{"Popups/SignInPopup", "LevelScene", OnDayThree,
                                          Open("LevelScene", "Popups/SignInPopup"), 1.2}};
const GalleryEntry::Registration kSettings{{"Popups/SettingsPopup", "HomeScene",
                                            [](platform::Preferences& prefs) {
                                              TypicalPlayer(prefs);
                                              // Written before start-up on top of the typical
                                              // player, who has no settings stored, so just these
                                              // two differ from the defaults.
                                              prefs.SetInt("music_enabled", 0);
                                              prefs.SetInt("vibrate", 0);
                                            },
                                            Open("HomeScene", "Popups/SettingsPopup"), 1.2}};
const GalleryEntry::Registration kRate{{"Popups/RateUsPopup", "HomeScene", TypicalPlayer,
                                        [](engine::Host& host) {
                                          // Doesn't go through Open, because the callback needs
                                          // the popup as a RateUsPopup to call OnStarClick.
                                          if (auto* s = SceneController(host, "HomeScene"))
                                            s->OpenPopup<progress::RateUsPopup>(
                                                "Popups/RateUsPopup", [](progress::RateUsPopup& p) { p.OnStarClick(4); });
                                        },
                                        1.2}};
// The scene is named twice: once as the scene to show, once as the node that Open searches for. If
// the two differ, Open may find no controller and then opens nothing.
const GalleryEntry::Registration kReset{{"Popups/ResetProgressPopup", "HomeScene", TypicalPlayer,
                                         Open("HomeScene", "Popups/ResetProgressPopup"), 1.2}};
const GalleryEntry::Registration kExit{{"Popups/ExitPopup", "HomeScene", TypicalPlayer,
                                        Open("HomeScene", "Popups/ExitPopup"), 1.2}};
const GalleryEntry::Registration kInGame{{"Popups/InGameSettingsPopup", "GameScene", TypicalPlayer,
                                          Open("GameScene", "Popups/InGameSettingsPopup"), 1.2}};
const GalleryEntry::Registration kExitGame{{"Popups/ExitGamePopup", "GameScene", TypicalPlayer,
                                            Open("GameScene", "Popups/ExitGamePopup"), 1.2}};
// After 1.5 s of the 8 s spin the wheel is still turning and the result line is empty.
const GalleryEntry::Registration kWheelSpinning{{"WheelScreen", "HomeScene", TypicalPlayer,
                                                 [](engine::Host& host) { BuildWheelScreen(host); }, 1.5}};
// The whole 8 s spin at eight times the speed, so that few frames are drawn.
const GalleryEntry::Registration kWheelStopped{{"WheelScreen_Stopped", "HomeScene", TypicalPlayer,
                                                [](engine::Host& host) {
                                                  BuildWheelScreen(host);
                                                  // At this scale the 1.15 s before the picture cover
                                                  // 9.2 s of the wheel's time, 1.2 s more than the
                                                  // spin takes.
                                                  host.time().set_timeScale(8);
                                                },
                                                1.15}};

}  // namespace
}  // namespace jollop::app
