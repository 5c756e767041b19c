/*
 * Implements the node tree: who owns a node, when its components hear of activity changes, and
 * where it stands. A node is held by its parent's child list or its scene's root list; Detach
 * takes it out and AdoptChild or a root list takes it in. Activity flows down from SetActive or a
 * move through UpdateActiveInHierarchy, which delivers the create, enable and disable callbacks.
 * World transforms are computed on demand by walking up the parents, with no cache to refresh.
 * Rect nodes store an anchored position, converted to and from a local one on access.
 */
#include "engine/core/node.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/host.h"
#include "engine/core/node_handle.h"
#include "engine/core/scene.h"

namespace jollop::engine {

NodeHandle::NodeHandle(Node* node) : node_(node), serial_(node ? node->serial() : 0) {}

Node* NodeHandle::get() const {
  // The stored pointer is not dereferenced until the current host confirms both address and
  // serial. A node of another host reads as null.
  return node_ && Host::HasCurrent() && Host::Current().Holds(node_, serial_) ? node_ : nullptr;
}

Node* NodeHandle::live() const {
  Node* n = get();
  // Also excludes a node that still exists but is marked for destruction.
  return n && !n->destroyRequested() ? n : nullptr;
}

Node::Node(Host& host, std::string name) : host_(&host), name_(std::move(name)), serial_(host.NextSerial()) {
  host.TrackNode(this, serial_);
}

Node::~Node() {
  children_.clear();
  components_.clear();
  // Untracking comes last, so Holds still recognises this node while its children and components
  // are being destroyed.
  host_->UntrackNode(this);
}

Node& Node::CreateChild(std::string name) {
  auto child = std::make_unique<Node>(*host_, std::move(name));
  Node& ref = *child;
  AdoptChild(std::move(child));
  return ref;
}

// Hands ownership to the caller, and dropping the result frees the node. scene_ keeps its old
// value, so the caller must set it if the node changes scene.
std::unique_ptr<Node> Node::Detach() {
  std::vector<std::unique_ptr<Node>>* list = nullptr;
  if (parent_) list = &parent_->children_;
  else if (scene_) list = &scene_->roots_;
  if (!list) throw std::logic_error("node has no owner");
  auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == this; });
  std::unique_ptr<Node> self = std::move(*it);
  list->erase(it);
  parent_ = nullptr;
  return self;
}

void Node::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& c : children_) c->SetSceneRecursive(scene);
}

void Node::AdoptChild(std::unique_ptr<Node> child, int index) {
  Node& c = *child;
  c.parent_ = this;
  c.SetSceneRecursive(scene_);
  if (index < 0 || index > static_cast<int>(children_.size())) children_.push_back(std::move(child));
  else children_.insert(children_.begin() + index, std::move(child));
  // Activity is updated last, once the child is in the list with its parent and scene set, because
  // this may run callbacks that look at the tree.
  c.UpdateActiveInHierarchy(activeInHierarchy_);
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
  // A null parent with a scene means the node is already a root. Without a scene it falls through,
  // and Detach throws.
  if (parent == parent_ && (parent || scene_)) return;
  for (Node* p = parent; p; p = p->parent_)
    if (p == this) throw std::logic_error("a node cannot become its own descendant");
  // Must be read before Detach, which clears parent_ and with it the chain the matrix is built
  // from.
  const Affine world = WorldMatrix();
  Scene* scene = scene_;
  std::unique_ptr<Node> self = Detach();
  if (parent) {
    parent->AdoptChild(std::move(self));
  } else {
    Node& n = *self;
    scene->roots_.push_back(std::move(self));
    n.SetSceneRecursive(scene);
    n.UpdateActiveInHierarchy(scene->loaded());
  }
  host_->KeepMovedNode(*this);
  if (worldPositionStays) {
    // Undoes the new parent's transform: world x 16 under a parent at 10 with scale 2 gives local
    // x 3.
    const Affine local = parent_ ? parent_->WorldMatrix().Inverse() * world : world;
    set_localPosition({local.tx, local.ty, local.tz});
    localRotation_ = local.RotationDeg();
    const Vec2 s = local.Scale();
    localScale_ = {s.x, s.y, local.sz};
  }
}

