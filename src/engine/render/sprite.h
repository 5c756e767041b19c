#pragma once
// 2-D world objects: sprites with draw order and layer, an orthographic camera, collision
// shapes and the point hit test that finds the piece under a screen point.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace jollop::engine {

class Host;

// Sorting layers from back to front; sprites on an unknown layer draw on the first.
const std::vector<std::string>& SortingLayers();
int SortingLayerIndex(const std::string& name);

class SpriteRenderer : public CloneableComponent<SpriteRenderer> {
 public:
  std::string sprite;            // texture path
  Color color = Color::White();
  Vec2 size{1, 1};               // world units at scale 1
  int sortingOrder = 0;
  std::string sortingLayer = "Default";
  bool flipX = false;
};

class Camera : public CloneableComponent<Camera> {
 public:
  float orthographicSize = 5;    // half the view height in world units
  Color backgroundColor{0.1f, 0.1f, 0.15f, 1};

  float aspect() const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;  // z of the result is the camera's z
  Vec3 WorldToViewportPoint(Vec3 world) const;
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;
  Vec3 ScreenToViewportPoint(Vec3 screen) const;
  Vec3 ViewportToScreenPoint(Vec3 viewport) const;
  // Screen pixels per world unit.
  float PixelsPerUnit() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class Collider2D : public Component {
 public:
  Vec2 offset{0, 0};
  virtual bool OverlapPoint(Vec2 world) const = 0;
};

class BoxCollider2D : public CloneableComponent<BoxCollider2D, Collider2D> {
 public:
  Vec2 size{1, 1};
  bool OverlapPoint(Vec2 world) const override;
};

class CircleCollider2D : public CloneableComponent<CircleCollider2D, Collider2D> {
 public:
  float radius = 0.5f;
  bool OverlapPoint(Vec2 world) const override;
};

// The enabled collider under a world point; with several, the one drawn on top.
Collider2D* OverlapPoint(Host& host, Vec2 world);
// Through the main camera: the collider under a screen point.
Collider2D* HitTestScreen(Host& host, Vec2 screen);

}  // namespace jollop::engine
