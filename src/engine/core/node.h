#pragma once
// Scene nodes: a named tree with an active flag, a local transform and components.
// A node may carry a rect (UI layout); its local position then derives from the anchors,
// pivot and anchored position within the parent's rect.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace jollop::engine {

class Host;
class Scene;

struct RectTransform {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};
  Vec2 anchoredPosition{0, 0};
};

class Node {
 public:
  Node(Host& host, std::string name);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Host& host() const { return *host_; }
  Scene* scene() const { return scene_; }
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  // --- hierarchy ---
  Node* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  Node* child(std::size_t i) const { return children_[i].get(); }
  Node& CreateChild(std::string name);
  // Moves this node under `parent` (null: a root of its scene). With worldPositionStays the
  // world position, rotation and scale are kept; otherwise the local values are kept.
  void SetParent(Node* parent, bool worldPositionStays = true);
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  // A descendant by relative path ("Icon/Icon"); inactive nodes are found too.
  Node* Find(std::string_view path) const;
  // The first descendant (depth-first, this node included) with the given name.
  Node* FindDeep(std::string_view name, bool includeInactive = true);
  bool IsChildOf(const Node& ancestor) const;
  std::string Path() const;

  // --- activity ---
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // --- transform ---
  Vec3 localPosition() const;
  void set_localPosition(Vec3 p);
  Vec3 localScale() const { return localScale_; }
  void set_localScale(Vec3 s) { localScale_ = s; }
  float localRotation() const { return localRotation_; }  // degrees about z
  void set_localRotation(float degrees) { localRotation_ = degrees; }
  Affine LocalMatrix() const { return Affine::Make(localPosition(), localRotation_, localScale_); }
  Affine WorldMatrix() const;
  Vec3 position() const;
  void set_position(Vec3 world);
  float rotation() const { return WorldMatrix().RotationDeg(); }
  void set_rotation(float worldDegrees);
  Vec2 lossyScale() const { return WorldMatrix().Scale(); }
  Vec3 TransformPoint(Vec3 local) const { return WorldMatrix().Apply(local); }
  Vec3 InverseTransformPoint(Vec3 world) const { return WorldMatrix().Inverse().Apply(world); }

  // --- rect layout ---
  bool hasRect() const { return rect_.has_value(); }
  RectTransform& rect();  // makes this a rect node on first use
  const RectTransform* rectIfAny() const { return rect_ ? &*rect_ : nullptr; }
  Vec2 RectSize() const;
  Rect LocalRect() const;  // in this node's own space, relative to its pivot
  // The four corners of the rect in world space, lower-left first, counter-clockwise.
  void WorldCorners(Vec3 out[4]) const;
  // Stretches the rect over the parent (anchors 0..1) with the given margin outside it.
  void StretchToParent(float outset = 0);

  // --- components ---
  template <typename T, typename... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested_) return t;
    return nullptr;
  }
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested_) out.push_back(t);
    for (const auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
  }
  template <typename T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto* t = n->GetComponent<T>()) return t;
    return nullptr;
  }
  std::size_t componentCount() const { return components_.size(); }
  Component& component(std::size_t i) const { return *components_[i]; }

  // A deep copy: name, activity, transform, rect and every cloneable component; the copy
  // becomes a child of `parent` (or a root of this node's scene).
  Node& Clone(Node* parent) const;

  bool destroyRequested() const { return destroyRequested_; }
  bool keptAcrossLoads() const;

  // Sprites and UI drawn by the host use this counter to keep creation order stable.
  std::uint64_t serial() const { return serial_; }

 private:
  friend class Host;
  friend class Scene;
  void Attach(std::unique_ptr<Component> component);
  void UpdateActiveInHierarchy(bool parentActive);
  std::unique_ptr<Node> Detach();
  void AdoptChild(std::unique_ptr<Node> child, int index = -1);
  void SetSceneRecursive(Scene* scene);

  Host* host_;
  Scene* scene_ = nullptr;
  std::string name_;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyRequested_ = false;
  Vec3 localPosition_{};
  Vec3 localScale_{1, 1, 1};
  float localRotation_ = 0;
  std::optional<RectTransform> rect_;
  std::uint64_t serial_;
};

}  // namespace jollop::engine
