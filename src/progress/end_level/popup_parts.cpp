/*
 * Builds and controls the rewarded-video button for the popups, and plays their effect sounds.
 * AdsButton makes the node, BindChoice links its press to a popup's once-only choice, and
 * DisableAdsButton retires it once another way was taken. The last two accept a null button and do
 * nothing.
 */
#include "progress/end_level/popup_parts.h"

#include "data/localisation/lt_localization.h"
#include "engine/anim/animation.h"
#include "engine/core/host.h"
#include "engine/render/renderer.h"
#include "framework/audio/sound_manager.h"
#include "screens/base_scene.h"
#include "screens/ui_kit.h"
#include "services/ads/button_ads.h"

namespace jollop::progress {

services::ButtonAds& AdsButton(engine::Node& panel, const std::string& name, std::string_view labelKey, engine::Vec2 pos,
                               engine::Vec2 size) {
  engine::Node& n = engine::CreateUINode(panel, name, size);
  n.rect().anchoredPosition = pos;
  n.AddComponent<engine::Image>().sprite = "UI/Button_Green";
  n.AddComponent<engine::Animator>();
  n.AddComponent<engine::Button>();
  // Sizes follow the button's height. At 460 by 160 the icon is 80 wide and centred at x -158, so
  // it ends at -118; the label, 300 wide around x 48, begins at -102.
  ui::Image(n, "Film", "UI/Icon_Play", {size.y * 0.5f, size.y * 0.5f}, {-size.x / 2 + size.y * 0.45f, size.y * 0.04f});
  // Right of the film icon, clear of it.
  const engine::Vec2 labelAt{size.y * 0.3f, size.y * 0.04f}, labelSize{size.x - size.y * 1.0f, size.y - 30};
  ui::Text(n, "Label", labelAt, labelSize, size.y * 0.34f, data::LTLocalization::GetText(labelKey), ui::kCaption);
  // The video button's own line ("ads loading 3", "TRY LATER!"), shown in the caption's place.
  engine::Text& notice = ui::Text(n, "notice", labelAt, labelSize, size.y * 0.26f, "", ui::kCaption);
  notice.node().SetActive(false);
  return n.AddComponent<services::ButtonAds>();
}

// Both handlers hold the choice by reference, so it must live as long as they can be called; the
// popups keep it as a member.
void BindChoice(services::ButtonAds* ads, RewardChoice& choice) {
  if (!ads) return;
  if (auto* b = ads->node().GetComponent<engine::Button>()) b->onClick.AddListener([&choice] { choice.isButtonClick = true; });
  ads->onLoadingGaveUp = [&choice] { choice.isButtonClick = false; };
}

void DisableAdsButton(services::ButtonAds* ads) {
  if (!ads) return;
  if (auto* b = ads->node().GetComponent<engine::Button>()) b->interactable = false;
  ads->set_enabled(false);
}

void PlayEffectSound(std::string_view name) {
  // Without a sound manager the effect goes straight to the host's audio at full volume; with no
  // host or no audio it is dropped.
  if (framework::SoundManager* sounds = framework::SoundManager::Instance()) sounds->PlaySound(name);
  else if (engine::Host::HasCurrent() && engine::Host::Current().audio) engine::Host::Current().audio->PlayEffect(std::string(name), 1.0f);
}

}  // namespace jollop::progress
