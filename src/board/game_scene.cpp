/*
 * Runs one level on screen. OnStart chooses the level and configuration, then builds the pools and
 * the GameFlow, which is handed this scene along with the model. From then on OnUpdate gives the
 * flow frame time and presses, while the remaining methods turn pieces, effects, HUD values and
 * popups into nodes. Delayed steps return to the flow through RunAfter. An existing flow_ means
 * that the level started, so code that can run without it tests the pointer first. The model is
 * shared: the scene writes the screen size and reads cell positions, block size and game state.
 */
#include "board/game_scene.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>

#include "board/level_format.h"
#include "data/lt_localization.h"
#include "engine/animation.h"
#include "engine/host.h"
#include "engine/resources.h"
#include "engine/tween.h"
#include "framework/audio/sound_manager.h"
#include "platform/log.h"
#include "progress/board_popups.h"
#include "progress/level_goals_popup.h"

namespace jollop::board {
namespace {

// What the front-end draws for each effect pool: the effect and its tint. Destroyed pieces
// burst in their own colour.
struct EffectLook {
  const char* effect;
  engine::Color color;
};
// The position in this table is the numeric value of EffectKind, because EffectPool casts the kind
// to an index. A new kind therefore needs its entry at the same position, and effectPools_ must
// not be longer than this table.
constexpr std::array<EffectLook, 15> kEffects = {{
    {"BlockBurst", {1.0f, 0.35f, 0.35f, 1}},  {"BlockBurst", {0.35f, 0.55f, 1.0f, 1}},
    {"BlockBurst", {0.35f, 0.85f, 0.4f, 1}},  {"BlockBurst", {1.0f, 0.85f, 0.25f, 1}},
    {"BlockBurst", {0.75f, 0.4f, 0.95f, 1}},  {"BlockBurst", {1.0f, 0.6f, 0.2f, 1}},
    {"BlockBurst", {1.0f, 0.95f, 0.9f, 1}},   {"BlockBurst", {0.62f, 0.62f, 0.66f, 1}},
    {"BlockBurst", {0.3f, 0.85f, 0.8f, 1}},   {"Spawn", engine::Color::White()},
    {"HorizontalBomb", engine::Color::White()}, {"VerticalBomb", engine::Color::White()},
    {"Dynamite", engine::Color::White()},     {"ColorBomb", engine::Color::White()},
    {"IceBreak", {0.8f, 0.95f, 1.0f, 1}},
}};
// Longer than the 0.35 s duration plus the 0.5 s particle lifetime set in OnStart, 0.85 s
// together, so the last particles can finish first.
constexpr float kEffectSeconds = 1.0f;

// Ties a piece's node to the piece, for the hit test.
class PieceView : public engine::Component {
 public:
  // Not owned. ViewOf sets it when it makes the node, and PieceAt hands it to the flow.
  TileEntity* piece = nullptr;
};

engine::Vec3 V3(Vec2 v) { return {v.x, v.y, 0}; }

// Turns a missing resource into an exception that names it, so the parsers in OnStart get no
// absent text.
std::string ResourceText(engine::Host& host, const std::string& resource) {
  auto text = host.resources().LoadText(resource);
  if (!text) throw LevelFormatError(resource, "no such resource");
  return *text;
}

}  // namespace

GameScene* GameScene::instance_ = nullptr;

void GameScene::OnCreate() { instance_ = this; }

void GameScene::OnDestroy() {
  // A newer scene may already have registered itself in OnCreate; its pointer must survive the end
  // of this one.
  if (instance_ == this) instance_ = nullptr;
  // Pieces outlive no scene: drop the node links before the pools go.
  flow_.reset();
  // After the flow, which was handed *pools_ when it was built.
  pools_.reset();
}

// Nodes and pools that do not depend on the level are made first, then the level is loaded, and
// the flow comes last because it needs all of them. A failed load leaves flow_ null.
void GameScene::OnStart() {
  engine::Host& h = host();
  // An environment supplied before the start is kept and stays the supplier's; otherwise the scene
  // makes and owns one.
  if (!environment) {
    ownEnvironment_ = std::make_unique<BoardEnvironment>();
    environment = ownEnvironment_.get();
  }
  // Seed 0 means "take one from the clock". Any other value is used as it is, so the generator
  // starts from the same state on each run.
  const std::uint64_t seed =
      setup.seed != 0 ? setup.seed : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  random_.Seed(seed);
  if (!boardRoot) boardRoot = &node().CreateChild("Board");
  effectsRoot_ = &node().CreateChild("Effects");
  for (std::size_t k = 0; k < effectPools_.size(); ++k) {
    const EffectLook look = kEffects[k];
    // The index keeps the names apart, as nine entries share one effect: "BlockBurst0Pool" to
    // "BlockBurst8Pool", then "Spawn9Pool".
    engine::Node& pn = effectsRoot_->CreateChild(std::string(look.effect) + std::to_string(k) + "Pool");
    auto& pool = pn.AddComponent<framework::ObjectPool>();
    // Captures look by value: the pool keeps this function after the loop's local is gone.
    pool.prefab = [look](engine::Node& n) {
      auto& fx = n.AddComponent<engine::ParticleEffect>();
      fx.effect = look.effect;
      fx.color = look.color;
      fx.duration = 0.35f;
      fx.lifetime = 0.5f;
      n.AddComponent<framework::AutoKillPooled>().time = kEffectSeconds;
    };
    effectPools_[k] = &pool;
  }
  // Without an overlay there is no label pool, and ShowScoreText then does nothing.
  if (overlay) {
    engine::Node& pn = overlay->CreateChild("ScoreTextPool");
    pn.rect();
    pn.StretchToParent();
    auto& pool = pn.AddComponent<framework::ObjectPool>();
    pool.prefab = [](engine::Node& n) {
      n.rect().sizeDelta = {300, 90};
      auto& t = n.AddComponent<engine::Text>();
      t.fontSize = 64;
      t.color = {1, 1, 1, 1};
    };
    scoreTextPool_ = &pool;
  }

  Level level;
  GameConfiguration config;
  try {
    const std::string levelResource = "Levels/" + std::to_string(setup.level);
    // A ready record wins over a file, and a file over the built-in resource; level 12 would come
    // from "Levels/12".
    if (setup.levelRecord) level = *setup.levelRecord;
    else if (!setup.levelFile.empty()) level = LoadJsonFile<Level>(setup.levelFile);
    else level = ParseLevel(ResourceText(h, levelResource), levelResource);
    // Chosen separately from the level but in the same order, so a level record can be played with
    // the built-in configuration.
    if (setup.configRecord) config = *setup.configRecord;
    else if (!setup.configFile.empty()) config = LoadJsonFile<GameConfiguration>(setup.configFile);
    else config = ParseGameConfiguration(ResourceText(h, "game_configuration"), "game_configuration");
  } catch (const std::exception& e) {
    // A broken level stops this scene; the rest of the game goes on.
    platform::LogError(std::string("board not started: ") + e.what());
    // The flow has not been built at this point, so presses and timed steps have nothing to reach.
    set_enabled(false);
    return;
  }
  // Set before Begin and CreateBgTiles, so that whatever they lay out can use this window's size.
  model_.screenWidth = h.screenWidth();
  model_.screenHeight = h.screenHeight();
  pools_ = std::make_unique<GamePools>(this);
  flow_ = std::make_unique<GameFlow>(model_, *pools_, random_, *this, *environment, this, this);
  // Moves both records into the flow; the locals must not be read afterwards.
  flow_->Begin(std::move(level), std::move(config));
  flow_->CreateBgTiles();
  flow_->SetPurchasableBoostersData();
}

void GameScene::OnUpdate() {
  // Comes before the checks below, so the back key still works while the flow refuses input.
  progress::BaseScene::OnUpdate();  // back key
  if (!flow_) return;
  engine::Input& in = host().input();
  // Refused input also skips the flow's Update, so the time of such frames is not passed on. Steps
  // started with After are routines of their own and do not depend on this check.
  if (!flow_->InputAccepted()) return;
  flow_->Update(host().time().deltaTime());
  // The board takes every press while play runs and no popup is open; the HUD keeps clear
  // of the board, and a fading backdrop does not block play.
  if (in.pointerDown()) flow_->Press(PieceAt(in.pointerPosition()));
}

// An open popup takes the key and is closed; only with none open does the key ask about leaving
// the level.
void GameScene::OnBackKey() {
  if (HasPopup()) {
    CloseCurrentPopup();
    return;
  }
  engine::Node* settings = host().Find("SettingsButton");
  engine::Node* background = host().Find("BackgroundCanvas");
  // Both nodes are found by name, and if either is absent the button stays where it is.
  // BackgroundCanvas has sorting order -10, so the button ends up below the canvases with a higher
  // order.
  if (settings && background) {
    settings->SetParent(background, true);
    settings->SetAsLastSibling();
  }
  OpenPopupByName("Popups/ExitGamePopup", {});
}

// Gives null when the press hits nothing or hits a collider without a PieceView, and OnUpdate
// passes that null on to Press. Blockers are not found here, since ViewOf gives them no collider.
TileEntity* GameScene::PieceAt(engine::Vec2 screen) {
  engine::Collider2D* hit = engine::HitTestScreen(host(), screen);
  if (!hit) return nullptr;
  auto* view = hit->node().GetComponent<PieceView>();
  return view ? view->piece : nullptr;
}

// The index is not checked, so it must be a valid cell of tilePositions. Without a main camera the
// world coordinates come back unchanged.
engine::Vec2 GameScene::CellScreenPoint(int idx) const {
  const Vec2 p = model_.tilePositions[idx];
  const engine::Camera* cam = host().mainCamera;
  return cam ? cam->WorldToScreenPoint({p.x, p.y, 0}).xy() : engine::Vec2{p.x, p.y};
}

// --- timed steps ---

void GameScene::After(double seconds, TimedStep step) { StartRoutine(RunAfter(seconds, step)); }

engine::Routine GameScene::RunAfter(double seconds, TimedStep step) {
  co_await engine::Wait(seconds);
  // Tested after the wait, because OnDestroy may have reset the flow in the meantime; the step is
  // then dropped.
  if (flow_) flow_->RunStep(step);
}

// --- pieces ---

engine::Node* GameScene::ViewOf(TileEntity& piece) {
  // The node is made on first use and kept in piece.view, so a piece that is activated again gets
  // the same node, collider and animator.
  if (piece.view) return static_cast<engine::Node*>(piece.view);
  if (!boardRoot) boardRoot = &node().CreateChild("Board");
  const std::string kind(PieceKindName(piece.kind()));
  engine::Node& n = boardRoot->CreateChild(kind);
  // Stays hidden until PieceActivated, so placing or ordering a new piece does not show it early.
  n.SetActive(false);
  auto& sprite = n.AddComponent<engine::SpriteRenderer>();
  sprite.sprite = "Game/" + kind;
  // The block size is read only when the node is made. The model must hold its final size before
  // the first call for a piece.
  sprite.size = {model_.blockWidth, model_.blockHeight};
  sprite.sortingLayer = "Game";
  auto& anim = n.AddComponent<engine::Animator>();
  anim.stateLengths = {{"NoMatches", 0.4f}, {"Reset", 0.2f}, {"Falling", 0.25f}};
  // Blockers get neither collider nor PieceView and so cannot be pressed.
  if (piece.pieceClass() != PieceClass::Blocker) {
    n.AddComponent<engine::BoxCollider2D>().size = {model_.blockWidth, model_.blockHeight};
    n.AddComponent<PieceView>().piece = &piece;
  }
  piece.view = &n;
  return &n;
}

// The node may carry the alpha, rotation and scale of its previous use, so all three are reset.
// Position is left alone and has to come from PlacePiece. PieceSpawned must run after this, or its
// starting scale of 0.6 is overwritten.
void GameScene::PieceActivated(TileEntity& piece) {
  engine::Node* n = ViewOf(piece);
  n->SetActive(true);
  if (auto* s = n->GetComponent<engine::SpriteRenderer>()) s->color.a = 1;
  n->set_localRotation(0);
  n->set_localScale({1, 1, 1});
  if (auto* a = n->GetComponent<engine::Animator>()) a->Play(a->defaultState);
}

void GameScene::PieceDeactivated(TileEntity& piece) {
  // A piece that was never shown has no node, and none is made just to hide it.
  if (!piece.view) return;
  auto* n = static_cast<engine::Node*>(piece.view);
  // Stops moves and scalings still under way, which would otherwise go on changing the node after
  // its piece is reused.
  host().tweens().KillTarget(n);
  n->SetActive(false);
}

void GameScene::PieceSpawned(TileEntity& piece) {
  engine::Node* n = ViewOf(piece);
  n->set_localScale({0.6f, 0.6f, 1});
  // Grows from 0.6 to full size in 0.15 s; OutBack goes slightly past 1 before settling.
  host().tweens().Scale(*n, 1.0f, 0.15f)->SetEase(engine::Ease::OutBack);
}

void GameScene::PlacePiece(TileEntity& piece, Vec2 pos) { ViewOf(piece)->set_localPosition(V3(pos)); }

// Background tiles lie in the same layer at order -2, so a piece needs a higher order to appear
// above them.
void GameScene::SetDrawOrder(TileEntity& piece, int order) {
  if (auto* s = ViewOf(piece)->GetComponent<engine::SpriteRenderer>()) s->sortingOrder = order;
}

void GameScene::MovePiece(TileEntity& piece, Vec2 to, float duration) {
  engine::Node* n = ViewOf(piece);
  TileEntity* p = &piece;
  // Remembers which use of the piece this move belongs to. If the move began under activation 4
  // and the piece is at 5 when it completes, "Falling" is not triggered on the new use.
  const std::uint32_t activation = piece.activation;
  host().tweens().MoveLocal(*n, V3(to), duration)->SetEase(engine::Ease::InQuad).OnComplete([p, activation, n] {
    if (p->active && p->activation == activation)
      if (auto* a = n->GetComponent<engine::Animator>()) a->SetTrigger("Falling");
  });
}

void GameScene::TriggerAnimation(TileEntity& piece, std::string_view trigger) {
  if (auto* a = ViewOf(piece)->GetComponent<engine::Animator>()) a->SetTrigger(std::string(trigger));
}

// --- effects and sounds ---

void GameScene::PlaySound(std::string_view name) {
  // Through the kit's sound manager and its switch; a board run without the framework
  // (tools, a bare scene) plays straight to the output.
  if (framework::SoundManager* sounds = framework::SoundManager::Instance()) {
    sounds->PlaySound(name);
  } else if (host().audio) {
    host().audio->PlayEffect(std::string(name), 1.0f);
  }
}

// Usable only after OnStart has filled effectPools_; the kind is not range-checked.
framework::ObjectPool& GameScene::EffectPool(EffectKind kind) { return *effectPools_[static_cast<int>(kind)]; }

void GameScene::PlayEffect(EffectKind kind, Vec2 pos) {
  engine::Node& fx = EffectPool(kind).GetObject();
  fx.set_position(V3(pos));
  if (auto* p = fx.GetComponent<engine::ParticleEffect>()) p->Play();
}

void GameScene::PlayEffectOn(EffectKind kind, TileEntity& piece) {
  engine::Node& fx = EffectPool(kind).GetObject();
  // Takes the node's present position, so the effect appears where a moving piece is now and not
  // at its target cell.
  fx.set_position(ViewOf(piece)->position());
  if (auto* p = fx.GetComponent<engine::ParticleEffect>()) p->Play();
}

// Goes from world to screen and from there into the overlay's local space. A missing camera or
// overlay skips its own step only.
engine::Vec2 GameScene::WorldToCanvas(Vec2 world) const {
  const engine::Camera* cam = host().mainCamera;
  const engine::Vec3 screen = cam ? cam->WorldToScreenPoint(V3(world)) : V3(world);
  return overlay ? overlay->InverseTransformPoint(screen).xy() : screen.xy();
}

void GameScene::ShowScoreText(std::string_view text, Vec2 pos) {
  if (!scoreTextPool_) return;
  framework::ObjectPool* pool = scoreTextPool_;
  engine::Node& label = pool->GetObject();
  // Puts the newest label after the older ones, so that it is drawn over them.
  label.SetAsLastSibling();
  auto* t = label.GetComponent<engine::Text>();
  t->text = std::string(text);
  // A reused label ended its last fade at alpha 0.
  t->color.a = 1;
  const engine::Vec2 at = WorldToCanvas(pos);
  label.rect().anchorMin = label.rect().anchorMax = {0.5f, 0.5f};
  label.set_localPosition({at.x, at.y, 0});
  auto& tw = host().tweens();
  tw.MoveLocal(label, {at.x, at.y + 150, 0}, 1.0f)->SetEase(engine::Ease::SmoothStep);
  engine::Node* ln = &label;
  // The fade waits 0.5 s and lasts 0.5 s, so it ends together with the 1 s rise of 150 units. Only
  // then does the label go back to the pool.
  tw.Float(1, 0, 0.5f, [t](float a) { t->color.a = a; })->SetDelay(0.5f).SetTarget(ln).OnComplete([pool, ln] {
    pool->ReturnObject(*ln);
  });
}

void GameScene::AddBackgroundTile(Vec2 pos) {
  if (!backgroundTiles_) backgroundTiles_ = &node().CreateChild("BackgroundTiles");
  engine::Node& bg = backgroundTiles_->CreateChild("Background");
  auto& s = bg.AddComponent<engine::SpriteRenderer>();
  s.sprite = "Game/CellLight";
  // The extra 0.02 makes tiles placed one block apart overlap, which hides seams between them.
  s.size = {model_.blockWidth + 0.02f, model_.blockHeight + 0.02f};
  s.sortingLayer = "Game";
  s.sortingOrder = -2;
  bg.set_localPosition(V3(pos));
}

void GameScene::SetCameraHalfHeight(float halfHeight) {
  if (host().mainCamera) host().mainCamera->orthographicSize = halfHeight;
}

// --- HUD ---

void GameScene::SetLimitTitle(std::string_view title) {
  // The rules name the limit; the player reads it in their language.
  if (!hud.limitTitle) return;
  if (title == "Moves") hud.limitTitle->text = data::LTLocalization::GetText(data::text_key::kHudMoves);
  else if (title == "Time") hud.limitTitle->text = data::LTLocalization::GetText(data::text_key::kHudTime);
  else hud.limitTitle->text = std::string(title);
}
void GameScene::SetLimitText(std::string_view text) {
  if (hud.limitText) hud.limitText->text = std::string(text);
}
void GameScene::SetScoreText(std::string_view text) {
  if (hud.scoreText) hud.scoreText->text = std::string(text);
}
void GameScene::FillScoreBar(int, int, int score3) {
  // Only the third threshold scales the bar. Zero or less becomes 1, because UpdateScoreBar
  // divides by it.
  score3_ = score3 > 0 ? score3 : 1;
  UpdateScoreBar(0);
}
void GameScene::UpdateScoreBar(int score) {
  // With score3_ at 1200, a score of 600 fills half the bar, and 1500 is capped at full.
  if (hud.scoreBar) hud.scoreBar->fillAmount = std::min(1.0f, static_cast<float>(score) / static_cast<float>(score3_));
}

void GameScene::SetGoals(const std::vector<std::shared_ptr<const Goal>>& goals) {
  goals_ = goals;
  // These pointers lead into the old widgets, so they are dropped before the widgets are
  // destroyed. With no goal row the list stays empty and UpdateGoals has nothing to write.
  goalTexts_.clear();
  if (!hud.goalRow) return;
  for (std::size_t i = 0; i < hud.goalRow->childCount(); ++i) host().Destroy(*hud.goalRow->child(i));
  // The widgets share the row's width, up to 170 units each.
  const float spacing = 10;
  const float rowWidth = hud.goalRow->RectSize().x;
  // At least 1, so that an empty goal list does not divide by zero.
  const float n = static_cast<float>(std::max<std::size_t>(goals_.size(), 1));
  // In a row 440 wide, four goals get (440 - 30) / 4 = 102.5 each, while two would get 215 and are
  // held to 170.
  const float width = std::min(170.0f, (rowWidth - spacing * (n - 1)) / n);
  const float iconSize = std::min(100.0f, width - 10);
  if (auto* layout = hud.goalRow->GetComponent<engine::HorizontalLayoutGroup>()) layout->spacing = spacing;
  for (const auto& goal : goals_) {
    engine::Node& w = engine::CreateUINode(*hud.goalRow, "Goal", {width, 150});
    engine::Node& icon = engine::CreateUINode(w, "Icon", {iconSize, iconSize});
    icon.rect().anchoredPosition = {0, 20};
    auto& img = icon.AddComponent<engine::Image>();
    img.raycastTarget = false;
    if (auto* b = dynamic_cast<const CollectBlockGoal*>(goal.get())) img.sprite = "Game/" + std::string(NameOf(b->blockType));
    else if (auto* c = dynamic_cast<const CollectBlockerGoal*>(goal.get())) img.sprite = "Game/" + std::string(NameOf(c->blockerType));
    else img.sprite = "UI/StarFilled";
    engine::Node& count = engine::CreateUINode(w, "Count", {width + spacing, 50});
    count.rect().anchoredPosition = {0, -55};
    auto& t = count.AddComponent<engine::Text>();
    t.fontSize = std::min(40.0f, width / 2.6f);  // four digits fit a narrow widget
    t.color = {0.36f, 0.2f, 0.52f, 1};
    // Added in the order of goals_, since UpdateGoals pairs text and goal by index.
    goalTexts_.push_back(&t);
  }
  UpdateGoals(model_.gameState);
}

// Shows what is still to do, not what has been done: 20 wanted and 23 collected gives 0, not -3. A
// completed goal shows the OK text instead of a number.
void GameScene::UpdateGoals(const GameState& state) {
  for (std::size_t i = 0; i < goals_.size() && i < goalTexts_.size(); ++i) {
    const Goal* g = goals_[i].get();
    int left = 0;
    if (auto* b = dynamic_cast<const CollectBlockGoal*>(g)) left = std::max(0, b->amount - state.Blocks(b->blockType));
    else if (auto* c = dynamic_cast<const CollectBlockerGoal*>(g)) left = std::max(0, c->amount - state.Blockers(c->blockerType));
    else if (auto* s = dynamic_cast<const ReachScoreGoal*>(g)) left = std::max(0, s->score - state.score);
    goalTexts_[i]->text = g->IsComplete(state) ? data::LTLocalization::GetText(data::text_key::kOk) : std::to_string(left);
  }
}

// --- popups ---

void GameScene::OpenLevelGoalsPopup(std::string_view path, const std::vector<std::shared_ptr<const Goal>>& goals) {
  // The callback holds its own copy of the goals, so it does not depend on how long the caller's
  // list lives.
  BaseScene::OpenPopup<progress::LevelGoalsPopup>(std::string(path), [goals](progress::LevelGoalsPopup& p) { p.SetGoals(goals); });
}

void GameScene::OpenWinPopup(std::string_view path, const WinPopupSetup& win) {
  BaseScene::OpenPopup<progress::WinPopup>(std::string(path), [win](progress::WinPopup& p) { p.Set(win); });
}

void GameScene::OpenDollarPopup(std::string_view path, float amount) {
  BaseScene::OpenPopup<progress::DollarPopup>(std::string(path), [amount](progress::DollarPopup& p) { p.amount = amount; });
}

void GameScene::OpenLosePopup(std::string_view path) {
  // The popup gets a plain pointer to this scene and must not use it once the scene is gone.
  BaseScene::OpenPopup<progress::LosePopup>(std::string(path), [this](progress::LosePopup& p) { p.board = this; });
}

void GameScene::OpenBuyBoostersPopup(std::string_view path, BoosterType type) {
  BaseScene::OpenPopup<progress::MessagePopup>(std::string(path), [type](progress::MessagePopup& p) {
    p.SetText(fmt::format("Get more {}", NameOf(type)));
  });
}

void GameScene::OpenPopup(std::string_view path) { OpenPopupByName(std::string(path), {}); }

}  // namespace jollop::board
