/*
 * Shows short messages and yes/no questions through the framework's view layer. A toast call goes
 * through a lookup that builds the toast object under the view layer's root when there is no live
 * instance, and a small component keeps the pill in step with the text. A question is pushed as a
 * dialog context on the context manager; the template registered here under that context's view
 * path supplies the layout.
 */
#include "progress/scenes/screen_notices.h"

#include "data/localisation/lt_localization.h"
#include "engine/anim/animation.h"
#include "engine/core/host.h"
#include "framework/views/base_view.h"
#include "framework/views/ui_manager.h"
#include "framework/widgets/show_toast.h"
#include "screens/ui_kit.h"

namespace jollop::progress {
namespace {

// The pill behind the toast's text follows the text: shown with it, as opaque as it.
class ToastBackdrop : public engine::Component {
 public:
  engine::Text* text = nullptr;
  engine::Image* pill = nullptr;

 protected:
  void OnLateUpdate() override {
    if (!text || !pill) return;
    const bool shown = text->node().activeSelf();
    if (pill->node().activeSelf() != shown) pill->node().SetActive(shown);
    // The pill stays slightly more transparent than the text: a text alpha of 0.5 gives 0.46, and
    // full opacity gives 0.92.
    pill->color.a = text->color.a * 0.92f;
  }
};

framework::ShowToast& TheToast() {
  if (auto* toast = framework::ShowToast::Instance()) return *toast;
  framework::UIManager& views = framework::UIManager::Instance();
  // The toast hangs under the view root, so the view layer is set up here if that has not happened
  // yet.
  if (!views.uiRoot()) views.Init();
  engine::Node& holder = engine::CreateUINode(*views.uiRoot(), "Toast", {900, 130});
  holder.rect().anchorMin = holder.rect().anchorMax = {0.5f, 0.2f};
  engine::Node& pill = ui::Image(holder, "Pill", "UI/PanelInner", {900, 130});
  engine::Text& text = ui::Text(holder, "Text", {0, 4}, {860, 110}, 56, "");
  // Text and pill start hidden, while the holder is left active so the components on it can run.
  text.node().SetActive(false);
  pill.SetActive(false);
  auto& backdrop = holder.AddComponent<ToastBackdrop>();
  backdrop.text = &text;
  backdrop.pill = pill.GetComponent<engine::Image>();
  auto& toast = holder.AddComponent<framework::ShowToast>();
  toast.txt = &text;
  return toast;
}

}  // namespace

void Toast(const std::string& text, int seconds) { TheToast().showToast(text, seconds); }

void AskYesNo(const std::string& message, std::function<void()> onOk) {
  framework::ContextManager::Instance().Push(std::make_shared<framework::SimpleDialogViewContext>(message, std::move(onOk)));
}

void RegisterDialogView(engine::Resources& res) {
  // A second registration keeps the template already there.
  if (res.HasPrefab(framework::SimpleDialogViewContext::kViewPath)) return;
  res.RegisterPrefab(framework::SimpleDialogViewContext::kViewPath, [](engine::Node& root) {
    root.StretchToParent();
    engine::Node& mask = engine::CreateUINode(root, "mask");
    mask.StretchToParent();
    mask.AddComponent<engine::Image>().color = {0, 0, 0, 0.86f};
    engine::Node& bg = ui::Image(root, "bg", "UI/Panel", {860, 640}, {0, 0}, true);
    ui::Text(bg, "message", {0, 90}, {720, 260}, 56, "");
    // The centres lie 180 to either side and the buttons are 320 wide, so a gap of 40 remains
    // between them.
    auto button = [&bg](const char* name, const char* colour, float x, std::string_view key) {
      engine::Node& b = ui::Image(bg, name, std::string("UI/Button_") + colour, {320, 140}, {x, -180}, true);
      b.AddComponent<engine::Animator>();
      ui::Text(b, "Label", {0, 6}, {280, 110}, 54, data::LTLocalization::GetText(key), ui::kCaption);
      b.AddComponent<engine::Button>();
    };
    button("ok", "Green", 180, data::text_key::kOk);
    button("cancel", "Red", -180, data::text_key::kCancel);
    auto& view = root.AddComponent<framework::SimpleDialogView>();
    view.bounceRootTransform = &bg;
  });
}

}  // namespace jollop::progress
