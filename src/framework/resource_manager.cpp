/*
 * Hands out and takes back reusable nodes through pools looked up by name. A request finds the
 * pool, or creates it when autoCreate is at least 1, and the pool pops an idle object after
 * growing if it runs low. Each object carries a PoolObject with its pool's name, and that name
 * routes it home on return. Idle objects are inactive, flagged isPooled and parented under the
 * pool's root, which itself sits under the manager's node.
 */
#include "framework/resource_manager.h"

#include <algorithm>

#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/core/resources.h"
#include "platform/log.h"

namespace jollop::framework {
namespace {
ResourceManager* g_instance = nullptr;
engine::InstanceReset g_reset([] { g_instance = nullptr; });
}

// --- Pool ---

Pool::Pool(std::string poolName, engine::Node* templateNode, std::string prefabPath, engine::Node& rootPoolObj,
           int initialCount, PoolInflationType type, PoolObjectType poolObjectType)
    : template_(templateNode),
      prefabPath_(std::move(prefabPath)),
      lastUsedTime_(engine::Host::Current().time().time()),
      poolObjectType_(std::move(poolObjectType)) {
  // With no source the root is never created, so RootObj stays null and requests yield null.
  if (template_.empty() && prefabPath_.empty()) return;
  poolName_ = std::move(poolName);
  inflationType_ = type;
  rootObj_ = &rootPoolObj.CreateChild(poolName_ + "Pool");
  // The first object comes from the template or prefab and is made idle at once, so that the
  // copies made by populatePool can be cloned from it.
  engine::Node* first = Copy();
  if (!first) return;
  PoolObject* po = first->GetComponent<PoolObject>();
  if (!po) po = &AddPoolObjectScript(*first);
  // Must be set before the object can be handed out, because a return with a different name is
  // refused.
  po->poolName = poolName_;
  po->InitOnce();
  AddObjectToPool(*po);
  // Comes on top of the first object: an initialCount of 3 leaves four idle objects, and 0 or 1
  // leaves two.
  populatePool(std::max(initialCount, 1));
}

PoolObject& Pool::AddPoolObjectScript(engine::Node& go) {
  return poolObjectType_ ? poolObjectType_(go) : go.AddComponent<PoolObject>();
}

engine::Node* Pool::TopLiveIdle() const {
  for (auto it = availableObjStack_.rbegin(); it != availableObjStack_.rend(); ++it)
    if (engine::Node* n = it->node.live()) return n;
  return nullptr;
}

engine::Node* Pool::Copy() {
  engine::Host& host = engine::Host::Current();
  // Growth copies the top idle object, so new objects carry what the pool's objects have
  // become since the template was copied; the template only makes the first one (and the
  // next when every idle object is gone). Copies go under the pool's root.
  if (engine::Node* top = TopLiveIdle()) return &top->Clone(rootObj_);
  if (!prefabPath_.empty()) return host.resources().Instantiate(prefabPath_, rootObj_);
  if (engine::Node* templateNode = template_.live()) return &templateNode->Clone(rootObj_);
  return nullptr;
}

void Pool::AddObjectToPool(PoolObject& po) {
  // The reset hook runs before the node is deactivated, renamed and moved under the root.
  po.Reset();
  engine::Node& n = po.node();
  n.SetActive(false);
  n.set_name(poolName_);
  availableObjStack_.push_back({&n, &po});
  po.isPooled = true;
  n.SetParent(rootObj_, false);
}

void Pool::populatePool(int count) {
  for (int i = 0; i < count; ++i) {
    engine::Node* copy = Copy();
    // Stops at the first failed copy and keeps the objects already added.
    if (!copy) return;
    PoolObject* po = copy->GetComponent<PoolObject>();
    if (!po) po = &AddPoolObjectScript(*copy);
    po->poolName = poolName_;
    po->isPooled = false;
    po->InitOnce();
    AddObjectToPool(*po);
  }
}

engine::Node* Pool::NextAvailableObject(bool autoActive) {
  engine::Host& host = engine::Host::Current();
  lastUsedTime_ = host.time().time();
  // Growing at fewer than two idle objects leaves one behind as the source for later clones.
  // INCREMENT with one idle adds one, hands one out and keeps one. The other type adds as many as
  // exist: one idle and three in use add four, leaving four idle after the request. A negative
  // in-use count is treated as zero.
  if (availableObjStack_.size() < 2) {
    const int grow = inflationType_ == PoolInflationType::INCREMENT
                         ? 1
                         : static_cast<int>(availableObjStack_.size()) + std::max(objectsInUse_, 0);
    populatePool(grow);
  }
  if (availableObjStack_.empty()) return nullptr;
  const Idle idle = availableObjStack_.back();
  availableObjStack_.pop_back();
  engine::Node* idleNode = idle.node.live();
  if (!idleNode) return nullptr;
  PoolObject* po = idle.object;
  engine::Node& n = *idleNode;
  ++objectsInUse_;
  // Cleared so that the later return puts the object back on the stack.
  po->isPooled = false;
  if (autoActive && !n.activeSelf()) n.SetActive(true);
  return &n;
}

void Pool::ReturnObjectToPool(PoolObject& po) {
  // An object from another pool is logged and left untouched, and the counter does not change.
  if (po.poolName != poolName_) {
    platform::LogError("Trying to add object to incorrect pool " + po.poolName + " " + poolName_);
    return;
  }
  --objectsInUse_;
  // The flag keeps an object that is already idle from being stacked twice and then given to two
  // callers.
  if (!po.isPooled) AddObjectToPool(po);
}

// --- ResourceManager ---

ResourceManager& ResourceManager::Instance() {
  if (!g_instance) {
    engine::Host& host = engine::Host::Current();
    engine::Node& n = host.CreateNode("ResourceManager");
    n.set_localPosition({10000, 10000, 10000});
    host.DontDestroyOnLoad(n);
    g_instance = &n.AddComponent<ResourceManager>();
  }
  return *g_instance;
}

void ResourceManager::OnDestroy() {
  // After this, Instance() builds a new manager on its next call.
  if (g_instance == this) g_instance = nullptr;
}

Pool* ResourceManager::FindPool(const std::string& name) const {
  auto it = poolDict_.find(name);
  return it == poolDict_.end() ? nullptr : it->second.get();
}

void ResourceManager::InitPool(const std::string& poolName, int size, PoolInflationType type,
                               PoolObjectType poolObjectType, engine::Node* templateNode) {
  // An existing pool wins: size, type and template of a repeated call are ignored.
  if (FindPool(poolName)) return;
  std::string prefabPath;
  // Without a template the pool name doubles as the prefab path and must exist as a prefab. With
  // one, the path stays empty and the pool copies the node.
  if (!templateNode) {
    if (!host().resources().HasPrefab(poolName)) {
      platform::LogError("[ResourceManager] Invalide prefab name for pooling :" + poolName);
      return;
    }
    prefabPath = poolName;
  }
  poolDict_[poolName] =
      std::make_unique<Pool>(poolName, templateNode, prefabPath, node(), size, type, std::move(poolObjectType));
}

engine::Node* ResourceManager::Get(engine::Node& templateNode, bool autoActive, int autoCreate,
                                   PoolObjectType poolObjectType) {
  // The template's name is the key, so templates with equal names share the pool made for the
  // first.
  const std::string name = templateNode.name();
  if (!FindPool(name) && autoCreate >= 1)
    InitPool(name, autoCreate, PoolInflationType::INCREMENT, std::move(poolObjectType), &templateNode);
  Pool* pool = FindPool(name);
  return pool ? pool->NextAvailableObject(autoActive) : nullptr;
}

engine::Node* ResourceManager::GetObjectFromPool(const std::string& poolName, bool autoActive, int autoCreate,
                                                 PoolObjectType poolObjectType, engine::Node* templateNode) {
  if (!FindPool(poolName) && autoCreate >= 1)
    InitPool(poolName, autoCreate, PoolInflationType::INCREMENT, std::move(poolObjectType), templateNode);
  Pool* pool = FindPool(poolName);
  return pool ? pool->NextAvailableObject(autoActive) : nullptr;
}

void ResourceManager::ReturnObjectToPool(engine::Node& obj) {
  PoolObject* po = obj.GetComponent<PoolObject>();
  // Nodes without a PoolObject, or whose pool is gone, are ignored.
  if (!po) return;
  if (Pool* pool = FindPool(po->poolName)) pool->ReturnObjectToPool(*po);
}

void ResourceManager::ReturnTransformToPool(engine::Node* t) {
  if (!t) return;
  t->SetActive(false);
  // Detached first; the pool then moves the node under its root. If no pool takes it, it stays
  // inactive and without a parent.
  t->SetParent(nullptr, false);
  ReturnObjectToPool(*t);
}

void ResourceManager::ClearPool(const std::string& poolName) {
  auto it = poolDict_.find(poolName);
  if (it == poolDict_.end()) return;
  // The root is read from the pool, so it must be destroyed before the entry is erased. Objects
  // that callers moved elsewhere are not handled here, and returning one later does nothing unless
  // a pool of that name exists again.
  if (engine::Node* root = it->second->RootObj()) host().Destroy(*root);
  poolDict_.erase(it);
}

void ResourceManager::ClearPool() {
  for (auto& [name, pool] : poolDict_)
    if (engine::Node* root = pool->RootObj()) host().Destroy(*root);
  poolDict_.clear();
}

}  // namespace jollop::framework
