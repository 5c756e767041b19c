/*
 * Declares the pool component that plays an effect and hands its node back, and the stateless
 * front that borrows such nodes.
 */
#pragma once
// Pooled particle effects through the resource manager's pools.
#include <string>

#include "engine/anim/animation.h"
#include "engine/core/math.h"
#include "framework/resource_manager.h"

namespace jollop::framework {

class ParticlePoolObject : public engine::CloneableComponent<ParticlePoolObject, PoolObject> {
 public:
  engine::ParticleEffect* particle = nullptr;
  float duration = 0;
  // When true, Play starts no end routine, so the node stays out until other code returns it.
  bool notDestroy = false;

  void InitOnce() override;
  void Play(engine::Vec3 position, engine::Node* parent);
  void Play(engine::Vec3 position, float rotation, engine::Node* parent);

 private:
  engine::Routine EndSequence();
};

class ParticleManager {
 public:
  static ParticleManager& Instance();
  engine::Node* PlayParticle(const std::string& pathInResource, engine::Vec3 position, engine::Node* parent);
  engine::Node* PlayParticle(engine::Node& templateNode, engine::Vec3 position, engine::Node* parent);
};

}  // namespace jollop::framework
