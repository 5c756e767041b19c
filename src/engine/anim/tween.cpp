/*
 * Runs values along easing curves over time, singly or laid out on a sequence's timeline.
 * TweenManager::Update steps the tweens in its list; a step waits out the delay, reads the start
 * values in Begin, then passes eased progress to Apply until the loops are done and Finish calls
 * the completion callback. A sequence instead places its steps with SeekTo from MoveTimeline, so
 * they can also run backwards. Callbacks may kill tweens at nearly any point, which is why killed_
 * is checked again after calls that can run them.
 */
#include "engine/anim/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/host.h"
#include "engine/core/node.h"

namespace jollop::engine {
namespace {
constexpr float kPi = 3.14159265358979323846f;

// Four arcs of one parabola, shifted so that they meet at 1 and dip less each time. The first
// reaches 7.5625 / 2.75² = 1 at t = 1 / 2.75; the next three bottom out at 0.75, 0.9375 and
// 0.984375, and the last is back at 1 when t = 1.
float OutBounce(float t) {
  const float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) { t -= 1.5f / d1; return n1 * t * t + 0.75f; }
  if (t < 2.5f / d1) { t -= 2.25f / d1; return n1 * t * t + 0.9375f; }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}

// A node marked for destruction counts as gone while its handle still resolves. A tween that never
// had a target is never gone.
bool TargetGone(const Tween& t) {
  if (!t.targeted()) return false;
  const Node* target = t.target();
  return !target || target->destroyRequested();
}
}  // namespace

// Only the input is clamped. The Back curves leave [0, 1] on purpose: InBack at t = 0.5 gives
// 2.70158 * 0.125 - 1.70158 * 0.25, about -0.088, so setters must cope with values beyond both
// ends.
float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    // The exact test is needed because the power gives 2^-10, about 0.001, at t = 0, and the value
    // would not start at its start. OutExpo has the same gap at t = 1.
    case Ease::InExpo: return t == 0 ? 0 : std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      if (t == 0 || t == 1) return t;
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::SmoothStep: return t * t * (3 - 2 * t);
    case Ease::OutBounce: return OutBounce(t);
  }
  return t;
}

// --- Tween ---

void Tween::Finish() {
  // The flag is set before the callback runs, so a Kill or a second Finish from inside it returns
  // at once and the callback cannot fire twice.
  if (finished_) return;
  finished_ = true;
  if (onComplete_) {
    auto fn = onComplete_;  // the callback may kill or replace this tween
    fn();
  }
}

// With yoyo an even number of loops ends where it began: for 2 loops the second runs backwards, so
// the value jumped to is the start. An endless tween jumps to the end of a forward loop.
void Tween::JumpToEnd() {
  if (!begun_) { begun_ = true; Begin(); }
  const bool backwards = yoyo_ && loops_ > 0 && loops_ % 2 == 0;
  Apply(Evaluate(ease_, backwards ? 0.0f : 1.0f));
}

void Tween::Kill(bool complete) {
  // A kill from inside this tween's own setter or callback (the jump to the end calls
  // them) finds it already being killed.
  if (!active() || killing_) return;
  killing_ = true;
  // A tween whose node is gone ends silently: completing it would write to a freed node.
  if (complete && !TargetGone(*this)) {
    JumpToEnd();
    Finish();
  }
  // Set after the jump, because a sequence stops walking its timeline as soon as it sees killed_
  // and would leave its remaining steps short of their end.
  killed_ = true;
  killing_ = false;
}

bool Tween::StartWhenDue(float& dt) {
  if (delayOver_) return true;
  waited_ += dt;
  if (waited_ < delay_) return false;
  // With a delay of 1 and steps of 0.4, the third step brings waited_ to 1.2 and passes on 0.2, so
  // the start does not slip to a frame boundary.
  dt = waited_ - delay_;  // the part of this step after the delay
  delayOver_ = true;
  if (!begun_) {
    begun_ = true;
    Begin();
  }
  return true;
}

// A delay of 0.5 and 3 loops of 2 seconds give 6.5. Zero loops count as one, as they do in Step.
// LoopLength is virtual so that a sequence answers with its timeline.
float Tween::TotalLength() const {
  const int loops = loops_ < 0 ? 1 : std::max(loops_, 1);
  return delay_ + LoopLength() * static_cast<float>(loops);
}

