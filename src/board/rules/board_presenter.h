#pragma once
// The seam between the board rules and whatever shows them. The rules call these
// fire-and-forget operations; none of them may change the board state. Every operation has
// an empty default, so a host overrides only what it shows.
#include <memory>
#include <string_view>
#include <vector>

#include "board/rules/board_types.h"

namespace jollop::board {

class Goal;
class TileEntity;
struct GameState;

// Particle effects, one per effect pool of the board scene.
enum class EffectKind : std::uint8_t {
  Block1Particles = 0, Block2Particles, Block3Particles, Block4Particles, Block5Particles,
  Block6Particles, BallParticles, StoneParticles, CollectableParticles, BoosterSpawnParticles,
  HorizontalBombParticles, VerticalBombParticles, DynamiteParticles, ColorBombParticles,
  IceParticles
};

// What the win popup's initialiser hands to "Popups/WinPopup".
struct WinPopupSetup {
  int stars = 0;
  int level = 0;
  int score = 0;
  int coins = 0;
  int rankLevel = 0;
  bool passLevel = false;  // the win came through the pass-level offer
};

class BoardPresenter {
 public:
  virtual ~BoardPresenter() = default;

  // Pieces. A pooled piece is taken into use (activated: restore full opacity and no
  // rotation) or put back (deactivated: hide it). Spawn and explode are the appear and burst
  // animations.
  virtual void PieceActivated(TileEntity&) {}
  virtual void PieceDeactivated(TileEntity&) {}
  virtual void PieceSpawned(TileEntity&) {}
  virtual void PieceExploded(TileEntity&) {}
  virtual void PlacePiece(TileEntity&, Vec2 /*worldPos*/) {}
  virtual void SetDrawOrder(TileEntity&, int /*order*/) {}
  // Move over `duration` seconds with quadratic ease-in; when the movement ends and the piece
  // is still in use (same activation), give it the trigger "Falling".
  virtual void MovePiece(TileEntity&, Vec2 /*to*/, float /*duration*/) {}
  // Named animation triggers: "NoMatches", "SuggestedMatch", "Reset", "Falling".
  virtual void TriggerAnimation(TileEntity&, std::string_view /*trigger*/) {}

  // Effects and sounds.
  virtual void PlaySound(std::string_view /*name*/) {}
  // A pooled effect at a world position; it returns itself to its pool when finished.
  virtual void PlayEffect(EffectKind, Vec2 /*worldPos*/) {}
  // A pooled effect that rides on a piece (the booster spawn effect).
  virtual void PlayEffectOn(EffectKind, TileEntity&) {}
  // Floating label ("+120", "+100") at a world position: rises 150 UI units over 1 s with
  // smooth-step easing and fades out over its second half.
  virtual void ShowScoreText(std::string_view /*text*/, Vec2 /*worldPos*/) {}
  // A group of `size` blocks was just cleared by a tap (big ones earn a word of praise).
  virtual void GroupCleared(int /*size*/) {}

  // Board scene set-up.
  virtual void AddBackgroundTile(Vec2 /*worldPos*/) {}
  virtual void SetCameraHalfHeight(float /*halfHeight*/) {}

  // HUD.
  virtual void SetLimitTitle(std::string_view /*title*/) {}
  virtual void SetLimitText(std::string_view /*text*/) {}
  virtual void SetScoreText(std::string_view /*text*/) {}
  virtual void FillScoreBar(int /*score1*/, int /*score2*/, int /*score3*/) {}
  virtual void UpdateScoreBar(int /*score*/) {}
  virtual void SetGoals(const std::vector<std::shared_ptr<const Goal>>&) {}
  virtual void UpdateGoals(const GameState&) {}
  virtual void SetPassLevelButtonActive(bool /*active*/) {}
  // In-level booster bar: `visible` false hides the button.
  virtual void SetBoosterButton(BoosterType, bool /*visible*/, int /*amount*/) {}
  virtual void UpdateBoosterButtonAmount(BoosterType, int /*amount*/) {}
  virtual void FadeInBoosterOverlay() {}
  virtual void FadeOutBoosterOverlay() {}

  // Popups, by resource path.
  virtual bool IsPopupOpen() { return false; }
  virtual void OpenLevelGoalsPopup(std::string_view /*path*/,
                                   const std::vector<std::shared_ptr<const Goal>>&) {}
  virtual void OpenWinPopup(std::string_view /*path*/, const WinPopupSetup&) {}
  virtual void OpenDollarPopup(std::string_view /*path*/, float /*amount*/) {}
  virtual void OpenLosePopup(std::string_view /*path*/) {}
  virtual void OpenBuyBoostersPopup(std::string_view /*path*/, BoosterType) {}
  // Popups without a set-up step ("Popups/BoosterAwardPopup", "Popups/RegenLevelPopup").
  virtual void OpenPopup(std::string_view /*path*/) {}
};

}  // namespace jollop::board
