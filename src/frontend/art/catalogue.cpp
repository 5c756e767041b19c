/*
 * Ties each image name to its proportions and a drawing function in one table, and renders entries
 * from it on request. The table is made on first use and never changes afterwards, so pointers
 * into it stay valid. A draw request finds the entry by name, creates a canvas of the asked size,
 * sets a centred view if the entry is square, runs the drawer and converts the canvas to an image.
 * Catalogue() hands out a separate copy of the descriptive part, without the drawers.
 */
#include "frontend/art/catalogue.h"

#include <cmath>
#include <functional>

#include "frontend/art/canvas.h"
#include "frontend/art/pieces.h"
#include "frontend/art/ui_art.h"

namespace jollop::frontend::art {
namespace {

using Drawer = std::function<void(Canvas&)>;

// Pairs what callers may see, info, with the function that paints it. The slice value is only
// passed on as data; Draw never reads it.
struct Entry {
  ImageInfo info;
  // When false, the drawer gets the whole canvas and has to fit itself to the width, as
  // DrawBoardBack does through UnitWidth().
  bool square;  // drawn in a unit square (kept square and centred in any area)
  Drawer draw;
};

std::vector<Entry> BuildEntries() {
  std::vector<Entry> e;
  auto square = [&](std::string name, Drawer d) { e.push_back({{std::move(name), 1.0F, 0.0F}, true, std::move(d)}); };
  for (int i = 0; i < kBlockColors; ++i) {
    // i is captured by value because the drawer runs long after the loop has ended. Index 0
    // becomes "Game/Block1".
    square("Game/Block" + std::to_string(i + 1), [i](Canvas& c) { DrawBlock(c, i); });
  }
  square("Game/Ball", DrawBall);
  square("Game/Stone", DrawStone);
  square("Game/Collectable", DrawCollectable);
  square("Game/HorizontalBomb", [](Canvas& c) { DrawLineBomb(c, false); });
  square("Game/VerticalBomb", [](Canvas& c) { DrawLineBomb(c, true); });
  square("Game/Dynamite", DrawDynamite);
  square("Game/ColorBomb", DrawColorBomb);
  square("Game/Ice", DrawIce);
  square("Game/Empty", DrawEmpty);
  square("Game/CellLight", [](Canvas& c) { DrawCell(c, false); });
  square("Game/CellDark", [](Canvas& c) { DrawCell(c, true); });
  // The natural aspect is 1, yet the entry is not marked square, so the tray stretches over
  // whatever area is asked for.
  e.push_back({{"Game/BoardBack", 1.0F, 0.2F}, false, DrawBoardBack});

  // Goal icons: the piece on a round badge (a solid ice cube stands for the ice cover).
  auto goal = [&](const std::string& kind, Drawer piece) {
    square("Goal/" + kind, [piece = std::move(piece)](Canvas& c) {
      DrawGoalBadge(c);
      // The piece's unit square shrinks to x 0.14..0.86 and y 0.13..0.85, which leaves a rim of
      // the badge around it.
      c.PushView({0.14F, 0.13F}, 0.72F);
      piece(c);
      c.PopView();
    });
  };
  for (int i = 0; i < kBlockColors; ++i) {
    goal("Block" + std::to_string(i + 1), [i](Canvas& c) { DrawBlock(c, i); });
  }
  goal("Ball", DrawBall);
  goal("Stone", DrawStone);
  goal("Collectable", DrawCollectable);
  goal("Ice", [](Canvas& c) {
    // This view nests inside the goal view, so the cube's unit square spans x from 0.14 + 0.08 *
    // 0.72 = 0.198 to 0.14 + 0.92 * 0.72 = 0.802.
    c.PushView({0.08F, 0.08F}, 0.84F);
    DrawIceCube(c);
    c.PopView();
  });

  auto area = [&](std::string name, float aspect, float slice, Drawer d) {
    e.push_back({{std::move(name), aspect, slice}, false, std::move(d)});
  };
  const std::vector<std::pair<std::string, std::uint32_t>> buttons = {
      {"Green", 0x5ACD3A}, {"Blue", 0x33A3F5}, {"Orange", 0xFF9A1F}, {"Red", 0xF2474F},
      {"Purple", 0xA05CEB}, {"Yellow", 0xFFCB2E}, {"Grey", 0x9EA3B5}};
  for (const auto& [colour, hex] : buttons) {
    const Color c = Hex(hex);
    area("UI/Button_" + colour, 2.5F, 0.45F, [c](Canvas& cv) { DrawButton(cv, c, false); });
    area("UI/Button_" + colour + "_Pressed", 2.5F, 0.45F, [c](Canvas& cv) { DrawButton(cv, c, true); });
  }
  area("UI/Panel", 1.0F, 0.22F, DrawPanel);
  area("UI/PanelInner", 1.0F, 0.15F, DrawPanelInner);
  area("UI/Ribbon", 3.0F, 0.0F, DrawRibbon);
  area("UI/Backdrop", 9.0F / 16.0F, 0.0F, DrawBackdrop);
  area("UI/Background", 9.0F / 16.0F, 0.0F, DrawBackground);
  square("UI/StarFilled", [](Canvas& c) { DrawStar(c, true); });
  square("UI/StarEmpty", [](Canvas& c) { DrawStar(c, false); });
  square("UI/Coin", DrawCoin);
  square("UI/Heart", DrawHeart);
  square("UI/Tick", [](Canvas& c) { DrawBadge(c, Badge::Tick); });
  square("UI/Cross", [](Canvas& c) { DrawBadge(c, Badge::Cross); });
  square("UI/Plus", [](Canvas& c) { DrawBadge(c, Badge::Plus); });
  square("UI/Close", [](Canvas& c) { DrawBadge(c, Badge::Close); });
  square("UI/Lock", DrawLock);
  square("UI/LevelCurrent", [](Canvas& c) { DrawLevelButton(c, LevelState::Current); });
  square("UI/LevelPlayed", [](Canvas& c) { DrawLevelButton(c, LevelState::Played); });
  square("UI/LevelLocked", [](Canvas& c) { DrawLevelButton(c, LevelState::Locked); });
  square("UI/Icon_Settings", [](Canvas& c) { DrawGlyph(c, Glyph::Settings); });
  square("UI/Icon_Sound", [](Canvas& c) { DrawGlyph(c, Glyph::Sound); });
  square("UI/Icon_Music", [](Canvas& c) { DrawGlyph(c, Glyph::Music); });
  square("UI/Icon_Play", [](Canvas& c) { DrawGlyph(c, Glyph::Play); });
  square("UI/Icon_Back", [](Canvas& c) { DrawGlyph(c, Glyph::Back); });
  square("UI/Icon_Pause", [](Canvas& c) { DrawGlyph(c, Glyph::Pause); });
  square("UI/Icon_Moves", [](Canvas& c) { DrawGlyph(c, Glyph::Moves); });
  square("UI/Icon_Clock", [](Canvas& c) { DrawGlyph(c, Glyph::Clock); });
  square("UI/Icon_Hand", [](Canvas& c) { DrawGlyph(c, Glyph::Hand); });
  square("UI/Dollar", DrawDollar);
  square("UI/Wheel", [](Canvas& c) { DrawWheel(c); });
  square("UI/Wheel12", [](Canvas& c) { DrawWheel(c, 12, false); });
  square("UI/WheelPointer", DrawWheelPointer);
  area("UI/BarBack", 4.0F, 0.5F, DrawBarBack);
  area("UI/BarFill", 4.0F, 0.5F, DrawBarFill);

  square("Particle/Spark", DrawSparkParticle);
  square("Particle/Circle", DrawCircleParticle);
  square("Particle/Shard", DrawShardParticle);
  square("Particle/Star", DrawStarParticle);
  return e;
}

// Built once, on the first call. Nothing adds to the vector later, which is what lets FindEntry
// return plain pointers to its elements.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = BuildEntries();
  return entries;
}

// Linear search by exact, case-sensitive name. The first match wins, and null means the name is
// unknown.
const Entry* FindEntry(std::string_view name) {
  for (const Entry& e : Entries()) {
    if (e.info.name == name) return &e;
  }
  return nullptr;
}

}  // namespace