bool Tween::Step(float dt) {
  if (!active()) return true;
  if (!StartWhenDue(dt)) return false;
  // Begin may have run a caller's getter, which can kill this tween.
  if (killed_) return true;
  elapsed_ += dt;
  for (;;) {
    // One long step can cover several loops. With duration 1, 3 loops and elapsed_ at 2.5, the
    // first two passes apply t = 1 and the third applies t = 0.5 and returns, so the end of each
    // loop passed is still shown.
    const float loopTime = elapsed_ - static_cast<float>(loopsDone_) * duration_;
    const float t = duration_ > 0 ? std::min(loopTime / duration_, 1.0f) : 1.0f;
    const bool backwards = yoyo_ && (loopsDone_ % 2 == 1);
    Apply(Evaluate(ease_, backwards ? 1 - t : t));
    if (killed_) return true;
    if (t < 1.0f) return false;
    ++loopsDone_;
    if (loops_ >= 0 && loopsDone_ >= loops_) break;
    if (duration_ <= 0) break;  // an endless zero-length loop would never end
  }
  Finish();
  return true;
}

void Tween::SeekTo(float position) {
  if (killed_) return;
  const float total = TotalLength();
  if (position < 0 || position < delay_) {
    // Before its start: a tween that ran shows its start values again.
    if (begun_) Apply(Evaluate(ease_, 0));
    // begun_ stays set, so a replay reuses the start values read the first time instead of reading
    // the ones the tween itself left behind.
    delayOver_ = false;
    elapsed_ = 0;
    loopsDone_ = 0;
    finished_ = false;
    return;
  }
  position = std::min(position, total);
  if (!begun_) {
    begun_ = true;
    Begin();
  }
  delayOver_ = true;
  const float local = position - delay_;
  const int loops = loops_ < 0 ? 1 : std::max(loops_, 1);
  int loop = 0;
  float t = 1;
  if (duration_ > 0) {
    // Capping the loop makes the very end belong to the last loop. With duration 1 and 2 loops,
    // position 1 is loop 1 at t = 0, while position 2 stays in loop 1 at t = 1 instead of opening
    // a third.
    loop = std::min(static_cast<int>(local / duration_), loops - 1);
    t = std::min((local - static_cast<float>(loop) * duration_) / duration_, 1.0f);
  }
  elapsed_ = local;
  loopsDone_ = loop;
  const bool backwards = yoyo_ && (loop % 2 == 1);
  Apply(Evaluate(ease_, backwards ? 1 - t : t));
  if (killed_) return;
  if (position >= total) Finish();
  else finished_ = false;
}

// --- Sequence ---

Sequence& Sequence::Insert(float at, TweenPtr tween) {
  // From here on the manager skips this tween and drops it from its list at the next update; the
  // sequence's item keeps it alive.
  tween->inSequence_ = true;
  // The length is read now, so a later change to the step's delay or loops would not move the
  // timeline's end. An endless step counts as one loop.
  sequenceTime_ = std::max(sequenceTime_, at + tween->TotalLength());
  duration_ = sequenceTime_;
  items_.push_back({at, std::move(tween), nullptr, -1, false});
  return *this;
}

int Sequence::KillStepsOf(const Node* target, bool complete) {
  int n = 0;
  for (Item& item : items_) {
    if (!item.tween || item.done) continue;
    // The inner sequence is searched first; it is then killed as a whole below if its own target
    // matches, and counted once more.
    if (auto* inner = dynamic_cast<Sequence*>(item.tween.get())) n += inner->KillStepsOf(target, complete);
    if (item.tween->active() && item.tween->target() == target) {
      item.tween->Kill(complete);
      item.done = true;
      ++n;
    }
  }
  return n;
}

Sequence& Sequence::Append(TweenPtr tween) {
  // Remembered for Join. Appending 1 second, then 2 seconds, then joining 3 seconds starts the
  // last two at 1 and makes the timeline 4 long.
  lastStart_ = sequenceTime_;
  return Insert(lastStart_, std::move(tween));
}

Sequence& Sequence::Join(TweenPtr tween) { return Insert(lastStart_, std::move(tween)); }

