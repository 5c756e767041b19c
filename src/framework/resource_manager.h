#pragma once
// The framework's registry of named object pools, created on demand from a template node or
// a resource path, growing by one or by doubling.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/core/node_handle.h"

namespace jollop::framework {

enum class PoolInflationType : int { INCREMENT = 0, DOUBLE = 1 };

// On every object of a framework pool; subclasses add behaviour.
class PoolObject : public engine::CloneableComponent<PoolObject> {
 public:
  std::string poolName;
  bool isPooled = false;
  virtual void InitOnce() {}  // once, when the object is made
  virtual void Reset() {}     // each time it goes back into its pool
};

// Adds the pool-object component of the wanted kind to a node; empty: the base kind.
using PoolObjectType = std::function<PoolObject&(engine::Node&)>;
template <typename T>
PoolObjectType PoolObjectOf() {
  return [](engine::Node& n) -> PoolObject& { return n.AddComponent<T>(); };
}

class Pool {
 public:
  // `templateNode` null and `prefabPath` empty: the pool stays empty.
  Pool(std::string poolName, engine::Node* templateNode, std::string prefabPath, engine::Node& rootPoolObj,
       int initialCount, PoolInflationType type, PoolObjectType poolObjectType);

  engine::Node* NextAvailableObject(bool autoActive);
  void ReturnObjectToPool(PoolObject& po);
  virtual PoolObject& AddPoolObjectScript(engine::Node& go);
  virtual ~Pool() = default;

  engine::Node* RootObj() const { return rootObj_; }
  const std::string& poolName() const { return poolName_; }
  PoolInflationType inflationType() const { return inflationType_; }
  std::size_t idleCount() const { return availableObjStack_.size(); }
  int objectsInUse() const { return objectsInUse_; }
  double lastUsedTime() const { return lastUsedTime_; }

 private:
  engine::Node* Copy();
  void AddObjectToPool(PoolObject& po);
  void populatePool(int count);

  // Each idle object with its node: the node is checked for life before the component is
  // touched, since an idle object can be destroyed behind the pool's back.
  struct Idle {
    engine::NodeHandle node;
    PoolObject* object;
  };
  std::vector<Idle> availableObjStack_;
  // The topmost idle object that is still alive, or null.
  engine::Node* TopLiveIdle() const;
  engine::Node* rootObj_ = nullptr;
  engine::NodeHandle template_;
  std::string prefabPath_;
  double lastUsedTime_ = 0;
  PoolInflationType inflationType_ = PoolInflationType::INCREMENT;
  std::string poolName_;
  int objectsInUse_ = 0;
  PoolObjectType poolObjectType_;
};

class ResourceManager : public engine::Component {
 public:
  // Made on first use as "ResourceManager" at (10000, 10000, 10000), kept across scene loads.
  static ResourceManager& Instance();

  void InitPool(const std::string& poolName, int size, PoolInflationType type = PoolInflationType::INCREMENT,
                PoolObjectType poolObjectType = {}, engine::Node* templateNode = nullptr);
  engine::Node* Get(engine::Node& templateNode, bool autoActive = true, int autoCreate = 0,
                    PoolObjectType poolObjectType = {});
  engine::Node* GetObjectFromPool(const std::string& poolName, bool autoActive = true, int autoCreate = 0,
                                  PoolObjectType poolObjectType = {}, engine::Node* templateNode = nullptr);
  void ReturnObjectToPool(engine::Node& obj);
  void ReturnTransformToPool(engine::Node* t);
  void ClearPool(const std::string& poolName);
  void ClearPool();

  Pool* FindPool(const std::string& name) const;

 protected:
  void OnDestroy() override;

 private:
  std::map<std::string, std::unique_ptr<Pool>> poolDict_;
};

}  // namespace jollop::framework
