#pragma once
// What a front-end implements to show a frame and play sounds. The host builds a draw list
// in screen pixels (origin lower-left, y up), in back-to-front order, and hands it over.
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace jollop::engine {

struct DrawItem {
  enum class Kind { Sprite, Image, Text, Particles };
  Kind kind = Kind::Sprite;
  std::string texture;   // sprite/image path ("Game/Block1"); effect name for particles
  Vec2 center;           // screen pixels
  Vec2 size;             // screen pixels, before rotation
  float rotation = 0;    // degrees, counter-clockwise
  Color color;
  bool flipX = false;
  // Text
  std::string text;
  float fontSize = 0;    // screen pixels
  int alignment = 4;     // 0..8: row-major from upper-left (4 = centre)
  bool bestFit = false;  // the painter shrinks fontSize down to minFontSize to fit (text_fit.h)
  float minFontSize = 0; // screen pixels
  // Animation state of a sprite's animator, or a particle effect's running time.
  std::string state;
  float stateTime = 0;
  bool fill = false;     // image filled to `fillAmount` horizontally
  float fillAmount = 1;
  // UI under a RectMask: drawn only inside `clipRect` (screen pixels, lower-left origin).
  bool clipped = false;
  Rect clipRect;
};

struct DrawList {
  int screenWidth = 0, screenHeight = 0;
  Color clearColor{0.1f, 0.1f, 0.15f, 1};
  std::vector<DrawItem> items;
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void Render(const DrawList& list) = 0;
  // Makes ready, without drawing, the pictures and texts the list would draw, so that
  // showing them later costs a frame nothing new. What one call prepares is kept until the
  // next call replaces it. A renderer with nothing to make ahead ignores it.
  virtual void Prepare(const DrawList& list) { (void)list; }
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void PlayEffect(const std::string& name, float volume) = 0;
  virtual void PlayMusic(const std::string& name, float volume, bool loop) = 0;
  virtual void StopMusic() = 0;
  virtual void SetMusicVolume(float volume) = 0;
};

}  // namespace jollop::engine
