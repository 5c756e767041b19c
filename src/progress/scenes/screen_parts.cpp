/*
 * Builds shared screen pieces and keeps the coin badge current. The badge's label first shows the
 * main profile's balance, then follows the coin wallet through a subscription keyed by the label
 * itself, which is dropped when the label is destroyed. The wallet belongs to the game manager, so
 * live updates need that manager to exist when the label starts.
 */
#include "progress/scenes/screen_parts.h"

#include "data/tables/game_data.h"
#include "engine/core/host.h"
#include "framework/widgets/screen_fit.h"
#include "progress/game/canvas_scaling.h"
#include "progress/game/loader.h"
#include "progress/game/puzzle_match_manager.h"
#include "screens/popup.h"
#include "screens/ui_kit.h"

namespace jollop::progress {
namespace {

// The coin balance on a badge: read at start, then told by the coin wallet.
class CoinBalanceLabel : public engine::Component {
 protected:
  void OnStart() override {
    try {
      Show(data::GameData::Instance().MainProfile().Coin());
    } catch (const std::exception&) {
      Show(0);  // no profile loaded (a screen started without the framework)
    }
    // Without a manager at this moment the label keeps its first value, since nothing subscribes
    // it later.
    if (auto* m = PuzzleMatchManager::instance) m->coinsSystem.Subscribe(this, [this](int coins) { Show(coins); });
  }
  void OnDestroy() override {
    // The callback holds `this`, so it must not outlive the label.
    if (auto* m = PuzzleMatchManager::instance) m->coinsSystem.Unsubscribe(this);
  }

 private:
  void Show(int coins) {
    if (auto* t = node().GetComponent<engine::Text>()) t->text = std::to_string(coins);
  }
};

}  // namespace

void AddLoader(engine::Scene& scene) { scene.CreateRoot("Loader").AddComponent<Loader>(); }

engine::Node& ScreenCanvas(engine::Scene& scene, const std::string& name, int sortingOrder) {
  engine::Node& canvas = scene.CreateRoot(name);
  canvas.AddComponent<engine::CanvasScaler>();
  canvas.AddComponent<engine::Canvas>().sortingOrder = sortingOrder;
  canvas.AddComponent<CanvasScalingAdjuster>();
  // The background keeps the art's 9:16 shape and covers any screen.
  engine::Node& bg = ui::Image(canvas, "Background", "UI/Background", {1080, 1920});
  bg.AddComponent<framework::BgScaler>();
  return canvas;
}

engine::Text& CoinBar(engine::Node& parent, engine::Vec2 anchor, engine::Vec2 offset) {
  engine::Node& bar = ui::Image(parent, "CoinBar", "UI/PanelInner", {300, 110});
  ui::AnchorAt(bar, anchor, offset);
  ui::Image(bar, "Icon", "UI/Coin", {110, 110}, {-140, 0});
  // The icon spans x -195 to -85 and the amount -85 to 135, so they touch without overlapping; "0"
  // stands until the label starts.
  engine::Text& amount = ui::Text(bar, "Amount", {25, 2}, {220, 90}, 56, "0");
  amount.node().AddComponent<CoinBalanceLabel>();
  return amount;
}

}  // namespace jollop::progress