int Node::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void Node::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  const int from = GetSiblingIndex();
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (from == index) return;
  auto self = std::move(list[from]);
  list.erase(list.begin() + from);
  // The index refers to the list after removal, so it is the final position: moving A to 2 in A,
  // B, C leaves B, C, then inserts A at the end.
  list.insert(list.begin() + index, std::move(self));
}

// The large index is clamped to the last position.
void Node::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

Node* Node::Find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Node* next = nullptr;
    // The first live child with the name is taken, without backtracking: a later sibling of the
    // same name is not tried if the rest of the path fails. An empty path returns this node.
    for (const auto& c : cur->children_)
      if (c->name_ == part && !c->destroyRequested_) { next = c.get(); break; }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Node*>(cur);
}

Node* Node::FindDeep(std::string_view name, bool includeInactive) {
  // An inactive node ends the search of its whole branch, since nothing below it can be active.
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (name_ == name && !destroyRequested_) return this;
  for (auto& c : children_)
    if (Node* n = c->FindDeep(name, includeInactive)) return n;
  return nullptr;
}

bool Node::IsChildOf(const Node& ancestor) const {
  for (const Node* p = parent_; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

std::string Node::Path() const { return parent_ ? parent_->Path() + "/" + name_ : name_; }

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // A root takes its scene's loaded state as its parent state, so activation waits while the scene
  // is being built.
  const bool parentActive = parent_ ? parent_->activeInHierarchy_ : (scene_ && scene_->loaded());
  UpdateActiveInHierarchy(parentActive);
}

void Node::UpdateActiveInHierarchy(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  // Stops the recursion where nothing changes, for example at a child that is switched off itself.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (now) {
    // Components in order: creation step once, then enable.
    for (std::size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      // Checked for each component, because an earlier callback may have switched the node off
      // again.
      if (c.destroyRequested_ || !activeInHierarchy_) continue;
      if (!c.created_) { c.created_ = true; c.Deliver(&Component::OnCreate, "OnCreate"); }
      if (c.enabled_ && !c.enableDelivered_ && activeInHierarchy_) { c.enableDelivered_ = true; c.Deliver(&Component::OnEnable, "OnEnable"); }
    }
    // Passes the current flag rather than true, in case a callback above has deactivated this
    // node.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(activeInHierarchy_);
  } else {
    // Children go first, the reverse of activation, so a parent's components are still enabled
    // while its children shut down.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(false);
    for (std::size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      host_->routines().StopAllOf(&c);
      if (c.enableDelivered_) { c.enableDelivered_ = false; c.Deliver(&Component::OnDisable, "OnDisable"); }
    }
  }
}

void Node::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.node_ = this;
  components_.push_back(std::move(component));
  host_->RegisterComponent(&c);
  // On an active node both callbacks run before AddComponent returns; on an inactive one they wait
  // for UpdateActiveInHierarchy.
  if (activeInHierarchy_) {
    c.created_ = true;
    c.Deliver(&Component::OnCreate, "OnCreate");
    if (c.enabled_ && activeInHierarchy_ && !c.enableDelivered_) { c.enableDelivered_ = true; c.Deliver(&Component::OnEnable, "OnEnable"); }
  }
}

// --- transform ---

Vec3 Node::localPosition() const {
  if (!rect_) return localPosition_;
  const RectTransform& r = *rect_;
  Vec2 ref = r.anchoredPosition;
  if (parent_ && parent_->rect_) {
    // The reference point lies between the anchors at the pivot's fraction. In a parent 200 wide
    // with a centred pivot, both anchors at 1 give x 100; an anchored x of -20 then yields 80.
    const Rect pr = parent_->LocalRect();
    const Vec2 amin{pr.x + pr.width * r.anchorMin.x, pr.y + pr.height * r.anchorMin.y};
    const Vec2 amax{pr.x + pr.width * r.anchorMax.x, pr.y + pr.height * r.anchorMax.y};
    ref = ref + Vec2{Lerp(amin.x, amax.x, r.pivot.x), Lerp(amin.y, amax.y, r.pivot.y)};
  }
  return {ref.x, ref.y, localPosition_.z};
}

void Node::set_localPosition(Vec3 p) {
  localPosition_.z = p.z;
  if (!rect_) { localPosition_ = p; return; }
  const Vec3 current = localPosition();
  // Shifts by the difference and leaves the anchors alone: going from local x 80 to 50 turns an
  // anchored x of -20 into -50.
  rect_->anchoredPosition = rect_->anchoredPosition + Vec2{p.x - current.x, p.y - current.y};
}