const std::vector<ImageInfo>& Catalogue() {
  static const std::vector<ImageInfo> infos = [] {
    std::vector<ImageInfo> v;
    for (const Entry& e : Entries()) v.push_back(e.info);
    return v;
  }();
  return infos;
}

// The result points into the Entries() table, not into the vector from Catalogue(), so match the
// two by name and not by address.
const ImageInfo* FindImage(std::string_view name) {
  const Entry* e = FindEntry(name);
  return e ? &e->info : nullptr;
}

std::optional<Image> Draw(std::string_view name, int size) {
  const Entry* e = FindEntry(name);
  if (!e || size < 1) return std::nullopt;
  // At size 100 an aspect of 2.5 gives 250 pixels, and 9:16 gives 56.25, rounded to 56. The
  // minimum of 1 keeps a narrow image from rounding to a zero width, which the other overload
  // would refuse.
  const int width = std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * e->info.aspect)));
  return Draw(name, width, size);
}

std::optional<Image> Draw(std::string_view name, int width, int height) {
  const Entry* e = FindEntry(name);
  if (!e || width < 1 || height < 1) return std::nullopt;
  Canvas canvas(width, height);
  if (e->square) {
    const float uw = canvas.UnitWidth();
    if (uw >= 1.0F) {
      // A 200x100 area is 2 units wide, so the unit square keeps its full height and moves right
      // by 0.5.
      canvas.PushView({(uw - 1.0F) * 0.5F, 0.0F}, 1.0F);
    } else {
      // A 50x100 area is 0.5 units wide, so the unit square shrinks to half size and moves down by
      // 0.25. No PopView is needed in either case, as the canvas ends with this call.
      canvas.PushView({0.0F, (1.0F - uw) * 0.5F}, uw);
    }
  }
  e->draw(canvas);
  return canvas.ToImage();
}

}  // namespace jollop::frontend::art
