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
#include "screens/popup.h"

namespace jollop::board {
namespace {

// What the front-end draws for each effect pool: the effect and its tint. Destroyed pieces
// burst in their own colour.
struct EffectLook {
  const char* effect;
  engine::Color color;
};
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
constexpr float kEffectSeconds = 1.0f;
constexpr int kHoleDrawOrder = -1;  // above the cell tiles (-2) and the tray (-3)

// Ties a piece's node to the piece, for the hit test.
class PieceView : public engine::Component {
 public:
  TileEntity* piece = nullptr;
};

engine::Vec3 V3(Vec2 v) { return {v.x, v.y, 0}; }

std::string ResourceText(engine::Host& host, const std::string& resource) {
  auto text = host.resources().LoadText(resource);
  if (!text) throw LevelFormatError(resource, "no such resource");
  return *text;
}

}  // namespace

GameScene* GameScene::instance_ = nullptr;

void GameScene::OnCreate() { instance_ = this; }

void GameScene::OnDestroy() {
  if (instance_ == this) instance_ = nullptr;
  // Tweens on the scene's nodes end with it: their completions reach into the scene's pools
  // and pieces, and a node of the next scene may take a gone node's place.
  engine::TweenManager& tweens = host().tweens();
  std::function<void(engine::Node*)> kill = [&](engine::Node* n) {
    if (!n) return;
    tweens.KillTarget(n);
    for (std::size_t i = 0; i < n->childCount(); ++i) kill(n->child(i));
  };
  kill(&node());
  if (scoreTextPool_) kill(&scoreTextPool_->node());
  // Pieces outlive no scene: drop the node links before the pools go.
  flow_.reset();
  pools_.reset();
}

void GameScene::OnStart() {
  engine::Host& h = host();
  if (!environment) {
    ownEnvironment_ = std::make_unique<BoardEnvironment>();
    environment = ownEnvironment_.get();
  }
  const std::uint64_t seed =
      setup.seed != 0 || setup.fixedSeed ? setup.seed : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  random_.Seed(seed);
  if (!boardRoot) boardRoot = &node().CreateChild("Board");
  effectsRoot_ = &node().CreateChild("Effects");
  for (std::size_t k = 0; k < effectPools_.size(); ++k) {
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
    if (setup.levelRecord) level = *setup.levelRecord;
    else if (!setup.levelFile.empty()) level = LoadJsonFile<Level>(setup.levelFile);
    else level = ParseLevel(ResourceText(h, levelResource), levelResource);
    if (setup.configRecord) config = *setup.configRecord;
    else if (!setup.configFile.empty()) config = LoadJsonFile<GameConfiguration>(setup.configFile);
    else config = ParseGameConfiguration(ResourceText(h, "game_configuration"), "game_configuration");
  } catch (const std::exception& e) {
    // A broken level stops this scene; the rest of the game goes on.
    platform::LogError(std::string("board not started: ") + e.what());
    set_enabled(false);
    return;
  }
  model_.screenWidth = h.screenWidth();
  model_.screenHeight = h.screenHeight();
  WireHud();
  pools_ = std::make_unique<GamePools>(this);
  flow_ = std::make_unique<GameFlow>(model_, *pools_, random_, *this, *environment, this, this);
  flow_->Begin(std::move(level), std::move(config));
  flow_->CreateBgTiles();
  flow_->SetPurchasableBoostersData();
  FitBoardFrame();
}

void GameScene::FitBoardFrame() {
  if (model_.tilePositions.empty()) return;
  Vec2 lo = model_.tilePositions[0], hi = lo;
  for (const Vec2& p : model_.tilePositions) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  const float halfW = model_.blockWidth * 0.5f, halfH = model_.blockHeight * 0.5f;
  const float margin = model_.blockWidth * 0.22f;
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
    const engine::Vec3 topScreen = host().mainCamera->WorldToScreenPoint({0, hi.y + halfH + margin, 0});
    engine::Node* canvas = boardTopMask->parent();
    const engine::Vec3 local = canvas->InverseTransformPoint(topScreen);
    const float canvasTop = canvas->RectSize().y * 0.5f;
    boardTopMask->rect().sizeDelta = {0, std::max(0.0f, canvasTop - local.y)};
    // Its picture is the whole screen's background, top-aligned, so it matches what lies
    // behind it exactly.
    if (engine::Node* picture = boardTopMask->Find("Background")) picture->rect().sizeDelta = {0, canvas->RectSize().y};
  }
}

