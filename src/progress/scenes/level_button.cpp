/*
 * Shows one level of the map as a button and decides what a press on it opens. OnCreate finds by
 * name the parts that BuildLevelButton made; UpdateItem turns a list entry into a level number,
 * and Refresh derives the state and the pictures from that number and the stored progress. An item
 * can be given another level at any time, so Refresh sets its parts anew and the delayed Unlock
 * checks that its level is still on show. OnPressed relies on the state the last Refresh left.
 */
#include "progress/scenes/level_button.h"

#include "data/tables/game_data.h"
#include "data/localisation/lt_localization.h"
#include "engine/anim/animation.h"
#include "engine/core/host.h"
#include "progress/end_level/popup_parts.h"
#include "progress/game/puzzle_match_manager.h"
#include "engine/core/instances.h"
#include "engine/anim/tween.h"
#include "engine/core/resources.h"
#include "platform/platform.h"
#include "progress/game/cash_out_switch.h"
#include "progress/models/level_progress.h"
#include "progress/models/lives_system.h"
#include "screens/popup.h"
#include "progress/popups/alert_popup.h"
#include "progress/popups/start_game_popup.h"
#include "progress/scenes/level_scene.h"
#include "screens/ui_kit.h"

namespace jollop::progress {

void LevelButton::OnCreate() {
  // Copies of the template find their own parts, so every reference is resolved here.
  engine::Node& n = node();
  // A part that is not found leaves a null pointer, and Refresh and Unlock test for that, so a
  // layout may leave parts out.
  engine::Node* face = n.Find("Button");
  buttonImage = face ? face->GetComponent<engine::Image>() : nullptr;
  engine::Node* number = n.Find("Button/Number");
  numLevelText = number ? number->GetComponent<engine::Text>() : nullptr;
  shineAnimation = n.Find("Shine");
  dollarImage = n.Find("Dollar");
  marker = n.Find("Marker");
  for (int i = 0; i < 3; ++i) {
    engine::Node* star = n.Find("Star" + std::to_string(i + 1));
    stars[i] = star ? star->GetComponent<engine::Image>() : nullptr;
  }
  if (face)
    if (auto* press = face->GetComponent<AnimatedButton>()) press->onClick.AddListener([this] { OnPressed(); });
}

void LevelButton::UpdateItem(int index) {
  LoopScrollViewItem::UpdateItem(index);
  // With 100 levels, entry 0 shows level 100 and entry 99 shows level 1. While levelCount is 0 the
  // order is plain: entry 0 shows level 1.
  numLevel = levelCount > 0 ? levelCount - index : index + 1;
  Refresh();
}

void LevelButton::Refresh() {
  if (numLevelText) numLevelText->text = std::to_string(numLevel);
  const int next = LevelProgress::NextLevel();
  if (dollarImage) {
    // A level without a stage entry counts as unpaid, so it gets the icon too while the cash
    // switch is on. Whether the level is locked or played makes no difference.
    bool paid = false;
    const auto& stages = data::GameData::Instance().stageDataDictionary;
    if (auto it = stages.find(std::to_string(numLevel)); it != stages.end() && it->second)
      paid = it->second->DollarFinish() == 1;
    dollarImage->SetActive(!paid && HaveCashOut());
  }
  // If the next level is 12, then 11 is played, 12 is current and 13 is locked.
  state_ = numLevel == next ? State::Current : numLevel < next ? State::Played : State::Locked;
  if (buttonImage)
    buttonImage->sprite = state_ == State::Current ? currentSprite : state_ == State::Played ? playedSprite : lockedSprite;
  if (shineAnimation) shineAnimation->SetActive(state_ == State::Current);
  // Stars are looked up for played levels only. With 2 earned, the first two are filled and the
  // third is empty.
  const int earned = state_ == State::Played ? LevelProgress::Stars(numLevel) : 0;
  for (int i = 0; i < 3; ++i) {
    if (!stars[i]) continue;
    stars[i]->node().SetActive(state_ == State::Played);
    stars[i]->sprite = i < earned ? "UI/StarFilled" : "UI/StarEmpty";
  }
  if (numLevelText) {
    // A locked level shows its number too, small, under its padlock.
    engine::Node& number = numLevelText->node();
    const bool locked = state_ == State::Locked;
    number.rect().anchoredPosition = locked ? engine::Vec2{0, -68} : engine::Vec2{0, 8};
    number.rect().sizeDelta = locked ? engine::Vec2{160, 64} : engine::Vec2{200, 120};
    numLevelText->fontSize = locked ? 46 : 84;
    numLevelText->color.a = locked ? 0.8f : 1;
  }
  auto& tw = host().tweens();
  if (marker) {
    // The old bob has to stop before the position is reset: it would go on writing y, and each
    // Refresh of the current level would add another endless loop. The new one moves y from 165 to
    // 183 and back, 0.6 seconds each way.
    tw.KillTarget(marker);
    marker->SetActive(state_ == State::Current);
    marker->rect().anchoredPosition = {0, kMarkerY};
    if (state_ == State::Current)
      tw.Float(0, kMarkerBob, 0.6f, [m = marker](float v) { m->rect().anchoredPosition.y = kMarkerY + v; })
          ->SetEase(engine::Ease::InOutSine)
          .SetLoops(-1, /*yoyo=*/true)
          .SetTarget(marker);
  }
  // Back from the win that unlocked it, the current level is opened before the player's eyes
  // (once per unlock).
  static int unlockShown = 0;
  static const engine::InstanceReset reset([] { unlockShown = 0; });
  PuzzleMatchManager* manager = PuzzleMatchManager::instance;
  // unlockShown is shared by all the buttons, so a further Refresh, or another item that takes
  // over this level, does not start the unlock again. unlocking_ belongs to this item and keeps
  // its closed look during the wait.
  if (state_ == State::Current && manager && manager->unlockedNextLevel && unlockShown != numLevel) {
    unlockShown = numLevel;
    unlocking_ = numLevel;
    StartRoutine(Unlock());
  }
  // A Refresh during the wait comes through here again and must undo the open look set above. Only
  // the pictures are held back; state_ is already Current.
  if (unlocking_ != 0 && unlocking_ == numLevel && state_ == State::Current) {
    // Still closed until the unlock opens it.
    if (buttonImage) buttonImage->sprite = lockedSprite;
    if (marker) marker->SetActive(false);
    if (shineAnimation) shineAnimation->SetActive(false);
  }
}

engine::Routine LevelButton::Unlock() {
  const int level = numLevel;
  co_await engine::Wait(kUnlockDelaySeconds);
  // Cleared before the check below, so an item that has moved to another level does not show this
  // one closed when it comes back to it.
  unlocking_ = 0;
  if (state_ != State::Current || numLevel != level) co_return;  // the item shows another level now
  if (buttonImage) {
    engine::Node& face = buttonImage->node();
    buttonImage->sprite = currentSprite;
    // The face starts at 0.6 of its size and grows to full in 0.45 seconds; OutBack carries it
    // slightly past 1 before it settles.
    face.set_localScale({0.6f, 0.6f, 1});
    host().tweens().Scale(face, 1.0f, 0.45f)->SetEase(engine::Ease::OutBack).SetTarget(&face);
  }
  if (marker) marker->SetActive(true);
  if (shineAnimation) shineAnimation->SetActive(true);
  PlayEffectSound("BoosterAward");
}

void LevelButton::OnPressed() {
  if (state_ == State::Locked) return;
  engine::Node* sceneNode = host().Find("LevelScene");
  LevelScene* scene = sceneNode ? sceneNode->GetComponent<LevelScene>() : nullptr;
  if (!scene) return;
  // A missing key reads as no lives. This test comes before the file test, so a player without
  // lives gets the buy-lives popup even for a level that has no file.
  if (platform::Prefs().GetInt(LivesSystem::kNumLivesKey, 0) <= 0) {
    scene->OpenPopup<Popup>("Popups/BuyLivesPopup");
    return;
  }
  // The popup's setup gets its own copy of the number, as this item may show another level by the
  // time it runs.
  const int level = numLevel;
  if (host().resources().TextExists("Levels/" + std::to_string(level))) {
    scene->OpenPopup<StartGamePopup>("Popups/StartGamePopup", [level](StartGamePopup& p) { p.LoadLevelData(level); });
  } else {
    scene->OpenPopup<AlertPopup>("Popups/AlertPopup", [](AlertPopup& p) {
      p.SetText(data::LTLocalization::GetText(data::text_key::kAlertLevelMissing));
    });
  }
}

void LevelButtonMgr::OnCreate() {
  int number = 0;
  // Children without a LevelButton are skipped and use up no number. Only the number is set here;
  // the button shows it at its next Refresh.
  for (std::size_t i = 0; i < node().childCount(); ++i)
    if (auto* b = node().child(i)->GetComponent<LevelButton>()) b->numLevel = ++number;
}

void BuildLevelButton(engine::Node& root) {
  root.rect().sizeDelta = {230, 230};
  // OnCreate looks these parts up by name, and the number by the path "Button/Number", so names
  // and nesting have to match it.
  engine::Node& shine = ui::Image(root, "Shine", "Particle/Star", {360, 360});
  shine.GetComponent<engine::Image>()->color = {1, 0.95f, 0.6f, 0.7f};
  auto& shineAnim = shine.AddComponent<engine::Animator>();
  shineAnim.defaultState = "Shine";
  engine::Node& face = ui::Image(root, "Button", "UI/LevelLocked", {230, 230}, {0, 0}, true);
  face.AddComponent<engine::Animator>();
  face.AddComponent<AnimatedButton>();
  ui::Text(face, "Number", {0, 8}, {200, 120}, 84, "1", ui::kCaption);
  for (int i = 0; i < 3; ++i) {
    // The stars stand at x = -62, 0 and 62, the middle one 12 lower than its neighbours.
    const float x = static_cast<float>(i - 1) * 62.0f;
    ui::Image(root, "Star" + std::to_string(i + 1), "UI/StarEmpty", {70, 70}, {x, i == 1 ? -118.0f : -106.0f});
  }
  ui::Image(root, "Dollar", "UI/Dollar", {90, 90}, {88, 88});
  // Points down at the current level.
  engine::Node& marker = ui::Image(root, "Marker", "UI/Icon_Play", {90, 90}, {0, LevelButton::kMarkerY});
  marker.set_localRotation(-90);
  marker.GetComponent<engine::Image>()->color = {1, 0.9f, 0.3f, 1};
  marker.SetActive(false);
  // Added last, when the parts its OnCreate looks for are in place.
  root.AddComponent<LevelButton>();
}

}  // namespace jollop::progress
