/*
 * Fills UI texts from the localisation tables: LocalText creates a text and LocaliseLabel looks up
 * a button's caption, and both pass it to Localise.
 */
#include "screens/local_text.h"

#include "data/localisation/lt_localization.h"
#include "framework/widgets/orra_text.h"
#include "screens/popup.h"
#include "screens/ui_kit.h"

namespace jollop::progress {

engine::Text& LocalText(engine::Node& parent, const std::string& name, std::string_view key, engine::Vec2 pos,
                        engine::Vec2 size, float fontSize, engine::Color color) {
  engine::Text& t = ui::Text(parent, name, pos, size, fontSize, "", color);
  Localise(t, key);
  return t;
}

void Localise(engine::Text& text, std::string_view key) {
  text.text = data::LTLocalization::GetText(key);
  // The key is copied, so the caller's view need not outlive this call.
  text.node().AddComponent<framework::OrraText>().textKey = std::string(key);
}

void LocaliseLabel(AnimatedButton& button, std::string_view key) {
  // A button without a "Label" child is left unchanged.
  if (engine::Node* label = button.node().Find("Label"))
    if (auto* t = label->GetComponent<engine::Text>()) Localise(*t, key);
}

}  // namespace jollop::progress
