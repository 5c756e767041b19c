#pragma once
// The board scene controller: owns the board rules (model, pools, flow) and shows them with
// engine nodes. It reads the pointer each frame, hit-tests the pieces through the camera,
// runs every timed step of the rules as a routine, and opens the board's popups.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "board/rules/board_controls.h"
#include "board/rules/board_environment.h"
#include "board/rules/board_presenter.h"
#include "board/rules/game_flow.h"
#include "board/rules/game_model.h"
#include "board/rules/game_pools.h"
#include "board/rules/random.h"
#include "board/scene/board_scene_parts.h"
#include "engine/render/sprite.h"
#include "engine/anim/tween.h"
#include "engine/ui.h"
#include "framework/object_pool.h"
#include "screens/base_scene.h"

namespace jollop::board {

// Which level a board scene plays and where its data comes from.
struct GameSceneSetup {
  int level = 1;
  std::string levelFile;   // a file path; empty: the resource "Levels/" + level
  std::string configFile;  // a file path; empty: the resource "game_configuration"
  std::uint64_t seed = 0;  // 0: seeded from the clock, unless fixedSeed
  bool fixedSeed = false;  // replays: `seed` as given, even 0
  // Records already read by the caller; when set, the scene reads no file for them.
  std::optional<Level> levelRecord;
  std::optional<GameConfiguration> configRecord;
  // The popups and HUD additions of the layers above (null: popups open by path alone).
  std::shared_ptr<BoardSceneParts> parts{};
};

class GameUi;

class GameScene : public progress::BaseScene, public StepScheduler, public BoardPresenter, public BoardControls {
 public:
  static GameScene* Instance() { return instance_; }

  static constexpr float kOverlayFadeIn = 0.4f;
  static constexpr float kOverlayFadeOut = 0.2f;

  GameSceneSetup setup;
  GameUi* gameUi = nullptr;  // the HUD (null: nothing shown)
  engine::Node* boardRoot = nullptr;
  // A strip of the background over the screen above the board, drawn over the pieces:
  // refill pieces wait there unseen before they drop in.
  engine::Node* boardTopMask = nullptr;
  BoardEnvironment* environment = nullptr;  // null: a default one owned by the scene
  // Asked at start when `environment` is null: the game manager may be made only as the
  // scene starts (a board opened straight from start-up).
  std::function<BoardEnvironment*()> environmentSource;

  bool loaded() const { return flow_ != nullptr; }
  GameFlow& flow() { return *flow_; }
  GameModel& model() { return model_; }
  // Screen point (pixels, origin lower-left) of a cell's centre.
  engine::Vec2 CellScreenPoint(int idx) const;
  // Whether a press at this screen point lands on a HUD control (and so not on the board).
  bool HudTakesPress(engine::Vec2 screen);
  // The piece a press at this screen point hits (null when none).
  TileEntity* PieceAt(engine::Vec2 screen);
  // The screen rectangle (pixels, origin lower-left) that the HUD's panels and buttons leave
  // for the board; the whole screen without a HUD.
  engine::Rect FreeBoardArea() const;
  // How far the board was shrunk to fit in FreeBoardArea: 1 when the configured zoom fits.
  float boardFitScale() const { return fitScale_; }

  // --- StepScheduler ---
  void After(double seconds, TimedStep step) override;