Affine Node::WorldMatrix() const {
  Affine m = LocalMatrix();
  // Each ancestor multiplies from the left, so the nearest parent applies first.
  for (const Node* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
  return m;
}

Vec3 Node::position() const { return WorldMatrix().Apply({0, 0, 0}); }

void Node::set_position(Vec3 world) {
  set_localPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Node::set_rotation(float worldDegrees) {
  localRotation_ = worldDegrees - (parent_ ? parent_->rotation() : 0.0f);
}

RectTransform& Node::rect() {
  if (!rect_) {
    // Saved first because a new rect starts at its default anchored position; setting it again
    // keeps the node where it stood.
    const Vec3 p = localPosition_;
    rect_.emplace();
    set_localPosition(p);
  }
  return *rect_;
}

Vec2 Node::RectSize() const {
  if (!rect_) return {0, 0};
  Vec2 size = rect_->sizeDelta;
  if (parent_ && parent_->rect_) {
    const Vec2 ps = parent_->RectSize();
    // Adds the share of the parent spanned by the anchors: parent width 400, anchors 0 to 1 and a
    // delta of 40 give 440. With equal anchors the delta is the size itself.
    size = size + Vec2{ps.x * (rect_->anchorMax.x - rect_->anchorMin.x), ps.y * (rect_->anchorMax.y - rect_->anchorMin.y)};
  }
  return size;
}

Rect Node::LocalRect() const {
  const Vec2 s = RectSize();
  const Vec2 pv = rect_ ? rect_->pivot : Vec2{0.5f, 0.5f};
  // The pivot is the origin, so a width of 100 with pivot 0.5 spans -50 to 50. A node without a
  // rect has zero size.
  return {-pv.x * s.x, -pv.y * s.y, s.x, s.y};
}

void Node::WorldCorners(Vec3 out[4]) const {
  const Rect r = LocalRect();
  const Affine m = WorldMatrix();
  out[0] = m.Apply({r.x, r.y, 0});
  out[1] = m.Apply({r.x + r.width, r.y, 0});
  out[2] = m.Apply({r.x + r.width, r.y + r.height, 0});
  out[3] = m.Apply({r.x, r.y + r.height, 0});
}

void Node::StretchToParent(float outset) {
  RectTransform& r = rect();
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 1};
  // Doubled to cover both sides: with a centred pivot, an outset of 10 adds 20 to the width, 10 at
  // each edge.
  r.sizeDelta = {2 * outset, 2 * outset};
  r.anchoredPosition = {0, 0};
}

Node& Node::Clone(Node* parent) const {
  auto copy = std::make_unique<Node>(*host_, name_);
  copy->activeSelf_ = activeSelf_;
  // Local values are copied, so under a different parent the copy may stand elsewhere in the
  // world.
  copy->localPosition_ = localPosition_;
  copy->localScale_ = localScale_;
  copy->localRotation_ = localRotation_;
  copy->rect_ = rect_;
  Node& ref = *copy;
  // Attach inactive so that components and children arrive before any creation step.
  const bool wasActive = copy->activeSelf_;
  copy->activeSelf_ = false;
  if (parent) parent->AdoptChild(std::move(copy));
  else {
    Scene* scene = scene_ ? scene_ : &host_->activeScene();
    scene->roots_.push_back(std::move(copy));
    ref.SetSceneRecursive(scene);
  }
  for (const auto& c : components_) {
    if (c->destroyRequested_) continue;
    if (auto cc = c->Clone()) {
      // Lifecycle flags start afresh, so the copy gets its own create, enable and start callbacks
      // whatever state the source was in.
      cc->created_ = cc->started_ = cc->enableDelivered_ = cc->finalized_ = false;
      cc->destroyRequested_ = false;
      ref.Attach(std::move(cc));
    }
  }
  for (const auto& ch : children_)
    if (!ch->destroyRequested_) ch->Clone(&ref);
  // Activates the finished copy in one pass, its own components before its children's. If the
  // source was switched off, this does nothing.
  ref.SetActive(wasActive);  // with an inactive parent, creation waits for activation
  return ref;
}

// SetSceneRecursive gives a whole subtree the same scene, so this also holds for children of a
// kept root.
bool Node::keptAcrossLoads() const { return scene_ == &host_->persistentScene(); }

}  // namespace jollop::engine