Sequence& Sequence::AppendInterval(float seconds) {
  // lastStart_ is left alone, so a Join after an interval still starts with the last appended
  // tween, not after the pause.
  sequenceTime_ += std::max(seconds, 0.0f);
  duration_ = sequenceTime_;
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) { return InsertCallback(sequenceTime_, std::move(fn)); }

Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
  items_.push_back({at, nullptr, std::move(fn), -1, false});
  sequenceTime_ = std::max(sequenceTime_, at);
  duration_ = sequenceTime_;
  return *this;
}

void Sequence::Begin() {
  // MoveTimeline relies on this order. The sort is stable so that callbacks placed at the same
  // time fire in the order they were added.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
}

void Sequence::MoveTimeline(float pos) {
  // An unchanged position counts as forwards, so a callback at 0 fires on the first move although
  // timeline_ is already 0.
  const bool forward = pos >= timeline_;
  timeline_ = pos;
  auto visit = [pos, forward](Item& item) {
    if (item.callback) {
      if (forward && !item.done && pos >= item.start) {
        item.done = true;
        auto fn = item.callback;  // the callback may kill this sequence
        fn();
      } else if (!forward && (item.start > pos || pos <= 0)) {
        // The test for 0 covers callbacks placed at 0 itself, which start > pos would miss on a
        // restart.
        item.done = false;  // fires again when the timeline passes it forwards
      }
      return;
    }
    if (item.done) return;
    // A finished step is kept, since the timeline may run back into it; a killed one is dropped
    // for good.
    if (TargetGone(*item.tween) || (!item.tween->active() && !item.tween->finished())) {  // gone, or killed
      item.done = true;
      return;
    }
    // Compared as the timeline's length was summed, so that the last step ends exactly
    // where the timeline does.
    const float length = item.tween->TotalLength();
    float at = pos >= item.start + length ? length : pos - item.start;
    if (at < 0) at = -1;  // before the step
    // A step resting before its start or at its end is not written again each frame; otherwise it
    // would overwrite a later step that moves the same property.
    if (at == item.at) return;
    item.at = at;
    // A step that never began has no start values to show yet.
    if (at < 0 && !item.tween->begun_) return;
    item.tween->SeekTo(at);
  };
  // Forwards in start order; backwards in reverse, so that where two steps move the same
  // property the earlier one's start values are what remains.
  if (forward) {
    for (std::size_t i = 0; i < items_.size() && !killed_; ++i) visit(items_[i]);
  } else {
    for (std::size_t i = items_.size(); i-- > 0 && !killed_;) visit(items_[i]);
  }
}

bool Sequence::Advance() {
  const float length = sequenceTime_;
  if (loops_ >= 0 && loopsDone_ >= std::max(loops_, 1)) return true;
  for (;;) {
    float t = 1;
    // Played one whole loop at a time, so a long frame skips no callback. With length 2, 2 loops
    // and elapsed_ at 3, the timeline goes to 2, back to 0 and then to 1.
    if (length > 0) t = std::clamp((elapsed_ - static_cast<float>(loopsDone_) * length) / length, 0.0f, 1.0f);
    const bool backwards = yoyo_ && (loopsDone_ % 2 == 1);
    // The curve maps the loop's time onto the timeline; overshoot is held at its ends.
    const float eased = std::clamp(Evaluate(ease_, backwards ? 1 - t : t), 0.0f, 1.0f);
    MoveTimeline(length * eased);
    if (killed_) return true;
    if (t < 1.0f) return false;
    ++loopsDone_;
    if (loops_ >= 0 && loopsDone_ >= std::max(loops_, 1)) break;
    if (length <= 0) break;  // an endless empty loop would never end
    // The move to 0 also rearms the callbacks. A yoyo loop needs none of this, as it begins where
    // the last one ended.
    if (!yoyo_) MoveTimeline(0);  // a restart: every step back to its start values
    if (killed_) return true;
  }
  Finish();
  return true;
}

bool Sequence::Step(float dt) {
  if (!active()) return true;
  if (!StartWhenDue(dt)) return false;
  if (killed_) return true;
  elapsed_ += dt;
  return Advance();
}

