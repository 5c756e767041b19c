// Sequences: their own easing curve over the timeline, restart and yoyo loops, nested
// sequences that loop, and completion with members whose targets are gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless_host.h"
#include "engine/core/node.h"
#include "engine/anim/tween.h"

namespace jollop::engine {
namespace {

class Sequences : public ::testing::Test {
 protected:
  // A one-second linear move of x from 0 to 10, then a callback counting the passes.
  std::shared_ptr<Sequence> MoveThenCount() {
    auto seq = tw().MakeSequence();
    seq->Append(tw().MoveLocal(n, {10, 0, 0}, 1)->SetEase(Ease::Linear).shared_from_this());
    seq->AppendCallback([this] { ++passes; });
    seq->OnComplete([this] { ++completions; });
    return seq;
  }
  TweenManager& tw() { return h.host().tweens(); }
  // Steps to `seconds` after the sequence's first update.
  void At(double seconds) {
    h.StepSeconds(seconds - clock_);
    clock_ = seconds;
  }
  float x() const { return n.localPosition().x; }

  HeadlessHost h;
  Node& n = h.host().CreateNode("n");
  int passes = 0;
  int completions = 0;

 private:
  double clock_ = 0;
};

TEST_F(Sequences, OwnEaseMapsTheTimelineAndIsHeldAtItsEnds) {
  struct Case { Ease ease; double at; };
  const Case cases[] = {{Ease::Linear, 0.5}, {Ease::OutCubic, 0.25}, {Ease::OutCubic, 0.5}, {Ease::InQuad, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    n.set_localPosition({0, 0, 0});
    auto seq = tw().MakeSequence();
    seq->Append(tw().MoveLocal(n, {10, 0, 0}, 1)->SetEase(Ease::Linear).shared_from_this());
    seq->SetEase(c.ease);
    h.StepSeconds(c.at);
    // The frame clock lands within one frame of `at`.
    const float t = static_cast<float>(seq->elapsed());
    EXPECT_NEAR(x(), 10 * Evaluate(c.ease, t), 1e-3);
    EXPECT_NEAR(t, c.at, 1.0 / 60);
    h.StepSeconds(1);
    EXPECT_FLOAT_EQ(x(), 10);
  }
  // A curve that pulls back before the start or overshoots the end stays on the timeline.
  for (Ease ease : {Ease::InBack, Ease::OutBack}) {
    n.set_localPosition({0, 0, 0});
    auto seq = tw().MakeSequence();
    seq->Append(tw().MoveLocal(n, {10, 0, 0}, 1)->SetEase(Ease::Linear).shared_from_this());
    seq->SetEase(ease);
    float low = 0, high = 0;
    for (int i = 0; i < 70; ++i) {
      h.StepFrame();
      low = std::min(low, x());
      high = std::max(high, x());
    }
    EXPECT_FLOAT_EQ(low, 0);
    EXPECT_FLOAT_EQ(high, 10);
  }
}

TEST_F(Sequences, EasedTimelineBunchesStepCompletionsTowardsTheStart) {
  // Ten ticks of 0.1 s each: under an ease-out curve most of them have passed at half time.
  int ticks = 0;
  auto seq = tw().MakeSequence();
  for (int i = 0; i < 10; ++i)
    seq->Append(tw().PunchRotation(n, 20, 0.1f, 0)->OnComplete([&] { ++ticks; }).shared_from_this());
  seq->SetEase(Ease::OutCubic);
  At(0.5);
  EXPECT_EQ(ticks, static_cast<int>(10 * Evaluate(Ease::OutCubic, static_cast<float>(seq->elapsed()))));
  EXPECT_GE(ticks, 8);
  At(1.05);
  EXPECT_EQ(ticks, 10);
  EXPECT_FLOAT_EQ(n.localRotation(), 0);
}

TEST_F(Sequences, RestartLoopsReplayFromTheStartValuesAndCompleteOnce) {
  MoveThenCount()->SetLoops(3);
  At(1.5);
  EXPECT_EQ(passes, 1);
  EXPECT_NEAR(x(), 5, 0.2);  // the second loop starts again from 0
  At(2.9);
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(completions, 0);
  At(3.1);
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(completions, 1);
  EXPECT_FLOAT_EQ(x(), 10);
  At(5);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tw().activeCount(), 0u);
}

TEST_F(Sequences, YoyoLoopsRunBackwardsWithoutFiringAndEndWhereTheyBegan) {
  MoveThenCount()->SetLoops(2, /*yoyo=*/true);
  At(1.25);
  EXPECT_NEAR(x(), 7.5, 0.2);
  EXPECT_EQ(passes, 1);
  At(2.1);
  EXPECT_FLOAT_EQ(x(), 0);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(completions, 1);
}

TEST_F(Sequences, EndlessLoopsKeepGoingUntilKilled) {
  auto seq = MoveThenCount();
  seq->SetLoops(-1);
  At(10.5);
  EXPECT_EQ(passes, 10);
  EXPECT_TRUE(seq->active());
  EXPECT_NEAR(x(), 5, 0.2);
  seq->Kill();
  At(12);
  EXPECT_EQ(passes, 10);
  EXPECT_EQ(completions, 0);
}

TEST_F(Sequences, NestedLoopingSequenceTakesItsWholeLengthOnTheTimeline) {
  Node& other = h.host().CreateNode("other");
  auto inner = std::make_shared<Sequence>();
  inner->Append(tw().MoveLocal(n, {10, 0, 0}, 0.5f)->SetEase(Ease::Linear).shared_from_this());
  inner->SetLoops(2);
  auto outer = tw().MakeSequence();
  outer->Append(inner);
  outer->Append(tw().MoveLocal(other, {4, 0, 0}, 0.5f)->SetEase(Ease::Linear).shared_from_this());
  EXPECT_FLOAT_EQ(outer->timelineLength(), 1.5f);
  At(0.75);
  EXPECT_NEAR(x(), 5, 0.4);  // second pass of the inner loop
  EXPECT_FLOAT_EQ(other.localPosition().x, 0);
  At(1.6);
  EXPECT_FLOAT_EQ(x(), 10);
  EXPECT_FLOAT_EQ(other.localPosition().x, 4);
}

TEST_F(Sequences, CompletingKillSkipsGoneTargetsAndIgnoresAKillFromItsOwnCallback) {
  Node& doomed = h.host().CreateNode("doomed");
  auto seq = tw().MakeSequence();
  seq->Append(tw().MoveLocal(doomed, {3, 0, 0}, 1));
  seq->Append(tw().MoveLocal(n, {10, 0, 0}, 1));
  seq->AppendCallback([&] {
    ++passes;
    seq->Kill(true);
  });
  seq->OnComplete([&] { ++completions; });
  h.StepFrame();
  h.host().Destroy(doomed);
  h.StepFrame();
  seq->Kill(/*complete=*/true);
  EXPECT_FLOAT_EQ(x(), 10);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(seq->active());
}

TEST_F(Sequences, RotateByTurnsFromWhereverTheNodeStands) {
  n.set_localRotation(-180);
  auto seq = tw().MakeSequence();
  seq->Append(tw().RotateBy(n, -300, 0.5f));
  seq->Append(tw().RotateBy(n, 60, 0.5f));
  At(1.1);
  EXPECT_FLOAT_EQ(n.localRotation(), -420);
}

}  // namespace
}  // namespace jollop::engine
