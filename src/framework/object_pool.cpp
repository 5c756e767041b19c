#include "framework/object_pool.h"

#include "engine/core/host.h"

namespace jollop::framework {

void ObjectPool::OnStart() {
  for (int i = 0; i < initialSize; ++i) {
    engine::Node& obj = Create();
    obj.SetActive(false);
    instances_.push_back(&obj);
  }
}

engine::Node& ObjectPool::Create() {
  engine::Node* obj = nullptr;
  if (prefab) {
    obj = &engine::BuildPrefab(prefab, templateNode ? templateNode->name() : node().name(), &node());
  } else {
    obj = &templateNode->Clone(&node());
  }
  if (!obj->GetComponent<PooledObject>()) {
    // Add while inactive so its creation step sees the pool already set.
    const bool active = obj->activeSelf();
    obj->SetActive(false);
    obj->AddComponent<PooledObject>().pool = this;
    obj->SetActive(active);
  } else {
    obj->GetComponent<PooledObject>()->pool = this;
  }
  return *obj;
}

engine::Node& ObjectPool::GetObject() {
  engine::Node* obj = nullptr;
  // An idle object destroyed behind the pool's back (with a cleared scene part, say) is
  // dropped unread; only a live one is handed out.
  while (!obj && !instances_.empty()) {
    engine::NodeHandle top = instances_.back();
    instances_.pop_back();
    obj = top.live();
  }
  if (!obj) obj = &Create();
  obj->SetActive(true);
  return *obj;
}

void ObjectPool::ReturnObject(engine::Node& obj) {
  obj.SetActive(false);
  instances_.push_back(&obj);
}

void ObjectPool::Reset() {
  std::vector<PooledObject*> active;
  for (std::size_t i = 0; i < node().childCount(); ++i) node().child(i)->GetComponentsInChildren<PooledObject>(active);
  for (PooledObject* p : active)
    if (p->pool == this) ReturnObject(p->node());
}

void AutoKillPooled::OnCreate() { pooledObject = node().GetComponent<PooledObject>(); }

void AutoKillPooled::OnUpdate() {
  accTime += host().time().deltaTime();
  if (accTime >= time) {
    if (!pooledObject) pooledObject = node().GetComponent<PooledObject>();
    if (pooledObject && pooledObject->pool) pooledObject->pool->ReturnObject(node());
  }
}

}  // namespace jollop::framework