void GameScene::OnUpdate() {
  progress::BaseScene::OnUpdate();  // back key
  if (!flow_) return;
  engine::Input& in = host().input();
  if (!flow_->InputAccepted()) return;
  flow_->Update(host().time().deltaTime());
  // The board takes every press while play runs and no popup is open, except one on a HUD
  // button (pressing a booster button must not count as a press on the board); a fading
  // backdrop takes no clicks and does not block play.
  if (!in.pointerDown()) return;
  if (engine::Graphic* g = host().events().Raycast(in.pointerPosition()); g && g->node().GetComponentInParent<engine::PointerHandler>())
    return;
  flow_->Press(PieceAt(in.pointerPosition()));
}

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

TileEntity* GameScene::PieceAt(engine::Vec2 screen) {
  engine::Collider2D* hit = engine::HitTestScreen(host(), screen);
  if (!hit) return nullptr;
  auto* view = hit->node().GetComponent<PieceView>();
  return view ? view->piece : nullptr;
}

engine::Vec2 GameScene::CellScreenPoint(int idx) const {
  const Vec2 p = model_.tilePositions[idx];
  const engine::Camera* cam = host().mainCamera;
  return cam ? cam->WorldToScreenPoint({p.x, p.y, 0}).xy() : engine::Vec2{p.x, p.y};
}

// --- timed steps ---

void GameScene::After(double seconds, TimedStep step) { StartRoutine(RunAfter(seconds, step)); }

engine::Routine GameScene::RunAfter(double seconds, TimedStep step) {
  co_await engine::Wait(seconds);
  if (flow_) flow_->RunStep(step);
}

// --- pieces ---

engine::Node* GameScene::ViewOf(TileEntity& piece) {
  if (piece.view) return static_cast<engine::Node*>(piece.view);
  if (!boardRoot) boardRoot = &node().CreateChild("Board");
  const std::string kind(PieceKindName(piece.kind()));
  engine::Node& n = boardRoot->CreateChild(kind);
  n.SetActive(false);
  auto& sprite = n.AddComponent<engine::SpriteRenderer>();
  sprite.sprite = "Game/" + kind;
  sprite.size = {model_.blockWidth, model_.blockHeight};
  sprite.sortingLayer = "Game";
  auto& anim = n.AddComponent<engine::Animator>();
  anim.stateLengths = {{"NoMatches", 0.4f}, {"Reset", 0.2f}, {"Falling", 0.25f}};
  if (piece.pieceClass() != PieceClass::Blocker) {
    n.AddComponent<engine::BoxCollider2D>().size = {model_.blockWidth, model_.blockHeight};
    n.AddComponent<PieceView>().piece = &piece;
  }
  piece.view = &n;
  return &n;
}

void GameScene::PieceActivated(TileEntity& piece) {
  engine::Node* n = ViewOf(piece);
  n->SetActive(true);
  if (auto* s = n->GetComponent<engine::SpriteRenderer>()) s->color.a = 1;
  n->set_localRotation(0);
  n->set_localScale({1, 1, 1});
  if (auto* a = n->GetComponent<engine::Animator>()) a->Play(a->defaultState);
}

void GameScene::PieceDeactivated(TileEntity& piece) {
  if (!piece.view) return;
  auto* n = static_cast<engine::Node*>(piece.view);
  host().tweens().KillTarget(n);
  n->SetActive(false);
}

