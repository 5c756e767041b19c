/*
 * Builds the counters of the HUD's goal row and keeps them in step with the attempt's counts.
 * Create lays out a counter's nodes and wires them into the component, Fill binds it to a goal,
 * and UpdateGoals passes the game state on to the listed elements. The number shows what is still
 * missing until the target is reached. Fill has to come before UpdateGoal, which does nothing
 * without a goal.
 */
#include "board/hud/goal_ui.h"

#include <algorithm>
#include <string>

#include "engine/core/host.h"
#include "engine/render/renderer.h"
#include "framework/audio/sound_manager.h"

namespace jollop::board {
namespace {

// Accepts a null node and a node without an Animator, so callers can pass optional parts straight
// in.
void Trigger(engine::Node* n) {
  if (!n) return;
  if (auto* a = n->GetComponent<engine::Animator>()) a->SetTrigger(GoalUiElement::kGoalAchievedTrigger);
}

engine::Animator& CelebrationAnimator(engine::Node& n) {
  auto& a = n.AddComponent<engine::Animator>();
  // Keyed by the same constant that Trigger sets; the two must change together.
  a.stateLengths = {{GoalUiElement::kGoalAchievedTrigger, 0.6f}};
  return a;
}

}  // namespace

GoalUiElement& GoalUiElement::Create(engine::Node& parent, float width) {
  engine::Node& w = engine::CreateUINode(parent, "Goal", {width, 150});
  // The icon leaves 10 units of the cell free but stops growing at 100: a width of 90 gives 80, a
  // width of 150 gives 100.
  const float iconSize = std::min(100.0f, width - 10);
  engine::Node& icon = engine::CreateUINode(w, "Icon", {iconSize, iconSize});
  icon.rect().anchoredPosition = {0, 20};
  auto& img = icon.AddComponent<engine::Image>();
  img.raycastTarget = false;
  img.preserveAspect = true;
  CelebrationAnimator(icon);

  engine::Node& count = engine::CreateUINode(w, "Count", {width, 50});
  count.rect().anchoredPosition = {0, -55};
  auto& t = count.AddComponent<engine::Text>();
  // Narrow cells get a smaller font: width 78 gives 30, and from 104 upwards it stays at 40.
  t.fontSize = std::min(40.0f, width / 2.6f);
  t.color = {0.36f, 0.2f, 0.52f, 1};
  CelebrationAnimator(count);

  // Tick and cross sit where the number was.
  engine::Node& tick = engine::CreateUINode(w, "Tick", {56, 56});
  tick.rect().anchoredPosition = {0, -55};
  tick.AddComponent<engine::Image>().sprite = "UI/Tick";
  tick.GetComponent<engine::Image>()->raycastTarget = false;
  CelebrationAnimator(tick);
  engine::Node& cross = engine::CreateUINode(w, "Cross", {56, 56});
  cross.rect().anchoredPosition = {0, -55};
  cross.AddComponent<engine::Image>().sprite = "UI/Cross";
  cross.GetComponent<engine::Image>()->raycastTarget = false;

  auto effect = [&w](const char* name, engine::Color color) {
    engine::Node& n = engine::CreateUINode(w, name, {10, 10});
    n.rect().anchoredPosition = {0, 20};
    auto& fx = n.AddComponent<engine::ParticleEffect>();
    fx.effect = "GoalReached";
    fx.color = color;
    fx.duration = 0.3f;
    fx.lifetime = 0.6f;
    return &fx;
  };

  auto& e = w.AddComponent<GoalUiElement>();
  e.image = &img;
  e.amountText = &t;
  e.tick = &tick;
  e.cross = &cross;
  e.effect1 = effect("Effect1", {1.0f, 0.85f, 0.3f, 1});
  e.effect2 = effect("Effect2", engine::Color::White());
  tick.SetActive(false);
  cross.SetActive(false);
  return e;
}

void GoalUiElement::OnCreate() {
  if (tick) tick->SetActive(false);
  if (cross) cross->SetActive(false);
}

void GoalUiElement::Fill(std::shared_ptr<const Goal> g) {
  goal = std::move(g);
  // A goal of another kind, such as a score goal, leaves the amount at 0 and the icon's sprite as
  // it was.
  int amount = 0;
  std::string kind;
  if (auto* b = dynamic_cast<const CollectBlockGoal*>(goal.get())) {
    amount = b->amount;
    kind = NameOf(b->blockType);
  } else if (auto* c = dynamic_cast<const CollectBlockerGoal*>(goal.get())) {
    amount = c->amount;
    kind = NameOf(c->blockerType);
  }
  if (image && !kind.empty()) image->sprite = "Game/" + kind;
  targetAmount = amount;
  currentAmount = 0;
  isCompleted = false;
  if (amountText) amountText->text = std::to_string(amount);
}

int GoalUiElement::CountIn(const GameState& state) const {
  if (auto* b = dynamic_cast<const CollectBlockGoal*>(goal.get())) return state.Blocks(b->blockType);
  if (auto* c = dynamic_cast<const CollectBlockerGoal*>(goal.get())) return state.Blockers(c->blockerType);
  return 0;
}

void GoalUiElement::UpdateGoal(const GameState& state) {
  // Reaching the target makes the two amounts equal, so later calls stop here and the tick,
  // effects and sound are not repeated.
  if (!goal || currentAmount == targetAmount) return;
  const int c = CountIn(state);
  if (c == currentAmount) return;
  currentAmount = c;
  if (c >= targetAmount) {
    // The count can jump past the target, and clamping keeps the remainder at 0. With a target of
    // 10, a count of 4 shows 6 and a count of 12 is stored as 10.
    currentAmount = targetAmount;
    SetCompletedTick(true);
    // Through the kit's sound manager and its switch; a bare scene plays to the output.
    if (framework::SoundManager* sounds = framework::SoundManager::Instance()) sounds->PlaySound(kReachedGoalSound);
    else if (host().audio) host().audio->PlayEffect(kReachedGoalSound, 1.0f);
  }
  if (amountText) {
    amountText->text = std::to_string(targetAmount - currentAmount);
    // On completion SetCompletedTick has already hidden the number, so this animation is for
    // ordinary progress.
    if (amountText->node().activeInHierarchy()) Trigger(&amountText->node());
  }
}

void GoalUiElement::SetCompletedTick(bool completed) {
  if (amountText) amountText->node().SetActive(false);
  isCompleted = completed;
  if (completed) {
    if (tick) tick->SetActive(true);
    Trigger(image ? &image->node() : nullptr);
    Trigger(tick);
    if (effect1) effect1->Play();
    if (effect2) effect2->Play();
  } else if (cross) {
    cross->SetActive(true);
  }
}

void GoalUi::Clear() {
  for (std::size_t i = 0; i < node().childCount(); ++i) host().Destroy(*node().child(i));
  // The list holds plain pointers to the row's counters; keeping them would let UpdateGoals follow
  // pointers to destroyed components.
  elements.clear();
}

void GoalUi::UpdateGoals(const GameState& state) {
  for (GoalUiElement* e : elements) e->UpdateGoal(state);
}

}  // namespace jollop::board
