#pragma once
// Named animation states and triggers, and particle effects. The logic only sets states and
// plays effects; how they look is the front-end's business (it reads state and time).
#include <map>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace jollop::engine {

class Animator : public CloneableComponent<Animator> {
 public:
  std::string defaultState = "Idle";
  // Trigger name -> state it leads to; a trigger without an entry leads to the state of the
  // same name.
  std::map<std::string, std::string> transitions;
  // State -> seconds after which it returns to the default state (absent: it stays).
  std::map<std::string, float> stateLengths;

  void SetTrigger(const std::string& trigger);
  void ResetTrigger(const std::string& trigger);
  void Play(const std::string& state);
  const std::string& currentState() const { return state_; }
  bool IsInState(const std::string& state) const { return state_ == state; }
  const std::string& lastTrigger() const { return lastTrigger_; }
  float stateTime() const { return stateTime_; }
  int triggerCount() const { return triggers_; }

 protected:
  void OnCreate() override;
  void OnUpdate() override;

 private:
  std::string state_;
  std::string lastTrigger_;
  float stateTime_ = 0;
  int triggers_ = 0;
};

class ParticleEffect : public CloneableComponent<ParticleEffect> {
 public:
  std::string effect;     // what the front-end draws ("BlockBurst", "IceBreak", ...)
  float duration = 1;     // seconds of emission
  float lifetime = 0.5f;  // seconds a particle lives after emission ends
  bool loop = false;
  bool playOnEnable = false;
  Color color = Color::White();

  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  float time() const { return time_; }
  int playCount() const { return plays_; }

 protected:
  void OnEnable() override;
  void OnUpdate() override;

 private:
  bool playing_ = false;
  float time_ = 0;
  int plays_ = 0;
};

}  // namespace jollop::engine
