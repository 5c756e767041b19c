// Builds the draw list of a frame: world sprites and particles through the main camera,
// sorted by layer and order, then every canvas back to front in hierarchy order.
#include <algorithm>

#include "engine/anim/animation.h"
#include "engine/core/host.h"
#include "engine/core/node.h"
#include "engine/render/sprite.h"
#include "engine/ui.h"

namespace jollop::engine {
namespace {

// Pairs a finished draw item with the keys BuildDrawList sorts by. `layer` is an index from
// SortingLayerIndex, so a smaller one lies further back, and `serial` settles ties between nodes.
struct WorldItem {
  int layer, order;
  std::uint64_t serial;
  DrawItem item;
};

// `all`: everything the subtree can draw, its inactive nodes, disabled components and
// stopped effects included (what a renderer prepares before the subtree shows).
void CollectWorld(const Node& n, const Camera& cam, std::vector<WorldItem>& out, bool all = false) {
  // `all` lets inactive nodes through, but a node marked for destruction still drops out with its
  // whole subtree.
  if ((!all && !n.activeInHierarchy()) || n.destroyRequested()) return;
  if (n.GetComponent<Canvas>()) return;  // UI is drawn afterwards
  const float ppu = cam.PixelsPerUnit();
  for (std::size_t i = 0; i < n.componentCount(); ++i) {
    const Component& c = n.component(i);
    if (!all && !c.enabled()) continue;
    if (auto* s = dynamic_cast<const SpriteRenderer*>(&c)) {
      const Affine m = n.WorldMatrix();
      const Vec3 screen = cam.WorldToScreenPoint(m.Apply({0, 0, 0}));
      const Vec2 scale = m.Scale();
      DrawItem d;
      d.kind = DrawItem::Kind::Sprite;
      d.texture = s->sprite;
      d.center = screen.xy();
      // World units become pixels through node scale and camera zoom: on a screen 1000 pixels high
      // with orthographicSize 5, ppu is 100, so a sprite 2 units wide at scale 1.5 comes out 300
      // pixels wide.
      d.size = {s->size.x * scale.x * ppu, s->size.y * scale.y * ppu};
      d.rotation = m.RotationDeg();
      d.color = s->color;
      d.flipX = s->flipX;
      if (auto* a = n.GetComponent<Animator>()) {
        d.state = a->currentState();
        d.stateTime = a->stateTime();
      }
      out.push_back({SortingLayerIndex(s->sortingLayer), s->sortingOrder, n.serial(), std::move(d)});
    } else if (auto* p = dynamic_cast<const ParticleEffect*>(&c); p && (all || p->isPlaying())) {
      const Affine m = n.WorldMatrix();
      DrawItem d;
      d.kind = DrawItem::Kind::Particles;
      d.texture = p->effect;
      d.center = cam.WorldToScreenPoint(m.Apply({0, 0, 0})).xy();
      // An effect has no size field to read here, so `size` carries the pixels of one world unit
      // at the node's scale.
      d.size = {m.Scale().x * ppu, m.Scale().y * ppu};
      d.color = p->color;
      d.stateTime = p->time();
      d.state = "playing";
      // Effects share one fixed key: they land above sprites of the "Effects" layer whose order is
      // below 1000, and still under everything on "Foreground".
      out.push_back({SortingLayerIndex("Effects"), 1000, n.serial(), std::move(d)});
    }
  }
  for (std::size_t i = 0; i < n.childCount(); ++i) CollectWorld(*n.child(i), cam, out, all);
}

// The screen-space bounds of a node's rect.
Rect ScreenBounds(const Node& n) {
  Vec3 corners[4];
  n.WorldCorners(corners);
  // Grows a box from the first corner, so a rotated rect yields the upright box around it, which
  // is larger than the rect itself.
  float x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
  for (const Vec3& c : corners) {
    x0 = std::min(x0, c.x);
    y0 = std::min(y0, c.y);
    x1 = std::max(x1, c.x);
    y1 = std::max(y1, c.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// Rects that don't meet give a zero extent, not a negative one: spans 0..10 and 20..30 give x0 =
// 20 and x1 = 10, and the width -10 is raised to 0.
Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// `clip` is the mask area inherited from the ancestors (null: none); `all` as for CollectWorld.
void CollectUI(const Node& n, std::vector<DrawItem>& out, const Rect* clip = nullptr, bool all = false) {
  if ((!all && !n.activeInHierarchy()) || n.destroyRequested()) return;
  for (std::size_t i = 0; i < n.componentCount(); ++i) {
    const Component& c = n.component(i);
    // Skips just this component; the children are still visited by the loop at the end.
    if (!all && !c.enabled()) continue;
    const auto* g = dynamic_cast<const Graphic*>(&c);
    const auto* p = dynamic_cast<const ParticleEffect*>(&c);
    if (!g && !(p && (all || p->isPlaying()))) continue;
    const Affine m = n.WorldMatrix();
    const Rect r = n.LocalRect();
    // Takes the middle of the rect, not the node's origin: a local rect from x = -20 with width
    // 100 has its centre at local x = 30.
    const Vec3 center = m.Apply({r.x + r.width / 2, r.y + r.height / 2, 0});
    const Vec2 scale = m.Scale();
    DrawItem d;
    d.center = center.xy();
    // No pixels-per-unit factor as in CollectWorld, because Canvas::Fit scales a root canvas so
    // that its world units are screen pixels.
    d.size = {r.width * scale.x, r.height * scale.y};
    d.rotation = m.RotationDeg();
    if (g) d.color = g->color;
    if (auto* img = dynamic_cast<const Image*>(g)) {
      d.kind = DrawItem::Kind::Image;
      d.texture = img->sprite;
      d.fill = img->filled;
      d.fillAmount = img->fillAmount;
    } else if (auto* t = dynamic_cast<const Text*>(g)) {
      d.kind = DrawItem::Kind::Text;
      d.text = t->text;
      d.fontSize = t->fontSize * scale.y;
      d.alignment = t->alignment;
      d.bestFit = t->bestFit;
      d.minFontSize = t->minFontSize * scale.y;
    } else if (p) {
      d.kind = DrawItem::Kind::Particles;
      d.texture = p->effect;
      d.color = p->color;
      d.stateTime = p->time();
      // Replaces the rect-based size set above: a UI effect counts 100 canvas units as its unit,
      // whatever the node's rect.
      d.size = {100 * scale.x, 100 * scale.y};
    } else {
      // A graphic that is neither image nor text produces no item.
      continue;
    }
    if (auto* a = n.GetComponent<Animator>()) {
      d.state = a->currentState();
      d.stateTime = a->stateTime();
    }
    // The rect is copied into the item, since `clip` may point to a local of a calling CollectUI
    // that is gone once the list is painted.
    if (clip) {
      d.clipped = true;
      d.clipRect = *clip;
    }
    out.push_back(std::move(d));
  }
  // A mask clips everything below it, within any mask further up.
  Rect inner;
  // Looked up only after the node's own items are pushed, so a mask's own graphic is cut by outer
  // masks but not by itself.
  const RectMask* mask = n.GetComponent<RectMask>();
  if (mask && mask->enabled() && n.hasRect()) {
    inner = clip ? Intersect(*clip, ScreenBounds(n)) : ScreenBounds(n);
    clip = &inner;
  }
  // Children follow their parent's items and therefore paint over them; `inner` outlives these
  // calls, which keeps `clip` valid.
  for (std::size_t i = 0; i < n.childCount(); ++i) CollectUI(*n.child(i), out, clip, all);
}

}  // namespace

DrawList Host::BuildDrawList() const {
  DrawList list;
  list.screenWidth = screenWidth_;
  list.screenHeight = screenHeight_;
  // Canvases with a negative sorting order are backgrounds: drawn before the world.
  const auto canvases = events_->CanvasesBackToFront();
  for (Canvas* canvas : canvases) {
    if (canvas->sortingOrder >= 0) continue;
    // Has to precede CollectUI, which reads world matrices and rects that depend on the fitted
    // canvas.
    canvas->Fit(screenWidth_, screenHeight_);
    CollectUI(canvas->node(), list.items);
  }
  // Without a main camera no world items are made and clearColor keeps its default, while canvases
  // are still drawn.
  if (mainCamera) {
    list.clearColor = mainCamera->backgroundColor;
    std::vector<WorldItem> world;
    for (const Scene* scene : {active_.get(), persistent_.get()})
      for (std::size_t i = 0; i < scene->rootCount(); ++i) CollectWorld(*scene->root(i), *mainCamera, world);
    // Layer decides first, then order, then serial: (2, 5, 9) comes before (2, 6, 1). Two items of
    // one node have equal keys, and the stable sort keeps them in component order.
    std::stable_sort(world.begin(), world.end(), [](const WorldItem& a, const WorldItem& b) {
      if (a.layer != b.layer) return a.layer < b.layer;
      if (a.order != b.order) return a.order < b.order;
      return a.serial < b.serial;
    });
    for (auto& w : world) list.items.push_back(std::move(w.item));
  }
  for (Canvas* canvas : canvases) {
    if (canvas->sortingOrder < 0) continue;
    canvas->Fit(screenWidth_, screenHeight_);
    CollectUI(canvas->node(), list.items);
  }
  return list;
}

// Chooses the UI or the world path by whether the root has a rect, and passes `all` so that hidden
// parts are included. It does not call Fit, so UI sizes follow the layout as it stands.
DrawList Host::BuildDrawListOf(const Node& root) const {
  DrawList list;
  list.screenWidth = screenWidth_;
  list.screenHeight = screenHeight_;
  if (root.hasRect()) {
    // Starts with no clip: masks above `root` are not considered, only those inside its subtree.
    CollectUI(root, list.items, nullptr, true);
  } else if (mainCamera) {
    std::vector<WorldItem> world;
    CollectWorld(root, *mainCamera, world, true);
    for (auto& w : world) list.items.push_back(std::move(w.item));
  }
  return list;
}

}  // namespace jollop::engine
