/*
 * Keeps the name of the current animation state and the running time of states and effects; each
 * update adds the frame's delta, sends a timed state back to the default and ends a one-shot
 * effect.
 */
#include "engine/anim/animation.h"

#include "engine/core/host.h"

namespace jollop::engine {

void Animator::OnCreate() {
  if (state_.empty()) state_ = defaultState;
}

void Animator::SetTrigger(const std::string& trigger) {
  lastTrigger_ = trigger;
  ++triggers_;
  auto it = transitions.find(trigger);
  Play(it == transitions.end() ? trigger : it->second);
}

void Animator::ResetTrigger(const std::string& trigger) {
  // Clears just the record; the state that the trigger led to stays.
  if (lastTrigger_ == trigger) lastTrigger_.clear();
}

void Animator::Play(const std::string& state) {
  state_ = state;
  stateTime_ = 0;
}

void Animator::OnUpdate() {
  stateTime_ += host().time().deltaTime();
  auto it = stateLengths.find(state_);
  if (it != stateLengths.end() && stateTime_ >= it->second) Play(defaultState);
}

void ParticleEffect::Play() {
  playing_ = true;
  time_ = 0;
  ++plays_;
}

void ParticleEffect::Stop() { playing_ = false; }

void ParticleEffect::OnEnable() {
  if (playOnEnable) Play();
}

void ParticleEffect::OnUpdate() {
  if (!playing_) return;
  time_ += host().time().deltaTime();
  // With duration 1 and lifetime 0.5 this ends at 1.5 seconds.
  if (!loop && time_ >= duration + lifetime) playing_ = false;
}

}  // namespace jollop::engine
