#pragma once
// The drawing commands the web renderer hands to the page's script each frame: a flat list
// of floats, each command its opcode followed by a fixed number of operands, in canvas
// pixels (origin upper-left, y down), angles in radians clockwise, colours 0..1. Texts are
// bytes of a UTF-8 buffer sent beside the list. page/jollop.js reads the same layout.
namespace jollop::frontend::web {

enum CanvasOp : int {
  kClear = 1,   // r g b
  kClip = 2,    // x y w h
  kUnclip = 3,  //
  kImage = 4,   // texture cx cy w h angle r g b a flipX fill glow   (fill < 0: whole; glow: added alpha)
  kRect = 5,    // x y w h angle r g b a                             (x y: the left-top corner before turning)
  kText = 6,    // offset length fontPx alignment x y w h angle r g b a
  kRing = 7,    // cx cy radius thickness r g b a
  kBeam = 8,    // cx cy horizontal halfLength thickness r g b a
};

// Operands after the opcode, by opcode.
inline constexpr int kOperands[] = {0, 3, 4, 0, 13, 9, 13, 8, 9};

}  // namespace jollop::frontend::web
