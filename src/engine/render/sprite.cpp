/*
 * Converts points between world, viewport and screen for an orthographic camera, and finds the
 * collider under a point. Screen conversions pass through viewport coordinates, which run from 0
 * to 1 across the view. Cameras register themselves as the host's main camera, which HitTestScreen
 * uses to turn a screen point into a world point before searching both scenes. The layer index
 * serves the hit test here and the draw order alike, so the two agree on what lies on top.
 */
#include "engine/render/sprite.h"

#include <algorithm>

#include "engine/core/host.h"
#include "engine/core/node.h"

namespace jollop::engine {

const std::vector<std::string>& SortingLayers() {
  static const std::vector<std::string> layers{"Background", "Default", "Game", "Effects", "Foreground"};
  return layers;
}

// The position in the list is the sort key, so "Game" gives 2; an unknown name gives 0, the same
// as "Background".
int SortingLayerIndex(const std::string& name) {
  const auto& layers = SortingLayers();
  auto it = std::find(layers.begin(), layers.end(), name);
  return it == layers.end() ? 0 : static_cast<int>(it - layers.begin());
}

// --- Camera ---

float Camera::aspect() const {
  const Host& h = host();
  return h.screenHeight() > 0 ? static_cast<float>(h.screenWidth()) / static_cast<float>(h.screenHeight()) : 1.0f;
}

float Camera::PixelsPerUnit() const {
  return orthographicSize > 0 ? static_cast<float>(host().screenHeight()) / (2 * orthographicSize) : 1.0f;
}

// The camera's position maps to 0.5: with orthographicSize 5 and aspect 2, halfW is 10, and a
// point 5 units to the right gives 5 / 20 + 0.5 = 0.75. The camera's rotation and scale play no
// part.
Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  const Vec3 c = node().position();
  const float halfH = orthographicSize, halfW = orthographicSize * aspect();
  return {(world.x - c.x) / (2 * halfW) + 0.5f, (world.y - c.y) / (2 * halfH) + 0.5f, world.z - c.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
  const Vec3 c = node().position();
  const float halfH = orthographicSize, halfW = orthographicSize * aspect();
  return {c.x + (v.x - 0.5f) * 2 * halfW, c.y + (v.y - 0.5f) * 2 * halfH, c.z + v.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 v) const {
  return {v.x * static_cast<float>(host().screenWidth()), v.y * static_cast<float>(host().screenHeight()), v.z};
}

Vec3 Camera::ScreenToViewportPoint(Vec3 s) const {
  // At least 1, so a screen without size does not divide by zero.
  const float w = static_cast<float>(std::max(host().screenWidth(), 1));
  const float h = static_cast<float>(std::max(host().screenHeight(), 1));
  return {s.x / w, s.y / h, s.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

// The first camera enabled keeps the role; later ones do not displace it.
void Camera::OnEnable() {
  if (!host().mainCamera) host().mainCamera = this;
}
// Only the registered camera clears the slot, leaving it free for the next one enabled.
void Camera::OnDisable() {
  if (host().mainCamera == this) host().mainCamera = nullptr;
}

// --- colliders ---

bool BoxCollider2D::OverlapPoint(Vec2 world) const {
  // Testing in local space lets the node's rotation and scale apply to the shape without further
  // work.
  const Vec3 local = node().InverseTransformPoint({world.x, world.y, 0});
  const Rect r{offset.x - size.x / 2, offset.y - size.y / 2, size.x, size.y};
  return r.Contains(local.xy());
}

bool CircleCollider2D::OverlapPoint(Vec2 world) const {
  const Vec3 local = node().InverseTransformPoint({world.x, world.y, 0});
  return Length(local.xy() - offset) <= radius;
}

namespace {
void CollectHits(Node& n, Vec2 world, std::vector<Collider2D*>& out) {
  if (!n.activeInHierarchy() || n.destroyRequested()) return;
  for (std::size_t i = 0; i < n.componentCount(); ++i)
    if (auto* c = dynamic_cast<Collider2D*>(&n.component(i)); c && c->isActiveAndEnabled() && c->OverlapPoint(world))
      out.push_back(c);
  for (std::size_t i = 0; i < n.childCount(); ++i) CollectHits(*n.child(i), world, out);
}

// A collider without a sprite gets layer -1, below every real index, so it loses to any that has
// one.
std::pair<int, int> DrawKey(const Collider2D* c) {
  const SpriteRenderer* s = c->node().GetComponent<SpriteRenderer>();
  if (!s) return {-1, 0};
  return {SortingLayerIndex(s->sortingLayer), s->sortingOrder};
}
}  // namespace

Collider2D* OverlapPoint(Host& host, Vec2 world) {
  std::vector<Collider2D*> hits;
  for (Scene* scene : {&host.activeScene(), &host.persistentScene()})
    for (std::size_t i = 0; i < scene->rootCount(); ++i) CollectHits(*scene->root(i), world, hits);
  if (hits.empty()) return nullptr;
  // Uses the keys of the world sort in BuildDrawList, so the greatest is the one painted last.
  return *std::max_element(hits.begin(), hits.end(), [](const Collider2D* a, const Collider2D* b) {
    const auto ka = DrawKey(a), kb = DrawKey(b);
    if (ka != kb) return ka < kb;
    return a->node().serial() < b->node().serial();
  });
}

Collider2D* HitTestScreen(Host& host, Vec2 screen) {
  if (!host.mainCamera) return nullptr;
  const Vec3 world = host.mainCamera->ScreenToWorldPoint({screen.x, screen.y, 0});
  return OverlapPoint(host, world.xy());
}

}  // namespace jollop::engine
