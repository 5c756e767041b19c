/*
 * Turns each draw list into one flat array of floats plus one string holding all texts, and hands
 * both to the sink unless they equal what was painted last. Render clears the buffers, advances
 * the texture cache by one frame and walks the items in list order. Sprites and images go through
 * Picture, while particle effects call back into Sprite, Ring and Beam. They all append through
 * Emit, so the order of calls is the order of the commands. Pictures are uploaded during the walk,
 * before the paint call that names their ids.
 */
#include "frontend/web/web_renderer.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "frontend/effects/sprite_motion.h"
#include "frontend/web/canvas_commands.h"

namespace jollop::frontend::web {
namespace {

constexpr float kRadians = 3.14159265358979f / 180.0f;

float Channel(std::uint8_t v) { return static_cast<float>(v) / 255.0f; }

// The page gets a view into the program's own memory, not a copy, so the pixels are good only
// while the image lives; the cache drops its image soon after the upload.
EM_JS(void, jollop_page_texture, (int id, const std::uint8_t* pixels, int width, int height), {
  Module.jollopPage.texture(id, HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
});

EM_JS(void, jollop_page_release, (int id), { Module.jollopPage.release(id); });

// HEAPF32 is indexed in floats, so the byte address is divided by four: address 4096 is index
// 1024. Both views point into buffers that later frames overwrite.
EM_JS(void, jollop_page_paint, (const float* commands, int count, const char* text, int textLength), {
  Module.jollopPage.paint(HEAPF32.subarray(commands >> 2, (commands >> 2) + count), HEAPU8.subarray(text, text + textLength));
});

// Width in pixels of one line in the page's text font (canvas measureText, synchronous).
EM_JS(double, jollop_page_measure, (const char* text, int length, double px), {
  return Module.jollopPage.measure(UTF8ToString(text, length), px);
});

}  // namespace

CanvasSink PageCanvas() {
  CanvasSink sink;
  sink.textures.upload = [](int id, const art::Image& image) {
    jollop_page_texture(id, image.pixels.data(), image.width, image.height);
  };
  sink.textures.release = [](int id) { jollop_page_release(id); };
  sink.paint = [](const std::vector<float>& commands, const std::string& text) {
    jollop_page_paint(commands.data(), static_cast<int>(commands.size()), text.data(), static_cast<int>(text.size()));
  };
  sink.measure = [](std::string_view line, float px) {
    // The page draws whole pixels, lines 1.17 em apart.
    const float whole = std::max(4.0f, std::round(px));
    const auto w = static_cast<float>(jollop_page_measure(line.data(), static_cast<int>(line.size()), whole));
    return engine::Vec2{w * px / whole, 1.17f * px};
  };
  return sink;
}

// The parameter is moved from first, so the cache must take its callbacks from sink_, which is
// declared before it and therefore already built.
WebRenderer::WebRenderer(CanvasSink sink, ImageSource source)
    : sink_(std::move(sink)), textures_(sink_.textures, std::move(source)) {}

void WebRenderer::Emit(std::initializer_list<float> values) {
  commands_.insert(commands_.end(), values);
  ++stats_.commands;
}

void WebRenderer::Picture(const engine::DrawItem& item, float cx, float cy, float w0, float h0) {
  const effects::SpriteMotion m = effects::MotionFor(item.state, item.stateTime, {w0, h0});
  const float w = w0 * m.scale.x, h = h0 * m.scale.y;
  if (w < 0.5f || h < 0.5f || item.color.a <= 0) return;
  // The motion's offset is in the engine's y-up pixels; angles turn clockwise on the canvas.
  cx += m.offset.x;
  cy -= m.offset.y;
  const float angle = -(item.rotation + m.rotation) * kRadians;
  // Tint stops at 1, so brightness beyond that is carried separately as glow. With red 0.9,
  // brightness 1.4 and alpha 0.5, red becomes 1 and glow is 0.4 * 0.5 = 0.2.
  const float r = std::min(1.0f, item.color.r * m.brightness), g = std::min(1.0f, item.color.g * m.brightness),
              b = std::min(1.0f, item.color.b * m.brightness);
  // -1 marks an item that is not a fill at all; 0 is a real but empty fill, which draws nothing.
  const float fill = item.fill ? std::clamp(item.fillAmount, 0.0f, 1.0f) : -1.0f;
  if (fill == 0) return;
  if (item.texture.empty()) {
    // A plain coloured rectangle, filled from its left edge.
    const float amount = fill < 0 ? 1 : fill;
    Emit({kRect, cx - w / 2, cy - h / 2, w * amount, h, angle, r, g, b, item.color.a});
    return;
  }
  // The picture is made at the item's own size; the motion only scales how it is drawn.
  const int id = textures_.Get(item.texture, w0, h0);
  if (!id) return;
  const float glow = m.brightness > 1.01f ? (m.brightness - 1) * item.color.a : 0;
  Emit({kImage, static_cast<float>(id), cx, cy, w, h, angle, r, g, b, item.color.a, item.flipX ? 1.0f : 0.0f, fill, glow});
}

void WebRenderer::Sprite(std::string_view texture, effects::Point at, float size, float rotation, effects::Rgba c) {
  const int id = textures_.Get(texture, size, size);
  if (!id) return;
  // Effects already work in canvas coordinates, since Render flips the shot's centre, so neither y
  // nor the rotation changes sign here as it does in Picture. The last three values mean no flip,
  // no fill and no glow.
  Emit({kImage, static_cast<float>(id), at.x, at.y, size, size, rotation * kRadians, Channel(c.r), Channel(c.g),
        Channel(c.b), Channel(c.a), 0, -1, 0});
}

void WebRenderer::Ring(effects::Point at, float radius, float thickness, effects::Rgba c) {
  Emit({kRing, at.x, at.y, radius, thickness, Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)});
}

void WebRenderer::Beam(effects::Point at, bool horizontal, float halfLength, float thickness, effects::Rgba c) {
  Emit({kBeam, at.x, at.y, horizontal ? 1.0f : 0.0f, halfLength, thickness, Channel(c.r), Channel(c.g), Channel(c.b),
        Channel(c.a)});
}

void WebRenderer::Render(const engine::DrawList& list) {
  stats_ = {};
  commands_.clear();
  text_.clear();
  // Must come before the first picture is asked for, because the cache stamps uses and streaks
  // with the frame number.
  textures_.BeginFrame();
  const float height = static_cast<float>(list.screenHeight);
  Emit({kClear, list.clearColor.r, list.clearColor.g, list.clearColor.b});
  bool clipping = false;
  engine::Rect clip{};
  for (const engine::DrawItem& item : list.items) {
    if (item.clipped) {
      const engine::Rect& c = item.clipRect;
      if (c.width <= 0 || c.height <= 0) continue;  // masked away entirely
      // Neighbouring items with the same rectangle share one clip command. A different rectangle
      // closes the old clip first, so clips never nest.
      if (!clipping || c.x != clip.x || c.y != clip.y || c.width != clip.width || c.height != clip.height) {
        if (clipping) Emit({kUnclip});
        // The engine's rectangle starts at its bottom edge and the canvas's at its top: on a 960
        // high screen, y 100 with height 200 becomes 960 - 300 = 660.
        Emit({kClip, c.x, height - (c.y + c.height), c.width, c.height});
        clip = c;
        clipping = true;
      }
    } else if (clipping) {
      Emit({kUnclip});
      clipping = false;
    }
    const float cx = item.center.x, cy = height - item.center.y;
    const float w = std::abs(item.size.x), h = std::abs(item.size.y);
    switch (item.kind) {
      case engine::DrawItem::Kind::Sprite:
        // A sprite without a texture draws nothing, whereas an image without one becomes a
        // coloured rectangle in Picture.
        if (item.texture.empty()) break;
        Picture(item, cx, cy, w, h);
        ++stats_.sprites;
        break;
      case engine::DrawItem::Kind::Image:
        Picture(item, cx, cy, w, h);
        ++stats_.images;
        break;
      case engine::DrawItem::Kind::Text: {
        // Written as a negated comparison so that a NaN font size is turned away too.
        if (item.text.empty() || item.color.a <= 0 || !(item.fontSize >= 1)) break;
        const float px = item.bestFit
                             ? bestFit_.FontSize(item.text, item.fontSize, item.minFontSize, {w, h})
                             : item.fontSize;
        // The text is named by byte offset and byte length in the shared string, so this must run
        // before the append below. "Play" followed by "Level 3" gives offsets 0 and 4, lengths 4
        // and 7.
        Emit({kText, static_cast<float>(text_.size()), static_cast<float>(item.text.size()), px,
              static_cast<float>(std::clamp(item.alignment, 0, 8)), cx - w / 2, cy - h / 2, w, h,
              -item.rotation * kRadians, item.color.r, item.color.g, item.color.b, item.color.a});
        text_ += item.text;
        ++stats_.texts;
        break;
      }
      case engine::DrawItem::Kind::Particles: {
        effects::ParticleShot shot;
        shot.effect = item.texture;
        shot.center = {cx, cy};
        shot.unit = std::max(w, h);
        shot.color = item.color;
        shot.time = item.stateTime;
        shot.screenWidth = list.screenWidth;
        shot.screenHeight = list.screenHeight;
        effects::DrawEffect(shot, *this);
        ++stats_.particles;
        break;
      }
    }
  }
  if (clipping) Emit({kUnclip});
  // Pictures never change under an id (a new picture gets a new id), so the same commands
  // and texts paint the same pixels: a still screen costs no painting.
  paintedLast_ = !painted_ || commands_ != shown_ || text_ != shownText_;
  if (!paintedLast_) return;
  if (sink_.paint) sink_.paint(commands_, text_);
  painted_ = true;
  // Swapping keeps what was painted for the next comparison without copying it; the older buffers
  // left behind are cleared when the next Render starts.
  shown_.swap(commands_);
  shownText_.swap(text_);
}

}  // namespace jollop::frontend::web