void Sequence::SeekTo(float position) {
  if (killed_) return;
  const float length = sequenceTime_;
  const int loops = loops_ < 0 ? 1 : std::max(loops_, 1);
  if (position < 0 || position < delay_) {
    if (begun_) MoveTimeline(0);
    delayOver_ = false;
    elapsed_ = 0;
    loopsDone_ = 0;
    finished_ = false;
    return;
  }
  position = std::min(position, TotalLength());
  if (!begun_) {
    begun_ = true;
    Begin();
  }
  delayOver_ = true;
  const float local = position - delay_;
  if (local < elapsed_) {
    // Backwards: straight to the loop and place asked for, firing nothing.
    finished_ = false;
    // With length 2, 3 loops and local at 4.5 this is loop 2, and t below becomes 0.25.
    loopsDone_ = length > 0 ? std::min(static_cast<int>(local / length), loops - 1) : 0;
    elapsed_ = local;
    float t = length > 0 ? std::min((local - static_cast<float>(loopsDone_) * length) / length, 1.0f) : 1.0f;
    const bool backwards = yoyo_ && (loopsDone_ % 2 == 1);
    MoveTimeline(length * std::clamp(Evaluate(ease_, backwards ? 1 - t : t), 0.0f, 1.0f));
    return;
  }
  // Forwards goes through Advance, so the callbacks and step completions on the way fire.
  elapsed_ = local;
  Advance();
}

void Sequence::JumpToEnd() {
  if (!begun_) {
    begun_ = true;
    Begin();
  }
  delayOver_ = true;
  // An endless sequence has no last loop, so it goes to the timeline's end once; Kill then calls
  // Finish, which Advance does in the other case.
  if (loops_ < 0) {
    MoveTimeline(sequenceTime_);
    return;
  }
  elapsed_ = sequenceTime_ * static_cast<float>(std::max(loops_, 1));
  Advance();
}

// --- factories ---

namespace {
// Left unclamped so that the Back curves can pass the target and return.
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
}

namespace {
// A tween of one vector property of a node, read from `get` when it starts.
std::shared_ptr<ValueTween> NodeVectorTween(Node& node, Vec3 to, float duration, Vec3 (Node::*get)() const,
                                            void (Node::*set)(Vec3)) {
  // Shared by the two closures: the first writes the start value when the tween begins, the second
  // reads it on each step.
  auto from = std::make_shared<Vec3>();
  Node* n = &node;
  auto t = std::make_shared<ValueTween>(duration, [n, from, get] { *from = (n->*get)(); },
                                        [n, from, to, set](float e) { (n->*set)(LerpUnclamped(*from, to, e)); });
  // The closures hold a raw node pointer. Update, Kill and MoveTimeline look at the target before
  // running them, so the target has to be set here.
  t->SetTarget(n);
  return t;
}
}  // namespace

TweenPtr TweenManager::Move(Node& node, Vec3 to, float duration) {
  return Add<Tween>(NodeVectorTween(node, to, duration, &Node::position, &Node::set_position));
}

TweenPtr TweenManager::MoveLocal(Node& node, Vec3 to, float duration) {
  return Add<Tween>(NodeVectorTween(node, to, duration, &Node::localPosition, &Node::set_localPosition));
}

TweenPtr TweenManager::Scale(Node& node, Vec3 to, float duration) {
  return Add<Tween>(NodeVectorTween(node, to, duration, &Node::localScale, &Node::set_localScale));
}

TweenPtr TweenManager::Rotate(Node& node, float toDegrees, float duration) {
  auto from = std::make_shared<float>();
  Node* n = &node;
  // The angles are interpolated as plain numbers: from 350 to 10 turns back through 340 degrees,
  // not forward through 20.
  auto t = std::make_shared<ValueTween>(duration, [n, from] { *from = n->localRotation(); },
                                        [n, from, toDegrees](float e) { n->set_localRotation(*from + (toDegrees - *from) * e); });
  t->SetTarget(n);
  return Add<Tween>(t);
}

TweenPtr TweenManager::RotateBy(Node& node, float byDegrees, float duration) {
  auto from = std::make_shared<float>();
  Node* n = &node;
  auto t = std::make_shared<ValueTween>(duration, [n, from] { *from = n->localRotation(); },
                                        [n, from, byDegrees](float e) { n->set_localRotation(*from + byDegrees * e); });
  t->SetTarget(n);
  return Add<Tween>(t);
}