void GameScene::PieceSpawned(TileEntity& piece) {
  engine::Node* n = ViewOf(piece);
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

void GameScene::PlayEffect(EffectKind kind, Vec2 pos) {
  engine::Node& fx = EffectPool(kind).GetObject();
  fx.set_position(V3(pos));
  if (auto* p = fx.GetComponent<engine::ParticleEffect>()) p->Play();
}

void GameScene::PlayEffectOn(EffectKind kind, TileEntity& piece) {
  engine::Node& fx = EffectPool(kind).GetObject();
  fx.set_position(ViewOf(piece)->position());
  if (auto* p = fx.GetComponent<engine::ParticleEffect>()) p->Play();
}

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
  t->color.a = 1;
  const engine::Vec2 at = WorldToCanvas(pos);
  label.rect().anchorMin = label.rect().anchorMax = {0.5f, 0.5f};
  label.set_localPosition({at.x, at.y, 0});
  auto& tw = host().tweens();
  tw.MoveLocal(label, {at.x, at.y + 150, 0}, 1.0f)->SetEase(engine::Ease::SmoothStep);
  engine::Node* ln = &label;
  tw.Float(1, 0, 0.5f, [t](float a) { t->color.a = a; })->SetDelay(0.5f).SetTarget(ln).OnComplete([pool, ln] {
    pool->ReturnObject(*ln);
  });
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
}

// --- HUD ---

void GameScene::WireHud() {
  if (!gameUi) return;
  gameUi->SetLevelNumber(setup.level);
  for (int b = 0; b < kNumBoosterTypes; ++b) {
    BuyBoosterButton* button = gameUi->boosterButtons[static_cast<std::size_t>(b)];
    if (button && button->button)
      button->button->onClick.AddListener([this, b] { OnBoosterButtonPressed(static_cast<BoosterType>(b)); });
  }
  auto listen = [](engine::Node* n, std::function<void()> fn) {
    if (!n) return;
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
  UpdateGoals(model_.gameState);
}

void GameScene::UpdateGoals(const GameState& state) {
  if (gameUi && gameUi->goalUi) gameUi->goalUi->UpdateGoals(state);
}

void GameScene::SetPassLevelButtonActive(bool active) {
  if (gameUi) gameUi->SetPassLevelBtnActive(active ? 3 : 0);
}

void GameScene::ShowPassLevelBtn() {
  if (gameUi) gameUi->ShowPassLevelBtn();
}

void GameScene::SetBoosterButton(BoosterType type, bool visible, int amount) {
  BuyBoosterButton* button = gameUi ? gameUi->BoosterButton(type) : nullptr;
  if (!button) return;
  button->node().SetActive(visible);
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
  if (overlayTween_) overlayTween_->Kill();
  overlayTween_ = host().tweens().Float(0, 1, kOverlayFadeIn, [ui](float a) { ui->SetOverlayAlpha(a); });
  overlayTween_->SetEase(engine::Ease::Linear).SetTarget(&node()).OnComplete([ui] {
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
  if (HasPopup()) CloseCurrentPopup();
  else OpenPopupByName("Popups/InGameSettingsPopup", {});
}

void GameScene::OnPassLevelButtonPressed() {
  if (HasPopup()) CloseCurrentPopup();
  else OpenPopupByName("Popups/PassLevelPopup", {});
}

// --- popups ---

void GameScene::OpenLevelGoalsPopup(std::string_view path, const std::vector<std::shared_ptr<const Goal>>& goals) {
  if (setup.parts) setup.parts->OpenLevelGoalsPopup(*this, path, goals);
  else OpenPopup(path);
}

void GameScene::OpenWinPopup(std::string_view path, const WinPopupSetup& win) {
  if (setup.parts) setup.parts->OpenWinPopup(*this, path, win);
  else OpenPopup(path);
}

void GameScene::OpenDollarPopup(std::string_view path, float amount) {
  if (setup.parts) setup.parts->OpenDollarPopup(*this, path, amount);
  else OpenPopup(path);
}

void GameScene::OpenLosePopup(std::string_view path) {
  if (setup.parts) setup.parts->OpenLosePopup(*this, path);
  else OpenPopup(path);
}

void GameScene::OpenBuyBoostersPopup(std::string_view path, BoosterType type) {
  if (setup.parts) setup.parts->OpenBuyBoostersPopup(*this, path, type);
  else OpenPopup(path);
}

void GameScene::OpenPopup(std::string_view path) { OpenPopupByName(std::string(path), {}); }

}  // namespace jollop::board
