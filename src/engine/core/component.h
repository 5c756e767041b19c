#pragma once
// Components live on one node and receive the frame lifecycle from the host:
//   OnCreate   once, when the component first finds its node active in the hierarchy
//              (at once when added to an active node, else at the node's first activation);
//   OnEnable   each time it becomes enabled on an active node (after OnCreate);
//   OnStart    once, before its first OnUpdate (in the next frame's update phase);
//   OnUpdate / OnLateUpdate   every frame while enabled on an active node;
//   OnDisable  when disabled or its node leaves the active hierarchy;
//   OnDestroy  when destroyed (destruction is deferred to the end of the frame).
// Timed routines started by a component stop when its node is deactivated or the component
// is destroyed; disabling only the component does not stop them.
#include <cstdint>
#include <memory>

#include "engine/core/routine.h"

namespace jollop::engine {

class Node;
class Host;

class Component {
 public:
  Component() = default;
  Component(const Component&) = default;  // copies settings only; the node is set on attach
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  Node& node() const { return *node_; }
  Host& host() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool value);
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyRequested_; }

  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // A copy of this component for Node::Clone; components that cannot be copied return null
  // and are left out of clones. Use CloneableComponent<T> to get it for free.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }

 protected:
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class Node;
  friend class Host;
  // Calls one lifecycle callback. An exception from game code is logged with the node's
  // path and the callback's name; one frame's fault is not the process's end.
  void Deliver(void (Component::*callback)(), const char* name);
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enableDelivered_ = false;  // OnEnable was called and OnDisable not yet
  bool destroyRequested_ = false;
  bool finalized_ = false;        // OnDestroy delivered
  std::size_t registryIndex_ = 0; // slot in the host's component list
};

template <typename Derived, typename Base = Component>
class CloneableComponent : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace jollop::engine
