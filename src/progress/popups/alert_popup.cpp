/*
 * Fills the shared popup frame with a localised title, an empty body and an OK button. Whoever
 * opens the notice can then replace both texts through the setters, which do nothing while their
 * widget pointer is null.
 */
#include "progress/popups/alert_popup.h"

#include "data/localisation/lt_localization.h"
#include "progress/scenes/screen_parts.h"
#include "screens/ui_kit.h"

namespace jollop::progress {

void AlertPopup::SetTitle(const std::string& text) {
  if (title) title->text = text;
}

void AlertPopup::SetText(const std::string& text) {
  if (body) body->text = text;
}

void RegisterAlertPopup(engine::Resources& res) {
  res.RegisterPrefab("Popups/AlertPopup", [](engine::Node& root) {
    const engine::Vec2 size{880, 720};
    engine::Node& panel = ui::PopupFrame(root, size, "");
    auto& popup = root.AddComponent<AlertPopup>();
    // PopupFrame must already have built this path, as the lookup result is used without a null
    // test.
    popup.title = root.Find("Panel/Ribbon/Title")->GetComponent<engine::Text>();
    Localise(*popup.title, data::text_key::kAlertTitle);
    popup.body = &ui::Text(panel, "Body", {0, 40}, {740, 300}, 56, "");
    AnimatedButton& ok = ui::Button(panel, "OkButton", "", {0, -230}, {380, 150});
    LocaliseLabel(ok, data::text_key::kOk);
    ok.onClick.AddListener([&popup] { popup.Close(); });
    ui::CloseBadge(panel, size).onClick.AddListener([&popup] { popup.Close(); });
  });
}

}  // namespace jollop::progress