  // --- BoardPresenter ---
  void PieceActivated(TileEntity& piece) override;
  void PieceDeactivated(TileEntity& piece) override;
  void PieceSpawned(TileEntity& piece) override;
  void PlacePiece(TileEntity& piece, Vec2 pos) override;
  void SetDrawOrder(TileEntity& piece, int order) override;
  void MovePiece(TileEntity& piece, Vec2 to, float duration) override;
  void TriggerAnimation(TileEntity& piece, std::string_view trigger) override;
  void PlaySound(std::string_view name) override;
  void PlayEffect(EffectKind kind, Vec2 pos) override;
  void PlayEffectOn(EffectKind kind, TileEntity& piece) override;
  void ShowScoreText(std::string_view text, Vec2 pos) override;
  // "Great!" from a group of kGreatGroup blocks, "Amazing!" and "Unbelievable!" from bigger
  // ones: a word that pops up over the board and fades.
  static constexpr int kGreatGroup = 6, kAmazingGroup = 9, kUnbelievableGroup = 12;
  void PraiseGroup(int size);
  void GroupCleared(int size) override;
  // First-time guidance on level 1: a hand over a group that can be tapped and a line that
  // says what to do, until the player's first group (once per player).
  static constexpr const char* kFirstGroupGuideKey = "guide_first_group";
  void ShowFirstGroupGuide();
  // The first level with a booster in stock (after level 1): a hand at that booster and a line
  // that says how to use it, until the player arms one (once per player).
  static constexpr const char* kFirstBoosterGuideKey = "guide_first_booster";
  void ShowFirstBoosterGuide();
  void AddBackgroundTile(Vec2 pos) override;
  void SetCameraHalfHeight(float halfHeight) override;
  void SetLimitTitle(std::string_view title) override;
  void SetLimitText(std::string_view text) override;
  void SetScoreText(std::string_view text) override;
  void FillScoreBar(int score1, int score2, int score3) override;
  void UpdateScoreBar(int score) override;
  void SetGoals(const std::vector<std::shared_ptr<const Goal>>& goals) override;
  void UpdateGoals(const GameState& state) override;
  void SetPassLevelButtonActive(bool active) override;
  void SetBoosterButton(BoosterType type, bool visible, int amount) override;
  void UpdateBoosterButtonAmount(BoosterType type, int amount) override;
  void FadeInBoosterOverlay() override {
    EndFirstBoosterGuide();
    FadeInInGameBoosterOverlay();
  }
  void FadeOutBoosterOverlay() override { FadeOutInGameBoosterOverlay(); }
  bool IsPopupOpen() override { return !currentPopups.empty(); }
  void OpenLevelGoalsPopup(std::string_view path, const std::vector<std::shared_ptr<const Goal>>& goals) override;
  void OpenWinPopup(std::string_view path, const WinPopupSetup& win) override;
  void OpenDollarPopup(std::string_view path, float amount) override;
  void OpenLosePopup(std::string_view path) override;
  void OpenBuyBoostersPopup(std::string_view path, BoosterType type) override;
  void OpenPopup(std::string_view path) override;

  // --- HUD buttons ---
  void OnBooster1ButtonPressed() { OnBoosterButtonPressed(BoosterType::HorizontalBomb); }
  void OnBooster2ButtonPressed() { OnBoosterButtonPressed(BoosterType::VerticalBomb); }
  void OnBooster3ButtonPressed() { OnBoosterButtonPressed(BoosterType::Dynamite); }
  void OnBooster4ButtonPressed() { OnBoosterButtonPressed(BoosterType::ColorBomb); }
  void OnBoosterButtonPressed(BoosterType type);
  void FadeInInGameBoosterOverlay();
  void FadeOutInGameBoosterOverlay();
  void OnSettingsButtonPressed();
  void OnPassLevelButtonPressed();

  // --- BoardControls ---
  const Level& PlayedLevel() const override { return model_.level; }
  const GameConfiguration& Configuration() const override { return model_.gameConfig; }
  const GameState& State() const override { return model_.gameState; }
  bool Won() const override { return flow_ && flow_->Won(); }
  void StartPlay() override;
  void ContinuePlay() override;
  void ReplayLevel() override;
  void PassLevel() override;
  void ShowWinPopup() override;
  // The pass-level button at once (the lose popup, after the third loss).
  void ShowPassLevelButton() override;
  void ShowBoosterStock(BoosterType type, int amount) override { UpdateBoosterButtonAmount(type, amount); }

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;
  void OnBackKey() override;

 private:
  engine::Node* ViewOf(TileEntity& piece);
  // Shrinks and moves the view, when needed, so that the whole board lies in FreeBoardArea.
  void FitBoardToFreeArea();
  engine::Routine RunAfter(double seconds, TimedStep step);
  // Has the renderer make what the popups and effects of this screen draw, while it loads.
  engine::Routine PrepareAhead();
  framework::ObjectPool& EffectPool(EffectKind kind);
  engine::Vec2 WorldToCanvas(Vec2 world) const;

  float fitScale_ = 1;
  static GameScene* instance_;
  std::unique_ptr<BoardEnvironment> ownEnvironment_;
  Random random_;
  GameModel model_;
  std::unique_ptr<GamePools> pools_;
  std::unique_ptr<GameFlow> flow_;
  engine::Node* backgroundTiles_ = nullptr;
  engine::Node* tray_ = nullptr;
  engine::Node* effectsRoot_ = nullptr;
  std::array<framework::ObjectPool*, 15> effectPools_{};
  framework::ObjectPool* scoreTextPool_ = nullptr;
  void WireHud();
  // The tray under the board and the mask above it, fitted to the board just built.
  void FitBoardFrame();

  engine::TweenPtr overlayTween_;
  int guideState_ = -1;  // the first-group guide: -1 not decided yet, 0 none, 1 due, 2 shown
  int boosterGuideState_ = -1;  // the first-booster guide, the same way
  int FirstStockedBooster() const;  // -1: none in stock for this level
  void EndFirstBoosterGuide();
};

}  // namespace jollop::board
