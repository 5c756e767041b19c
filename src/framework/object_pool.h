#pragma once
// The kit's object pool: one pool component per template. Objects are deactivated and
// reactivated instead of created and destroyed; a pool made with initialSize fills itself
// when it starts.
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/node_handle.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"

namespace jollop::framework {

class ObjectPool;

// Added by the pool to every object it creates.
class PooledObject : public engine::CloneableComponent<PooledObject> {
 public:
  ObjectPool* pool = nullptr;
};

class ObjectPool : public engine::Component {
 public:
  // The object to copy: a node (copied with Node::Clone) or, when set, a prefab factory.
  engine::Node* templateNode = nullptr;
  engine::Prefab prefab;
  int initialSize = 0;

  engine::Node& GetObject();
  void ReturnObject(engine::Node& obj);
  // Returns every active pooled object under the pool's node.
  void Reset();
  std::size_t idleCount() const { return instances_.size(); }

 protected:
  void OnStart() override;

 private:
  engine::Node& Create();
  std::vector<engine::NodeHandle> instances_;
};

// A pooled effect that returns itself `time` seconds after it was last enabled.
class AutoKillPooled : public engine::CloneableComponent<AutoKillPooled> {
 public:
  float time = 1;
  PooledObject* pooledObject = nullptr;
  float accTime = 0;

 protected:
  void OnCreate() override;
  void OnEnable() override { accTime = 0; }
  void OnUpdate() override;
};

}  // namespace jollop::framework
