// Interface art: buttons, panels, ribbon, backdrop, background, stars, coin, heart, small
// badges, level-map buttons, score bar, goal badges and particle sprites. Drawers fill the
// canvas's current view (UnitWidth() wide, 1 tall) unless they say otherwise.
#pragma once

#include "frontend/art/canvas.h"
#include "frontend/art/colour.h"

namespace jollop::frontend::art {

void DrawButton(Canvas& canvas, Color color, bool pressed);
void DrawPanel(Canvas& canvas);
void DrawPanelInner(Canvas& canvas);
void DrawRibbon(Canvas& canvas);
void DrawBackdrop(Canvas& canvas);
void DrawBackground(Canvas& canvas);

// The drawers below paint into the unit square.
void DrawStar(Canvas& canvas, bool filled);
void DrawCoin(Canvas& canvas);
void DrawHeart(Canvas& canvas);
enum class Badge { Tick, Cross, Plus, Close };
void DrawBadge(Canvas& canvas, Badge badge);
void DrawLock(Canvas& canvas);
enum class LevelState { Current, Played, Locked };
void DrawLevelButton(Canvas& canvas, LevelState state);
// White glyphs (with a soft dark edge) to print on buttons and badges.
enum class Glyph { Settings, Sound, Music, Play, Back, Pause, Moves, Clock, Hand };
void DrawGlyph(Canvas& canvas, Glyph glyph);
// A green dollar bill (cash rewards) and the lucky wheel of `cells` wedges (a wedge centred
// at the top), with or without its pointer; the pointer alone, pointing down.
void DrawDollar(Canvas& canvas);
void DrawWheel(Canvas& canvas, int cells = 8, bool withPointer = true);
void DrawWheelPointer(Canvas& canvas);
// The round badge behind a goal icon; the piece is drawn over it by the caller.
void DrawGoalBadge(Canvas& canvas);

// Score bar (aspect 4 area).
void DrawBarBack(Canvas& canvas);
void DrawBarFill(Canvas& canvas);

// Particle sprites (unit square, near-white for tinting).
void DrawSparkParticle(Canvas& canvas);
void DrawCircleParticle(Canvas& canvas);
void DrawShardParticle(Canvas& canvas);
void DrawStarParticle(Canvas& canvas);

}  // namespace jollop::frontend::art
