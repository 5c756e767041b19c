/*
 * Plays particle effects on nodes borrowed from the resource manager's pools. PlayParticle fetches
 * a node, creating its pool if needed, and the node's ParticlePoolObject places it, starts the
 * effect and runs a routine that returns it. Null comes back when no node could be obtained.
 */
#include "framework/particle_manager.h"

#include <memory>

#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/core/routine.h"

namespace jollop::framework {
namespace {
std::unique_ptr<ParticleManager> g_instance;
engine::InstanceReset g_reset([] { g_instance.reset(); });

// The scale is written after the parent change, so it is the local scale under the new parent.
void Place(engine::Node& obj, engine::Node* parent) {
  obj.SetActive(true);
  if (parent) obj.SetParent(parent, true);
  obj.set_localScale({1, 1, 1});
}
}  // namespace

void ParticlePoolObject::InitOnce() {
  // A node with no effect gets duration 0, so its end routine goes on to the return step after
  // about 0.1 seconds.
  particle = node().GetComponentInChildren<engine::ParticleEffect>(true);
  duration = particle ? particle->duration : 0;
}

void ParticlePoolObject::Play(engine::Vec3 position, engine::Node* parent) {
  Place(node(), parent);
  node().set_position(position);
  if (particle) particle->Play();
  // The node must already be active here, since the routine runs on this component.
  if (!notDestroy) StartRoutine(EndSequence());
}

void ParticlePoolObject::Play(engine::Vec3 position, float rotation, engine::Node* parent) {
  Place(node(), parent);
  node().set_position(position);
  node().set_rotation(rotation);
  if (particle) particle->Play();
  if (!notDestroy) StartRoutine(EndSequence());
}

engine::Routine ParticlePoolObject::EndSequence() {
  co_await engine::Wait(duration);
  if (particle) particle->Stop();
  co_await engine::Wait(0.1);
  node().set_position({100, 100, 0});
  // Comes last because the pool deactivates the node and puts it back under the pool's root.
  ResourceManager::Instance().ReturnObjectToPool(node());
}

ParticleManager& ParticleManager::Instance() {
  if (!g_instance) g_instance = std::make_unique<ParticleManager>();
  return *g_instance;
}

engine::Node* ParticleManager::PlayParticle(const std::string& pathInResource, engine::Vec3 position,
                                            engine::Node* parent) {
  engine::Node* obj = ResourceManager::Instance().GetObjectFromPool(pathInResource, true, 1,
                                                                   PoolObjectOf<ParticlePoolObject>());
  if (!obj) return nullptr;
  // A node whose pool object is of another kind is not played, but it is still returned to the
  // caller.
  if (auto* ppo = obj->GetComponent<ParticlePoolObject>()) ppo->Play(position, parent);
  obj->set_localScale({1, 1, 1});
  return obj;
}

engine::Node* ParticleManager::PlayParticle(engine::Node& templateNode, engine::Vec3 position, engine::Node* parent) {
  // Fetched inactive, because Play activates it while placing it. The 2 is the initial size of a
  // pool created by this call.
  engine::Node* obj = ResourceManager::Instance().Get(templateNode, false, 2, PoolObjectOf<ParticlePoolObject>());
  if (!obj) return nullptr;
  if (auto* ppo = obj->GetComponent<ParticlePoolObject>()) ppo->Play(position, parent);
  obj->set_localScale({1, 1, 1});
  return obj;
}

}  // namespace jollop::framework
