#pragma once
// Tweening: moves, scales, rotations, punches and value tweens with easing curves,
// completion callbacks, sequences and cancellation by id or by target node.
// A tween starts on the first update after it is made; its start values are read then
// (after its delay). Tweens of a destroyed target end silently.
//
// A sequence lays its steps on a timeline. Its own easing curve maps the time of each loop
// onto that timeline (a curve that overshoots is held at the timeline's ends), and its loops
// replay the timeline: a restart puts every step back to its start values, a yoyo loop runs
// the timeline backwards. Callbacks and step completions fire when the timeline passes them
// going forwards, once per loop. Set a step's delay and loops before adding it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node_handle.h"

namespace jollop::engine {

class Host;
class Node;

enum class Ease {
  Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InExpo, OutExpo, InOutExpo,
  InBack, OutBack, InOutBack, InSine, OutSine, InOutSine, SmoothStep, OutBounce,
};

// The eased value of t in [0, 1].
float Evaluate(Ease ease, float t);

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween() = default;

  Tween& SetEase(Ease e) { ease_ = e; return *this; }
  Tween& SetDelay(float seconds) { delay_ = seconds; return *this; }
  Tween& OnComplete(std::function<void()> fn) { onComplete_ = std::move(fn); return *this; }
  Tween& SetId(std::string id) { id_ = std::move(id); return *this; }
  Tween& SetTarget(Node* target) { target_ = target; return *this; }
  // true: runs on unscaled (real) time.
  Tween& SetUpdate(bool unscaled) { unscaled_ = unscaled; return *this; }
  // loops < 0: forever. yoyo: every other loop runs backwards.
  Tween& SetLoops(int loops, bool yoyo = false) { loops_ = loops; yoyo_ = yoyo; return *this; }

  // Ends the tween; with complete = true it first jumps to its end and calls its callback.
  void Kill(bool complete = false);
  bool active() const { return !killed_ && !finished_; }
  bool finished() const { return finished_; }
  float duration() const { return duration_; }
  float elapsed() const { return elapsed_; }
  const std::string& id() const { return id_; }
  // The target while it lives (null: none, or gone).
  Node* target() const { return target_.get(); }
  // A target was set, whether or not it still lives: such a tween ends with its target.
  bool targeted() const { return !target_.empty(); }

  // Advances by dt seconds; true once the tween is over.
  virtual bool Step(float dt);

  // Seconds from the start (delay included) to the end of the last loop; one loop for a
  // tween that loops forever.
  float TotalLength() const;

 protected:
  explicit Tween(float duration) : duration_(duration < 0 ? 0 : duration) {}
  virtual void Begin() {}
  virtual void Apply(float eased) = 0;
  virtual void JumpToEnd();
  void Finish();
  // Counts down the delay; once it is over, begins the tween, leaves in `dt` the part of the
  // step after the delay and returns true.
  bool StartWhenDue(float& dt);
  // Puts a tween that is a step of a sequence at `position` seconds of its run (delay
  // included, up to TotalLength()); reaching the end completes it, going back before it
  // makes it complete again later. Before its start a begun tween shows its start values.
  virtual void SeekTo(float position);
  // The length of one loop, without the delay.
  virtual float LoopLength() const { return duration_; }

 private:
  friend class TweenManager;
  friend class Sequence;
  float duration_;
  float delay_ = 0;
  float elapsed_ = 0;
  float waited_ = 0;
  Ease ease_ = Ease::OutQuad;
  std::function<void()> onComplete_;
  std::string id_;
  NodeHandle target_;
  bool unscaled_ = false;
  int loops_ = 1;
  int loopsDone_ = 0;
  bool yoyo_ = false;
  bool begun_ = false;
  bool delayOver_ = false;
  bool killing_ = false;
  bool killed_ = false;
  bool finished_ = false;
  bool inSequence_ = false;
};

using TweenPtr = std::shared_ptr<Tween>;

// A tween driven by a value function of the eased progress.
class ValueTween final : public Tween {
 public:
  using BeginFn = std::function<void()>;
  using ApplyFn = std::function<void(float eased)>;
  ValueTween(float duration, BeginFn begin, ApplyFn apply)
      : Tween(duration), begin_(std::move(begin)), apply_(std::move(apply)) {}

 protected:
  void Begin() override { if (begin_) begin_(); }
  void Apply(float eased) override { apply_(eased); }

 private:
  BeginFn begin_;
  ApplyFn apply_;
};

class Sequence final : public Tween {
 public:
  Sequence() : Tween(0) { SetEase(Ease::Linear); }
  Sequence& Append(TweenPtr tween);
  Sequence& Join(TweenPtr tween);  // starts with the previously appended tween
  Sequence& Insert(float at, TweenPtr tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float at, std::function<void()> fn);
  bool Step(float dt) override;
  // The timeline's length: the end of its last step.
  float timelineLength() const { return sequenceTime_; }
  // Kills the steps (in nested sequences too) that move `target`; the rest run on. Returns
  // how many were killed.
  int KillStepsOf(const Node* target, bool complete);

 protected:
  void Begin() override;
  void Apply(float) override {}
  void JumpToEnd() override;
  void SeekTo(float position) override;
  float LoopLength() const override { return sequenceTime_; }

 private:
  struct Item {
    float start = 0;
    TweenPtr tween;
    std::function<void()> callback;
    float at = -1;      // the step's own position, -1 before it starts
    bool done = false;  // a callback that fired, or a step whose target is gone
  };
  // Runs the loops up to `elapsed_`; true once the last one is over.
  bool Advance();
  // Moves every step to timeline position `pos` (0 ... sequenceTime_).
  void MoveTimeline(float pos);
  std::vector<Item> items_;
  float lastStart_ = 0;
  float sequenceTime_ = 0;
  float timeline_ = 0;
};

class TweenManager {
 public:
  explicit TweenManager(Host& host) : host_(host) {}

  // Registers a tween to be run; returns it for chaining.
  template <typename T>
  std::shared_ptr<T> Add(std::shared_ptr<T> tween) {
    tweens_.push_back(tween);
    return tween;
  }

  TweenPtr Move(Node& node, Vec3 to, float duration);       // world position
  TweenPtr MoveLocal(Node& node, Vec3 to, float duration);  // local position
  TweenPtr Scale(Node& node, Vec3 to, float duration);      // local scale
  TweenPtr Scale(Node& node, float to, float duration) { return Scale(node, Vec3{to, to, to}, duration); }
  TweenPtr Rotate(Node& node, float toDegrees, float duration);  // local rotation about z
  // Turns the local rotation about z by `byDegrees` from wherever it stands when it starts.
  TweenPtr RotateBy(Node& node, float byDegrees, float duration);
  // Swings the rotation by `punchDegrees` back and forth `vibrato` times, fading out, and
  // ends at the starting rotation.
  TweenPtr PunchRotation(Node& node, float punchDegrees, float duration, int vibrato = 10, float elasticity = 1);
  TweenPtr Float(float from, float to, float duration, std::function<void(float)> setter);
  TweenPtr To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration);
  std::shared_ptr<Sequence> MakeSequence();

  int Kill(std::string_view id, bool complete = false);
  int KillTarget(const Node* target, bool complete = false);
  void KillAll();
  std::size_t activeCount() const;
  void Update(float dt, float unscaledDt);

 private:
  Host& host_;
  std::vector<TweenPtr> tweens_;
};

}  // namespace jollop::engine