TweenPtr TweenManager::PunchRotation(Node& node, float punchDegrees, float duration, int vibrato, float elasticity) {
  auto from = std::make_shared<float>();
  Node* n = &node;
  // Each swing is half a sine period, so 10 makes five to each side.
  const float swings = static_cast<float>(std::max(vibrato, 1));
  const float elastic = std::clamp(elasticity, 0.0f, 1.0f);
  auto t = std::make_shared<ValueTween>(
      duration, [n, from] { *from = n->localRotation(); },
      [n, from, punchDegrees, swings, elastic](float e) {
        // A decaying sine: the first swing reaches the full punch; with elasticity 0 the
        // swing never crosses back over the start.
        const float decay = 1 - e;
        float wave = std::sin(e * swings * kPi);
        // Scales only the swings to the far side; 0.5 halves them.
        if (wave < 0) wave *= elastic;
        n->set_localRotation(*from + punchDegrees * decay * wave);
      });
  // Replaces the default OutQuad, which would crowd the swings into the early part of the
  // duration.
  t->SetEase(Ease::Linear).SetTarget(n);
  return Add<Tween>(t);
}

TweenPtr TweenManager::Float(float from, float to, float duration, std::function<void(float)> setter) {
  // There is nothing to read at the start, as `from` is fixed by the caller. No target is set
  // either, so the tween does not end with a node unless the caller sets one.
  auto t = std::make_shared<ValueTween>(duration, nullptr,
                                        [from, to, setter = std::move(setter)](float e) { setter(from + (to - from) * e); });
  return Add<Tween>(t);
}

TweenPtr TweenManager::To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration) {
  auto from = std::make_shared<float>();
  auto t = std::make_shared<ValueTween>(duration, [from, getter = std::move(getter)] { *from = getter(); },
                                        [from, to, setter = std::move(setter)](float e) { setter(*from + (to - *from) * e); });
  return Add<Tween>(t);
}

std::shared_ptr<Sequence> TweenManager::MakeSequence() { return Add(std::make_shared<Sequence>()); }

int TweenManager::Kill(std::string_view id, bool complete) {
  int n = 0;
  // A copy, because completing a tween runs callbacks that may add to the list and invalidate its
  // iterators.
  for (auto& t : std::vector<TweenPtr>(tweens_))
    if (t->active() && t->id() == id) { t->Kill(complete); ++n; }
  return n;
}

int TweenManager::KillTarget(const Node* target, bool complete) {
  int n = 0;
  for (auto& t : std::vector<TweenPtr>(tweens_)) {
    if (!t->active()) continue;
    // A sequence runs its steps itself (they leave this list once it runs): its steps that
    // move the target are killed too.
    if (auto* seq = dynamic_cast<Sequence*>(t.get()); seq && !t->inSequence_) n += seq->KillStepsOf(target, complete);
    if (t->active() && t->target() == target && !t->inSequence_) {
      t->Kill(complete);
      ++n;
    }
  }
  return n;
}

void TweenManager::KillAll() {
  // Nothing jumps to its end and no callback runs. The flag matters beyond the list: callers may
  // hold these tweens, and an Update in progress still has them in its snapshot.
  for (auto& t : tweens_) t->killed_ = true;
  tweens_.clear();
}

std::size_t TweenManager::activeCount() const {
  return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const TweenPtr& t) {
    return t->active() && !t->inSequence_;
  }));
}

void TweenManager::Update(float dt, float unscaledDt) {
  // Tweens added to a sequence are run by the sequence, not here. Iterate over a snapshot:
  // callbacks may start or kill tweens.
  const std::vector<TweenPtr> snapshot = tweens_;
  // A tween made by a callback in this loop is not in the snapshot and takes its first step in the
  // next update.
  for (const auto& t : snapshot) {
    if (t->inSequence_ || !t->active()) continue;
    if (t->targeted() && (!t->target() || t->target()->destroyRequested())) {
      // Set directly, so neither the end value nor the completion callback reaches a node on its
      // way out.
      t->killed_ = true;
      continue;
    }
    t->Step(t->unscaled_ ? unscaledDt : dt);
  }
  std::erase_if(tweens_, [](const TweenPtr& t) { return !t->active() || t->inSequence_; });
}

}  // namespace jollop::engine
