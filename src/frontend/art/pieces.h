// Board art: the six colour blocks, obstacles, collectable, boosters, ice cover, hole and
// cell backgrounds. Each drawer paints one piece into the unit square of the canvas's
// current view (x and y from 0 to 1, y down).
#pragma once

#include "frontend/art/canvas.h"
#include "frontend/art/colour.h"
#include "frontend/art/shape.h"

namespace jollop::frontend::art {

inline constexpr int kBlockColors = 6;

// Base colour of block kind 0..5 (Block1..Block6).
Color BlockColor(int index);
// Silhouette of block kind 0..5: heart, circle, triangle, star, diamond, rounded square.
Shape BlockShape(int index);

void DrawBlock(Canvas& canvas, int index);
void DrawBall(Canvas& canvas);
void DrawStone(Canvas& canvas);
void DrawCollectable(Canvas& canvas);
void DrawLineBomb(Canvas& canvas, bool vertical);
void DrawDynamite(Canvas& canvas);
void DrawColorBomb(Canvas& canvas);
void DrawIce(Canvas& canvas);
// A solid ice cube for icons, where the translucent cover would have nothing beneath it.
void DrawIceCube(Canvas& canvas);
void DrawEmpty(Canvas& canvas);
void DrawCell(Canvas& canvas, bool dark);
// The tray the cells sit on (stretchable; fills the current view).
void DrawBoardBack(Canvas& canvas);

}  // namespace jollop::frontend::art
