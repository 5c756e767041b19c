/*
 * Shows a board level on screen and feeds the player's input to the rules. OnStart builds the
 * effect and score-label pools, loads the level and its configuration, then creates the piece
 * pools and the flow, which holds references to the model, the pools and this scene. From then on
 * the flow calls back here to move pieces, play effects, update the HUD and open popups, while
 * OnUpdate advances it and passes on each press that no HUD button takes. A piece's node is made
 * on first use and linked through the piece's view pointer, so pooled pieces keep their nodes
 * between uses. Loading can fail and the HUD, overlay, camera and popup parts can be absent, so
 * most methods test for them first.
 */
#include "board/scene/game_scene.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <fmt/format.h>

#include "board/hud/game_ui.h"
#include "board/level/level_format.h"
#include "data/localisation/lt_localization.h"
#include "engine/anim/animation.h"
#include "engine/core/host.h"
#include "engine/core/resources.h"
#include "engine/anim/tween.h"
#include "framework/audio/sound_manager.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "screens/popup.h"

namespace jollop::board {
namespace {

// What the front-end draws for each effect pool: the effect and its tint. Destroyed pieces
// burst in their own colour.
struct EffectLook {
  // Also the start of the pool node's name; the table index is added because several entries share
  // one effect, giving BlockBurst0Pool, BlockBurst1Pool and so on.
  const char* effect;
  engine::Color color;
};
// The order matters: OnStart builds pool k from entry k, and EffectPool picks a pool by the
// integer value of its EffectKind. An entry inserted in the middle shifts the look of every kind
// after it.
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
// together, so the last particles are gone before the time runs out.
constexpr float kEffectSeconds = 1.0f;
constexpr int kHoleDrawOrder = -1;  // above the cell tiles (-2) and the tray (-3)

// Ties a piece's node to the piece, for the hit test.
class PieceView : public engine::Component {
 public:
  // Set by ViewOf when it creates the node. The node stays with the same piece from then on, so
  // the pointer needs no update when the piece is reused.
  TileEntity* piece = nullptr;
};

engine::Vec3 V3(Vec2 v) { return {v.x, v.y, 0}; }

// Throws on a missing resource instead of returning an empty text, so that OnStart handles an
// absent level in the same catch block as a malformed one.
std::string ResourceText(engine::Host& host, const std::string& resource) {
  auto text = host.resources().LoadText(resource);
  if (!text) throw LevelFormatError(resource, "no such resource");
  return *text;
}

}  // namespace

GameScene* GameScene::instance_ = nullptr;

void GameScene::OnCreate() { instance_ = this; }

void GameScene::OnDestroy() {
  // Another scene may have registered itself before this one is destroyed; its pointer must then
  // stay.
  if (instance_ == this) instance_ = nullptr;
  // Tweens on the scene's nodes end with it: their completions reach into the scene's pools
  // and pieces, and a node of the next scene may take a gone node's place.
  engine::TweenManager& tweens = host().tweens();
  // Held in a std::function because a lambda cannot call itself by name otherwise. It kills the
  // tweens of a node and then those of everything below it.
  std::function<void(engine::Node*)> kill = [&](engine::Node* n) {
    if (!n) return;
    tweens.KillTarget(n);
    for (std::size_t i = 0; i < n->childCount(); ++i) kill(n->child(i));
  };
  kill(&node());
  // The score labels hang under the overlay instead of this scene's node, so the walk above need
  // not reach them.
  if (scoreTextPool_) kill(&scoreTextPool_->node());
  // Pieces outlive no scene: drop the node links before the pools go.
  flow_.reset();
  // Goes after the flow, which was constructed with a reference to these pools.
  pools_.reset();
}

void GameScene::OnStart() {
  engine::Host& h = host();
  // An environment that was already set wins, then the one from environmentSource; a default one
  // owned by the scene is the last resort. The flow takes it by reference, so it has to outlive
  // the flow.
  if (!environment && environmentSource) environment = environmentSource();
  if (!environment) {
    ownEnvironment_ = std::make_unique<BoardEnvironment>();
    environment = ownEnvironment_.get();
  }
  // A seed of 0 means that none was chosen and the clock supplies one, unless fixedSeed is set,
  // which makes 0 a seed like any other. With the same seed the generator starts from the same
  // state.
  const std::uint64_t seed =
      setup.seed != 0 || setup.fixedSeed ? setup.seed : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  random_.Seed(seed);
  if (!boardRoot) boardRoot = &node().CreateChild("Board");
  effectsRoot_ = &node().CreateChild("Effects");
  for (std::size_t k = 0; k < effectPools_.size(); ++k) {
    // A copy, which the prefab function below captures by value: the pool keeps that function
    // after this loop iteration has ended.
    const EffectLook look = kEffects[k];
    engine::Node& pn = effectsRoot_->CreateChild(std::string(look.effect) + std::to_string(k) + "Pool");
    auto& pool = pn.AddComponent<framework::ObjectPool>();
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
  // Without an overlay scoreTextPool_ stays null, and ShowScoreText then shows nothing.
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
  // Level and configuration are each looked up in the same order: a ready record in the set-up,
  // then a named file, then the game's own resource. Level 12 without a record or file is read
  // from Levels/12.
  try {
    const std::string levelResource = "Levels/" + std::to_string(setup.level);
    if (setup.levelRecord) level = *setup.levelRecord;
    else if (!setup.levelFile.empty()) level = LoadJsonFile<Level>(setup.levelFile);
    else level = ParseLevel(ResourceText(h, levelResource), levelResource);
    if (setup.configRecord) config = *setup.configRecord;
    else if (!setup.configFile.empty()) config = LoadJsonFile<GameConfiguration>(setup.configFile);
    else config = ParseGameConfiguration(ResourceText(h, "game_configuration"), "game_configuration");
  } catch (const std::exception& e) {
    // A broken level stops this scene; the rest of the game goes on.
    platform::LogError(std::string("board not started: ") + e.what());
    // flow_ is still null here, and OnUpdate and the board controls return early on that, so a
    // failed load leaves a scene that does nothing.
    set_enabled(false);
    return;
  }
  model_.screenWidth = h.screenWidth();
  model_.screenHeight = h.screenHeight();
  WireHud();
  // Must exist before the flow, which takes a reference to it.
  pools_ = std::make_unique<GamePools>(this);
  flow_ = std::make_unique<GameFlow>(model_, *pools_, random_, *this, *environment, this, this);
  flow_->Begin(std::move(level), std::move(config));
  flow_->CreateBgTiles();
  flow_->SetPurchasableBoostersData();
  // Comes after the flow has built the board, because it reads the cell positions and returns
  // without a tray when there are none.
  FitBoardFrame();
  StartRoutine(PrepareAhead());
}

engine::Routine GameScene::PrepareAhead() {
  // A frame later, once the screen's canvases have their size.
  co_await engine::NextFrame();
  // Without a renderer there are no pictures to prepare.
  if (!host().renderer) co_return;
  // One of each effect, never shown: the renderer makes the pictures its particles use.
  engine::Node& shown = effectsRoot_->CreateChild("Prepared");
  // Switched off before any effect is added below it, so that none of them appears on screen.
  shown.SetActive(false);
  for (const EffectLook& look : kEffects) {
    auto& fx = shown.CreateChild(std::string(look.effect)).AddComponent<engine::ParticleEffect>();
    fx.effect = look.effect;
    fx.color = look.color;
  }
  // Collected while the nodes still exist; the list is then handed on together with the popup
  // paths.
  engine::DrawList effects = host().BuildDrawListOf(shown);
  host().Destroy(shown);
  // Every popup the board can open.
  PrepareToShow({"Popups/InGameSettingsPopup", "Popups/ExitGamePopup", "Popups/PassLevelPopup",
                 "Popups/LevelGoalsPopup", "Popups/WinPopup", "Popups/LosePopup", "Popups/LosePopup-TimeLevel",
                 "Popups/DollarPopup", "Popups/BoosterAwardPopup", "Popups/RegenLevelPopup",
                 "Popups/BuyBoostersPopup", "Popups/BuyLivesPopup"},
                std::move(effects));
}

// Sizes the tray from the bounding box of the cell centres, widened on each side by half a cell
// and the rim. With cells 1 wide and centres from -4 to 4, the width is 8 + 2 * (0.5 + 0.22) =
// 9.44.
void GameScene::FitBoardFrame() {
  if (model_.tilePositions.empty()) return;
  Vec2 lo = model_.tilePositions[0], hi = lo;
  for (const Vec2& p : model_.tilePositions) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  const float halfW = model_.blockWidth * 0.5f, halfH = model_.blockHeight * 0.5f;
  // Taken from the block's width for both directions, so that the rim is equally thick on all
  // sides even when blocks are not square. FitBoardToFreeArea repeats the factor 0.22, and the two
  // must stay equal.
  const float margin = model_.blockWidth * 0.22f;
  // Created on the first call; later calls resize and move the same node.
  if (!tray_) {
    tray_ = &node().CreateChild("BoardTray");
    auto& s = tray_->AddComponent<engine::SpriteRenderer>();
    s.sprite = "Game/BoardBack";
    s.sortingLayer = "Game";
    s.sortingOrder = -3;
  }
  auto* traySprite = tray_->GetComponent<engine::SpriteRenderer>();
  traySprite->size = {hi.x - lo.x + 2 * (halfW + margin), hi.y - lo.y + 2 * (halfH + margin)};
  tray_->set_localPosition({(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, 0});

  // The mask covers everything above the tray's top edge.
  if (boardTopMask && overlay && host().mainCamera) {
    // The tray's top edge is a world position and the mask is sized in canvas units, so the point
    // goes from world to screen and from there into the canvas. This depends on the camera's
    // current zoom and position.
    const engine::Vec3 topScreen = host().mainCamera->WorldToScreenPoint({0, hi.y + halfH + margin, 0});
    engine::Node* canvas = boardTopMask->parent();
    const engine::Vec3 local = canvas->InverseTransformPoint(topScreen);
    const float canvasTop = canvas->RectSize().y * 0.5f;
    // The canvas's local origin is taken as its centre. With a canvas 1920 high and the tray's top
    // at 600, the mask is 960 - 600 = 360 high; a tray that reaches past the top gives 0 instead
    // of a negative height.
    boardTopMask->rect().sizeDelta = {0, std::max(0.0f, canvasTop - local.y)};
    // Its picture is the whole screen's background, top-aligned, so it matches what lies
    // behind it exactly.
    if (engine::Node* picture = boardTopMask->Find("Background")) picture->rect().sizeDelta = {0, canvas->RectSize().y};
  }
}

void GameScene::OnUpdate() {
  if (!flow_) return;
  engine::Input& in = host().input();
  // Returning here also holds back the flow's own Update, not just the presses.
  if (!flow_->InputAccepted()) return;
  // guideState_ is negative until decided, 0 for no guide, 1 for due and 2 for shown. The choice
  // is made on the first frame that accepts input, and a guide that is due waits until no popup is
  // open.
  if (guideState_ < 0) guideState_ = model_.level.id == 1 && platform::Prefs().GetInt(kFirstGroupGuideKey, 0) != 1 ? 1 : 0;
  if (guideState_ == 1 && !HasPopup()) ShowFirstGroupGuide();
  if (boosterGuideState_ < 0)
    boosterGuideState_ =
        model_.level.id >= 2 && platform::Prefs().GetInt(kFirstBoosterGuideKey, 0) != 1 && FirstStockedBooster() >= 0 ? 1 : 0;
  if (boosterGuideState_ == 1 && !HasPopup()) ShowFirstBoosterGuide();
  flow_->Update(host().time().deltaTime());
  // The board takes every press while play runs and no popup is open, except one on a HUD
  // button (pressing a booster button must not count as a press on the board); a fading
  // backdrop takes no clicks and does not block play.
  if (!in.pointerDown()) return;
  if (HudTakesPress(in.pointerPosition())) return;
  // The piece may be null when the press hit no piece; the flow is told of that press too.
  flow_->Press(PieceAt(in.pointerPosition()));
}

// Looks from the topmost graphic at the point up through its parents for something that handles
// presses. A plain picture without such a parent does not keep the press from the board.
bool GameScene::HudTakesPress(engine::Vec2 screen) {
  engine::Graphic* g = host().events().Raycast(screen);
  return g && g->node().GetComponentInParent<engine::PointerHandler>();
}

// With a popup open the key goes to the topmost one; otherwise it asks whether to leave the level.
void GameScene::OnBackKey() {
  if (HasPopup()) {
    BackOnTopPopup();
    return;
  }
  engine::Node* settings = host().Find("SettingsButton");
  engine::Node* background = host().Find("BackgroundCanvas");
  if (settings && background) {
    settings->SetParent(background, true);
    settings->SetAsLastSibling();
  }
  OpenPopupByName("Popups/ExitGamePopup", {});
}

// Null when no collider lies under the point or when the collider belongs to something other than
// a piece. Blockers never match, since ViewOf gives them neither a collider nor a PieceView.
TileEntity* GameScene::PieceAt(engine::Vec2 screen) {
  engine::Collider2D* hit = engine::HitTestScreen(host(), screen);
  if (!hit) return nullptr;
  auto* view = hit->node().GetComponent<PieceView>();
  return view ? view->piece : nullptr;
}

// The index is not checked, so the caller must pass a cell of the current board. Without a camera
// the world position is returned unchanged.
engine::Vec2 GameScene::CellScreenPoint(int idx) const {
  const Vec2 p = model_.tilePositions[idx];
  const engine::Camera* cam = host().mainCamera;
  return cam ? cam->WorldToScreenPoint({p.x, p.y, 0}).xy() : engine::Vec2{p.x, p.y};
}

// --- timed steps ---

void GameScene::After(double seconds, TimedStep step) { StartRoutine(RunAfter(seconds, step)); }

engine::Routine GameScene::RunAfter(double seconds, TimedStep step) {
  co_await engine::Wait(seconds);
  // Tested after the wait, because the flow may have been dropped in the meantime.
  if (flow_) flow_->RunStep(step);
}

// --- pieces ---

engine::Node* GameScene::ViewOf(TileEntity& piece) {
  // A piece gets its node the first time anything asks for it. Sprite, size and collider are set
  // just that once, so a later change of the block size in the model does not reach nodes that
  // already exist.
  if (piece.view) return static_cast<engine::Node*>(piece.view);
  if (!boardRoot) boardRoot = &node().CreateChild("Board");
  const std::string kind(PieceKindName(piece.kind()));
  engine::Node& n = boardRoot->CreateChild(kind);
  // Stays hidden until PieceActivated, so asking for a view does not by itself put the piece on
  // screen.
  n.SetActive(false);
  auto& sprite = n.AddComponent<engine::SpriteRenderer>();
  sprite.sprite = "Game/" + kind;
  sprite.size = {model_.blockWidth, model_.blockHeight};
  sprite.sortingLayer = "Game";
  auto& anim = n.AddComponent<engine::Animator>();
  anim.stateLengths = {{"NoMatches", 0.4f}, {"Reset", 0.2f}, {"Falling", 0.25f}};
  // Blockers get no collider, so a tap on one finds no piece.
  if (piece.pieceClass() != PieceClass::Blocker) {
    n.AddComponent<engine::BoxCollider2D>().size = {model_.blockWidth, model_.blockHeight};
    n.AddComponent<PieceView>().piece = &piece;
  }
  piece.view = &n;
  return &n;
}

// A reused node still carries the state of its last use, such as a half-finished scale or a
// rotation. Opacity, rotation, scale and animation are therefore all put back before the piece
// appears.
void GameScene::PieceActivated(TileEntity& piece) {
  engine::Node* n = ViewOf(piece);
  n->SetActive(true);
  if (auto* s = n->GetComponent<engine::SpriteRenderer>()) s->color.a = 1;
  n->set_localRotation(0);
  n->set_localScale({1, 1, 1});
  if (auto* a = n->GetComponent<engine::Animator>()) a->Play(a->defaultState);
}

void GameScene::PieceDeactivated(TileEntity& piece) {
  // A piece that was never shown has no node, and creating one just to hide it would be wasted
  // work.
  if (!piece.view) return;
  auto* n = static_cast<engine::Node*>(piece.view);
  // A move still running would otherwise go on pulling the node after the piece is reused
  // elsewhere.
  host().tweens().KillTarget(n);
  n->SetActive(false);
}

void GameScene::PieceSpawned(TileEntity& piece) {
  engine::Node* n = ViewOf(piece);
  // Starts small and springs to full size. PieceActivated sets the scale to 1, so it has to run
  // before this and not after.
  n->set_localScale({0.6f, 0.6f, 1});
  host().tweens().Scale(*n, 1.0f, 0.15f)->SetEase(engine::Ease::OutBack);
}

void GameScene::PlacePiece(TileEntity& piece, Vec2 pos) { ViewOf(piece)->set_localPosition(V3(pos)); }

void GameScene::SetDrawOrder(TileEntity& piece, int order) {
  // A hole is a floor under the pieces: pieces falling through it pass over it.
  if (piece.kind() == PieceKind::Empty) order = kHoleDrawOrder;
  if (auto* s = ViewOf(piece)->GetComponent<engine::SpriteRenderer>()) s->sortingOrder = order;
}

void GameScene::MovePiece(TileEntity& piece, Vec2 to, float duration) {
  engine::Node* n = ViewOf(piece);
  TileEntity* p = &piece;
  // Pooled pieces are reused, so the same object can be in another use by the time the move ends.
  // The landing animation plays only if the piece is active and its activation number is still the
  // one noted here.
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

framework::ObjectPool& GameScene::EffectPool(EffectKind kind) { return *effectPools_[static_cast<int>(kind)]; }

// Takes a pooled effect object and starts it again explicitly, since a reused one has already
// played.
void GameScene::PlayEffect(EffectKind kind, Vec2 pos) {
  engine::Node& fx = EffectPool(kind).GetObject();
  fx.set_position(V3(pos));
  if (auto* p = fx.GetComponent<engine::ParticleEffect>()) p->Play();
}

void GameScene::PlayEffectOn(EffectKind kind, TileEntity& piece) {
  engine::Node& fx = EffectPool(kind).GetObject();
  // The node's present position, which during a move differs from the cell the piece is heading
  // for.
  fx.set_position(ViewOf(piece)->position());
  if (auto* p = fx.GetComponent<engine::ParticleEffect>()) p->Play();
}

// Converts a world position into the overlay's local coordinates by way of the screen. Without a
// camera the world position stands in for the screen point, and without an overlay the screen
// point itself is returned.
engine::Vec2 GameScene::WorldToCanvas(Vec2 world) const {
  const engine::Camera* cam = host().mainCamera;
  const engine::Vec3 screen = cam ? cam->WorldToScreenPoint(V3(world)) : V3(world);
  return overlay ? overlay->InverseTransformPoint(screen).xy() : screen.xy();
}

void GameScene::ShowScoreText(std::string_view text, Vec2 pos) {
  if (!scoreTextPool_) return;
  framework::ObjectPool* pool = scoreTextPool_;
  engine::Node& label = pool->GetObject();
  label.SetAsLastSibling();
  auto* t = label.GetComponent<engine::Text>();
  t->text = std::string(text);
  // The previous use of this label faded it to 0, so it would stay invisible without this.
  t->color.a = 1;
  const engine::Vec2 at = WorldToCanvas(pos);
  // Anchored to the centre, to match the local coordinates that WorldToCanvas returns.
  label.rect().anchorMin = label.rect().anchorMax = {0.5f, 0.5f};
  label.set_localPosition({at.x, at.y, 0});
  auto& tw = host().tweens();
  tw.MoveLocal(label, {at.x, at.y + 150, 0}, 1.0f)->SetEase(engine::Ease::SmoothStep);
  engine::Node* ln = &label;
  // The label rises for a full second and fades during the second half, 0.5 s of delay plus 0.5 s
  // of fade, so it goes back to the pool as the rise ends. A number tween has no node of its own;
  // SetTarget ties it to the label, so that KillTarget in OnDestroy finds it.
  tw.Float(1, 0, 0.5f, [t](float a) { t->color.a = a; })->SetDelay(0.5f).SetTarget(ln).OnComplete([pool, ln] {
    pool->ReturnObject(*ln);
  });
}

void GameScene::GroupCleared(int size) {
  PraiseGroup(size);
  // The guide counts as done once the player clears a group while it is showing. A group cleared
  // without the guide on screen does not store the key.
  if (engine::Node* guide = overlay ? overlay->Find("Guide") : nullptr) {
    platform::Prefs().SetInt(kFirstGroupGuideKey, 1);
    // The hand's tween loops without end and must be stopped before its node goes.
    host().tweens().KillTarget(guide->Find("Hand"));
    host().Destroy(*guide);
  }
}

namespace {
// The guidance's line over a dark plate, so that it reads over the board: the plate, then
// the node "Text" the caller writes into.
engine::Node& GuideLine(engine::Node& guide, engine::Vec2 at) {
  // Created before the text so that it lies underneath it.
  engine::Node& plate = engine::CreateUINode(guide, "Plate", {940, 130});
  plate.rect().anchoredPosition = at;
  auto& back = plate.AddComponent<engine::Image>();
  back.color = {0.12f, 0.06f, 0.25f, 0.78f};
  // Lets presses through to the board below.
  back.raycastTarget = false;
  engine::Node& line = engine::CreateUINode(guide, "Text", {900, 120});
  line.rect().anchoredPosition = at;
  return line;
}

// The guidance's hand, its fingertip near `at`, tapping: it presses in and lifts again. It
// takes no touches: the press goes to what it points at.
void GuideHand(engine::Node& guide, engine::Vec2 at) {
  engine::Node& hand = engine::CreateUINode(guide, "Hand", {150, 150});
  hand.rect().anchoredPosition = at;
  auto& image = hand.AddComponent<engine::Image>();
  image.sprite = "UI/Icon_Hand";
  image.raycastTarget = false;
  // The -1 repeats it endlessly, so whoever removes the guide has to kill the tween on the node
  // "Hand".
  engine::Host::Current().tweens().Scale(hand, 0.82f, 0.45f)->SetEase(engine::Ease::InOutSine).SetLoops(-1, /*yoyo=*/true).SetTarget(&hand);
}
}  // namespace

// Points at the first group in index order. When the board has none it returns with guideState_
// still at 1, and OnUpdate tries again on a later frame.
void GameScene::ShowFirstGroupGuide() {
  if (!overlay || !flow_ || overlay->Find("Guide")) return;
  // The first cell of a group of two or more.
  CellList& group = flow_->tiles().GroupScratch();
  int cell = -1;
  for (int idx = 0; idx < model_.CellCount() && cell < 0; ++idx) {
    if (!model_.tileEntities[idx]) continue;
    // The list is shared scratch space and still holds the last search, so it is emptied before
    // each cell is tried.
    group.Reset(model_.CellCount());
    flow_->tiles().GetMatches(idx, group);
    if (group.size() >= 2) cell = idx;
  }
  if (cell < 0) return;
  guideState_ = 2;  // shown
  engine::Node& guide = engine::CreateUINode(*overlay, "Guide", {10, 10});
  guide.SetAsLastSibling();
  const engine::Vec2 at = overlay->InverseTransformPoint({CellScreenPoint(cell).x, CellScreenPoint(cell).y, 0}).xy();
  engine::Node& line = GuideLine(guide, {0, 520});
  auto& text = line.AddComponent<engine::Text>();
  text.text = data::LTLocalization::GetText(data::text_key::kGuideTapGroup);
  text.fontSize = 56;
  text.color = engine::Color::White();
  // Shifted right and down from the cell's centre so that the fingertip, not the middle of the
  // picture, lies on it.
  GuideHand(guide, {at.x + 40, at.y - 60});
}

// Returns the lowest booster type that the level allows and the player owns, or -1. A type the
// level does not mention counts as allowed; one listed as false is skipped even with 3 in stock.
int GameScene::FirstStockedBooster() const {
  for (int b = 0; b < kNumBoosterTypes; ++b) {
    const auto type = static_cast<BoosterType>(b);
    if (model_.level.availableBoosters.Has(type) && !model_.level.availableBoosters[type]) continue;
    // The stock's key, as the rules (game_flow) and the meta-game's booster model name it.
    if (platform::Prefs().GetInt("num_boosters_" + std::to_string(b), 0) > 0) return b;
  }
  return -1;
}

void GameScene::ShowFirstBoosterGuide() {
  const int b = FirstStockedBooster();
  // Leaves the state at 1 when something needed is absent, so the guide can still appear on a
  // later frame.
  if (!overlay || !gameUi || b < 0 || !gameUi->boosterButtons[static_cast<std::size_t>(b)]) return;
  boosterGuideState_ = 2;  // shown
  const engine::Node& button = gameUi->boosterButtons[static_cast<std::size_t>(b)]->node();
  const engine::Rect r = button.LocalRect();
  // The middle of the button's rectangle in its own coordinates, which is right wherever its pivot
  // lies. It is then taken through the screen into the overlay.
  const engine::Vec3 screen = button.TransformPoint({r.x + r.width / 2, r.y + r.height / 2, 0});
  const engine::Vec2 at = overlay->InverseTransformPoint(screen).xy();
  engine::Node& guide = engine::CreateUINode(*overlay, "BoosterGuide", {10, 10});
  guide.SetAsLastSibling();
  engine::Node& line = GuideLine(guide, {0, at.y + 190});
  auto& text = line.AddComponent<engine::Text>();
  text.text = data::LTLocalization::GetText(data::text_key::kGuideFirstBooster);
  text.fontSize = 52;
  text.color = engine::Color::White();
  GuideHand(guide, {at.x + 45, at.y - 45});
}

void GameScene::EndFirstBoosterGuide() {
  // Does nothing unless the guide is on screen, so using a booster without having seen it does not
  // mark it as seen.
  if (boosterGuideState_ != 2) return;
  boosterGuideState_ = 0;
  platform::Prefs().SetInt(kFirstBoosterGuideKey, 1);
  if (engine::Node* guide = overlay ? overlay->Find("BoosterGuide") : nullptr) {
    host().tweens().KillTarget(guide->Find("Hand"));
    host().Destroy(*guide);
  }
}

void GameScene::PraiseGroup(int size) {
  namespace key = data::text_key;
  // Tested from the largest threshold down, so a group gets the strongest word it qualifies for.
  // Smaller groups yield an empty word and no callout.
  const std::string_view word = size >= kUnbelievableGroup ? key::kCalloutUnbelievable
                                : size >= kAmazingGroup     ? key::kCalloutAmazing
                                : size >= kGreatGroup       ? key::kCalloutGreat
                                                            : std::string_view{};
  if (word.empty() || !overlay) return;
  engine::Node* callout = overlay->Find("Callout");
  if (!callout) {
    // The word over a dark copy of itself, so that it reads over any colour of block.
    callout = &engine::CreateUINode(*overlay, "Callout", {900, 200});
    callout->rect().anchoredPosition = {0, 260};
    // The shadow comes first so that the word is drawn over it. The first letter of the name
    // selects the offset and the dark colour, so renaming either node affects more than the
    // lookups below.
    for (const char* name : {"Shadow", "Word"}) {
      engine::Node& n = engine::CreateUINode(*callout, name, {900, 200});
      if (name[0] == 'S') n.rect().anchoredPosition = {6, -7};
      auto& t = n.AddComponent<engine::Text>();
      t.fontSize = 120;
      t.color = name[0] == 'S' ? engine::Color{0.24f, 0.1f, 0.36f, 0} : engine::Color{1, 0.86f, 0.25f, 0};
    }
  }
  callout->SetAsLastSibling();
  engine::Text* texts[2] = {callout->Find("Shadow")->GetComponent<engine::Text>(),
                            callout->Find("Word")->GetComponent<engine::Text>()};
  for (engine::Text* t : texts) {
    t->text = data::LTLocalization::GetText(word);
    t->color.a = 1;
  }
  // Pops in with an overshoot, holds, then fades.
  auto& tw = host().tweens();
  // A second large group can come while the last word is still fading. Both tweens below have the
  // callout as their target, so this one call stops them before the new ones start.
  tw.KillTarget(callout);
  callout->set_localScale({0.3f, 0.3f, 1});
  tw.Scale(*callout, 1.0f, 0.3f)->SetEase(engine::Ease::OutBack).SetTarget(callout);
  // The word reaches full size at 0.3 s, holds until 0.9 s and is gone at 1.3 s. One tween drives
  // both texts, so the shadow cannot outlast the word.
  tw.Float(1, 0, 0.4f, [shadow = texts[0], text = texts[1]](float a) { shadow->color.a = text->color.a = a; })
      ->SetDelay(0.9f)
      .SetTarget(callout);
  PlaySound("CoinsPopButton");
}

void GameScene::AddBackgroundTile(Vec2 pos) {
  if (!backgroundTiles_) backgroundTiles_ = &node().CreateChild("BackgroundTiles");
  engine::Node& bg = backgroundTiles_->CreateChild("Background");
  auto& s = bg.AddComponent<engine::SpriteRenderer>();
  s.sprite = "Game/CellLight";
  s.size = {model_.blockWidth + 0.02f, model_.blockHeight + 0.02f};
  s.sortingLayer = "Game";
  s.sortingOrder = -2;
  bg.set_localPosition(V3(pos));
}

void GameScene::SetCameraHalfHeight(float halfHeight) {
  if (host().mainCamera) host().mainCamera->orthographicSize = halfHeight;
  // The fit starts from the zoom just set and can only shrink the board from there, so it has to
  // be repeated whenever the zoom is set.
  FitBoardToFreeArea();
}

namespace {

// The screen bounds of a rect node and every rect below it.
void UnionScreenBounds(const engine::Node& n, bool& any, engine::Rect& out) {
  // Takes the smallest and largest of all four corners, which also holds for a rotated or mirrored
  // node. `any` tells whether `out` already contains a rectangle; until then its contents are
  // ignored.
  if (n.hasRect()) {
    engine::Vec3 c[4];
    n.WorldCorners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const engine::Vec3& p : c) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    if (any) {
      x0 = std::min(x0, out.x), y0 = std::min(y0, out.y);
      x1 = std::max(x1, out.x + out.width), y1 = std::max(y1, out.y + out.height);
    }
    out = {x0, y0, x1 - x0, y1 - y0};
    any = true;
  }
  for (std::size_t i = 0; i < n.childCount(); ++i) UnionScreenBounds(*n.child(i), any, out);
}

}  // namespace

// Starts with the whole screen and cuts away one HUD part after another. On a 1080 x 1920 screen,
// a full-width bar from y 1700 up leaves 1080 x 1700, and a bar from 0 to 250 then leaves 1080 x
// 1450. Each cut works on what the last one left, so the order of the names can change the result.
engine::Rect GameScene::FreeBoardArea() const {
  engine::Rect free{0, 0, static_cast<float>(host().screenWidth()), static_cast<float>(host().screenHeight())};
  if (!gameUi) return free;
  // Every panel and button counts, shown or not: the pass-level button appears during play.
  for (const char* name : {"TopBar", "BoosterBar", "SettingsButton", "PassLevelButton", "BuyCoinsBar", "BuyDollarsBar"}) {
    const engine::Node* part = gameUi->node().Find(name);
    if (!part) continue;
    bool any = false;
    engine::Rect r;
    UnionScreenBounds(*part, any, r);
    if (!any) continue;
    const float fx1 = free.x + free.width, fy1 = free.y + free.height;
    const float rx1 = r.x + r.width, ry1 = r.y + r.height;
    if (rx1 <= free.x || r.x >= fx1 || ry1 <= free.y || r.y >= fy1) continue;  // outside already
    // Keep the largest of the four strips beside the part.
    const engine::Rect strips[4] = {
        {free.x, free.y, r.x - free.x, free.height},  // left of it
        {rx1, free.y, fx1 - rx1, free.height},         // right of it
        {free.x, free.y, free.width, r.y - free.y},    // below it
        {free.x, ry1, free.width, fy1 - ry1},          // above it
    };
    const engine::Rect* best = nullptr;
    // Strips without area are dropped: a full-width bar leaves nothing to its left or right, so
    // the choice is between above and below.
    for (const engine::Rect& s : strips)
      if (s.width > 0 && s.height > 0 && (!best || s.width * s.height > best->width * best->height)) best = &s;
    // A part that covers everything leaves an area of size zero, on which FitBoardToFreeArea gives
    // up and keeps the zoom.
    free = best ? *best : engine::Rect{free.x, free.y, 0, 0};
  }
  return free;
}

void GameScene::FitBoardToFreeArea() {
  engine::Camera* cam = host().mainCamera;
  // Stays 1 on every early return below, meaning that the board is shown at the configured zoom.
  fitScale_ = 1;
  if (!cam || model_.tilePositions.empty() || cam->orthographicSize <= 0) return;
  Vec2 lo = model_.tilePositions[0], hi = lo;
  for (const Vec2& p : model_.tilePositions) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // The board with its tray's rim.
  const float rimX = model_.blockWidth * (0.5f + 0.22f), rimY = model_.blockHeight * 0.5f + model_.blockWidth * 0.22f;
  lo = {lo.x - rimX, lo.y - rimY};
  hi = {hi.x + rimX, hi.y + rimY};
  const engine::Rect free = FreeBoardArea();
  if (free.width <= 0 || free.height <= 0) return;
  const engine::Vec3 a = cam->WorldToScreenPoint({lo.x, lo.y, 0}), b = cam->WorldToScreenPoint({hi.x, hi.y, 0});
  const float slack = 0.5f;  // pixels of rounding
  if (a.x >= free.x - slack && a.y >= free.y - slack && b.x <= free.x + free.width + slack &&
      b.y <= free.y + free.height + slack)
    return;  // it fits where the zoom put it
  // Smaller when needed (never larger than the configured zoom), centred in the free area.
  const float screenH = static_cast<float>(host().screenHeight()), screenW = static_cast<float>(host().screenWidth());
  // Pixels per world unit: the smallest of the current zoom and what the free width and height
  // allow. A 10 x 10 board in a free area of 1080 x 1450 at 120 now gives min(120, 108, 145) =
  // 108.
  const float ppu = std::min({cam->PixelsPerUnit(), free.width / (hi.x - lo.x), free.height / (hi.y - lo.y)});
  // Worked out before the camera's size changes on the next line, because PixelsPerUnit follows
  // from that size. Going from 120 to 108 gives 0.9.
  fitScale_ = ppu / cam->PixelsPerUnit();
  cam->orthographicSize = screenH / (2 * ppu);
  const engine::Vec2 centre = free.center();
  const engine::Vec3 at = cam->node().position();
  // Moves the camera the opposite way to where the board should appear. If the free area's centre
  // is 15 pixels above the screen's and a unit is 108 pixels, the camera goes about 0.14 units
  // below the board's centre, and the board shows that much higher.
  cam->node().set_position({(lo.x + hi.x) * 0.5f - (centre.x - screenW * 0.5f) / ppu,
                            (lo.y + hi.y) * 0.5f - (centre.y - screenH * 0.5f) / ppu, at.z});
}

// --- HUD ---

void GameScene::WireHud() {
  // Adds listeners without removing earlier ones, so it is meant to run once per scene, as OnStart
  // does.
  if (!gameUi) return;
  gameUi->SetLevelNumber(setup.level);
  for (int b = 0; b < kNumBoosterTypes; ++b) {
    BuyBoosterButton* button = gameUi->boosterButtons[static_cast<std::size_t>(b)];
    if (button && button->button)
      button->button->onClick.AddListener([this, b] { OnBoosterButtonPressed(static_cast<BoosterType>(b)); });
  }
  auto listen = [](engine::Node* n, std::function<void()> fn) {
    if (!n) return;
    // A node without an AnimatedButton is passed over silently and its button then does nothing.
    if (auto* b = n->GetComponent<progress::AnimatedButton>()) b->onClick.AddListener(std::move(fn));
  };
  listen(gameUi->settingsButton, [this] { OnSettingsButtonPressed(); });
  listen(gameUi->passLevelButton, [this] { OnPassLevelButtonPressed(); });
}

void GameScene::SetLimitTitle(std::string_view title) {
  if (!gameUi || !gameUi->limitTitleText) return;
  // The rules name the limit; the HUD shows it in the player's language.
  const std::string_view key = title == "Time" ? data::text_key::kHudTime : data::text_key::kHudMoves;
  GameUi::SetFitted(*gameUi->limitTitleText, data::LTLocalization::GetText(key));
}
void GameScene::SetLimitText(std::string_view text) {
  if (gameUi && gameUi->limitText) GameUi::SetFitted(*gameUi->limitText, std::string(text));
}
void GameScene::SetScoreText(std::string_view text) {
  if (gameUi && gameUi->scoreText) GameUi::SetFitted(*gameUi->scoreText, std::string(text));
}
void GameScene::FillScoreBar(int score1, int score2, int score3) {
  if (!gameUi) return;
  if (gameUi->progressBar) gameUi->progressBar->Fill(score1, score2, score3);
  // A rebuild: the goal row is filled again when play starts.
  gameUi->ClearGoals();
  if (gameUi->goalHeadline) gameUi->goalHeadline->SetActive(false);
  if (gameUi->scoreGoalHeadline) gameUi->scoreGoalHeadline->SetActive(false);
}
void GameScene::UpdateScoreBar(int score) {
  if (gameUi && gameUi->progressBar) gameUi->progressBar->UpdateProgressBar(score);
}

void GameScene::SetGoals(const std::vector<std::shared_ptr<const Goal>>& goals) {
  if (!gameUi) return;
  gameUi->SetGoals(goals);
  // Fills the new row from the current state at once instead of waiting for the next change.
  UpdateGoals(model_.gameState);
}

void GameScene::UpdateGoals(const GameState& state) {
  if (gameUi && gameUi->goalUi) gameUi->goalUi->UpdateGoals(state);
}

void GameScene::SetPassLevelButtonActive(bool active) {
  if (gameUi) gameUi->SetPassLevelBtnActive(active ? 3 : 0);
}

// --- BoardControls ---

void GameScene::StartPlay() {
  // Ignored once the game has started, so a repeated call cannot start the level twice.
  if (flow_ && !model_.gameStarted) flow_->StartGame();
}

void GameScene::ContinuePlay() {
  if (flow_) flow_->Continue();
}

void GameScene::ReplayLevel() {
  if (flow_) flow_->ResetLevelData();
}

void GameScene::PassLevel() {
  if (flow_) flow_->OnPassLevelAdsCallback();
}

void GameScene::ShowWinPopup() {
  if (flow_) flow_->OpenWinPopup();
}

void GameScene::ShowPassLevelButton() {
  if (gameUi) gameUi->ShowPassLevelBtn();
}

void GameScene::SetBoosterButton(BoosterType type, bool visible, int amount) {
  BuyBoosterButton* button = gameUi ? gameUi->BoosterButton(type) : nullptr;
  if (!button) return;
  button->node().SetActive(visible);
  // A hidden button keeps its old number; the amount is set again when it is next shown.
  if (visible) button->UpdateAmount(amount);
}

void GameScene::UpdateBoosterButtonAmount(BoosterType type, int amount) {
  if (BuyBoosterButton* button = gameUi ? gameUi->BoosterButton(type) : nullptr) button->UpdateAmount(amount);
}

void GameScene::OnBoosterButtonPressed(BoosterType type) {
  if (flow_) flow_->OnBoosterButtonPressed(type);
}

void GameScene::FadeInInGameBoosterOverlay() {
  if (!gameUi) return;
  GameUi* ui = gameUi;
  // A fade still running would write the same alpha as the new one.
  if (overlayTween_) overlayTween_->Kill();
  overlayTween_ = host().tweens().Float(0, 1, kOverlayFadeIn, [ui](float a) { ui->SetOverlayAlpha(a); });
  overlayTween_->SetEase(engine::Ease::Linear).SetTarget(&node()).OnComplete([ui] {
    // The overlay starts to take clicks only once it is fully visible; the fade-out gives this up
    // again when it has finished.
    if (ui->boosterOverlay) ui->boosterOverlay->raycastTarget = true;
  });
}

void GameScene::FadeOutInGameBoosterOverlay() {
  if (!gameUi) return;
  GameUi* ui = gameUi;
  if (overlayTween_ && overlayTween_->active()) overlayTween_->Kill();
  overlayTween_ = host().tweens().Float(1, 0, kOverlayFadeOut, [ui](float a) { ui->SetOverlayAlpha(a); });
  overlayTween_->SetEase(engine::Ease::Linear).SetTarget(&node()).OnComplete([ui] {
    if (ui->boosterOverlay) ui->boosterOverlay->raycastTarget = false;
  });
}

void GameScene::OnSettingsButtonPressed() {
  // Acts as a toggle for whatever popup is open, not just for the settings.
  if (HasPopup()) CloseCurrentPopup();
  else OpenPopupByName("Popups/InGameSettingsPopup", {});
}

void GameScene::OnPassLevelButtonPressed() {
  if (HasPopup()) CloseCurrentPopup();
  else OpenPopup("Popups/PassLevelPopup");
}

// --- popups ---

void GameScene::OpenLevelGoalsPopup(std::string_view path, const std::vector<std::shared_ptr<const Goal>>& goals) {
  // The scene is passed twice because it plays both roles: the place to open popups on and the
  // controls the popup calls back. Without parts the goals are not handed on and the popup opens
  // from its path alone.
  if (setup.parts) setup.parts->OpenLevelGoalsPopup(*this, *this, path, goals);
  else OpenPopup(path);
}

void GameScene::OpenWinPopup(std::string_view path, const WinPopupSetup& win) {
  if (setup.parts) setup.parts->OpenWinPopup(*this, *this, path, win);
  else OpenPopup(path);
}

void GameScene::OpenDollarPopup(std::string_view path, float amount) {
  if (setup.parts) setup.parts->OpenDollarPopup(*this, *this, path, amount);
  else OpenPopup(path);
}

void GameScene::OpenLosePopup(std::string_view path) {
  if (setup.parts) setup.parts->OpenLosePopup(*this, *this, path);
  else OpenPopup(path);
}

void GameScene::OpenBuyBoostersPopup(std::string_view path, BoosterType type) {
  if (setup.parts) setup.parts->OpenBuyBoostersPopup(*this, *this, path, type);
  else OpenPopup(path);
}

void GameScene::OpenPopup(std::string_view path) {
  // The common end of the fallbacks above: they call this when there are no parts, so it then
  // opens the popup directly by name.
  if (setup.parts) setup.parts->OpenPopup(*this, *this, path);
  else OpenPopupByName(std::string(path), {});
}

}  // namespace jollop::board
