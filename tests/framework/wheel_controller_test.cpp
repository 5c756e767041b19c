// The lucky wheel: weighted hits, the starting and resting angles, the spin's timing and the
// pointer's ticks, on the headless host's frame loop with a scripted source of chance.
#include "framework/wheel_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "engine/headless_host.h"
#include "engine/core/node.h"

namespace jollop::framework {
namespace {

// Answers from queues; an empty queue answers 0 (or the range's low end).
class ScriptedRandom final : public WheelRandom {
 public:
  std::int64_t Below(std::int64_t n) override {
    lastBelow.push_back(n);
    if (below.empty()) return 0;
    const std::int64_t v = below.front();
    below.pop_front();
    return v;
  }
  double Between(double lo, double) override {
    if (between.empty()) return lo;
    const double v = between.front();
    between.pop_front();
    return v;
  }
  std::deque<std::int64_t> below;
  std::deque<double> between;
  std::vector<std::int64_t> lastBelow;
};

class CountingItem final : public WheelControllerItem {
 public:
  void Init(int index) override { inits.push_back(index); }
  std::vector<int> inits;
};

class Wheel : public ::testing::Test {
 protected:
  explicit Wheel(int cells = 12) {
    engine::Node& node = h.host().CreateNode("Wheel");
    for (int i = 0; i < cells; ++i) items.push_back(&node.CreateChild("Cell").AddComponent<CountingItem>());
    pointer = &h.host().CreateNode("Pointer");
    wheel = &node.AddComponent<WheelController>();
    wheel->SetRandom(random);
    wheel->playTone = [this](std::string_view tone) { tones.emplace_back(tone); };
  }
  static std::vector<std::int32_t> Weights(std::initializer_list<std::pair<int, int>> set) {
    std::vector<std::int32_t> w(12, 0);
    for (auto [index, weight] : set) w[index] = weight;
    return w;
  }
  float Angle() const { return wheel->node().localRotation(); }

  engine::HeadlessHost h;
  std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
  std::vector<CountingItem*> items;
  engine::Node* pointer;
  WheelController* wheel;
  std::vector<std::string> tones;
};

TEST_F(Wheel, WeightsChooseTheHitCell) {
  struct Case { std::vector<std::int32_t> weights; std::int64_t draw; int hit; };
  const Case cases[] = {
      {Weights({{2, 5}}), 0, 2}, {Weights({{2, 5}}), 4, 2},            // a single weight always wins
      {Weights({{0, 1}, {5, 3}}), 0, 0}, {Weights({{0, 1}, {5, 3}}), 1, 5}, {Weights({{0, 1}, {5, 3}}), 3, 5},
      {Weights({{3, -4}, {7, 2}}), 1, 7},                              // negative counts as 0
  };
  for (const Case& c : cases) {
    random->below = {c.draw};
    ASSERT_TRUE(wheel->Init(c.weights));
    EXPECT_EQ(wheel->hitIndex, c.hit) << "draw " << c.draw;
  }
  EXPECT_EQ(items[11]->inits.size(), std::size(cases));  // every cell set up each time, by its index
  EXPECT_EQ(items[11]->inits.front(), 11);

  // A real source of chance never lands on a weight of 0 and rolls 36 ... 48 cells.
  wheel->SetRandom(std::make_shared<WheelRandom>(7u));
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(wheel->Init(Weights({{2, 5}, {9, 1}})));
    EXPECT_TRUE(wheel->hitIndex == 2 || wheel->hitIndex == 9);
    EXPECT_GE(wheel->rollCount, 36);
    EXPECT_LE(wheel->rollCount, 48);
  }
}

TEST_F(Wheel, SpinStartsAndRestsOnTheHitCellWhateverTheJitter) {
  // hit 2, roll 40: starts at -30 x (12 - 2 - 40 mod 12) = -180 and rests at -1380 (= 60).
  for (std::int64_t jitter : {0, 14, 7}) {
    for (std::int64_t sign : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "jitter " << jitter << " sign draw " << sign);
      random->below = {3, jitter, sign};
      random->between = {39.2};
      ASSERT_TRUE(wheel->Init(Weights({{2, 5}})));
      EXPECT_EQ(wheel->rollCount, 40);
      EXPECT_FLOAT_EQ(Angle(), -180);
      std::vector<int> stops;
      wheel->StartRoll([&](int hit) { stops.push_back(hit); });
      h.StepSeconds(7.4);
      EXPECT_TRUE(stops.empty());
      h.StepSeconds(0.15);
      EXPECT_EQ(stops, std::vector<int>{2});
      EXPECT_NEAR(Angle(), -1380, 1e-3);
      EXPECT_NEAR(std::fmod(Angle() + 3600, 360.0f), 60, 1e-3);
      h.StepSeconds(0.6);  // let the pointer finish
    }
  }
}

TEST_F(Wheel, WindUpPullsBackThenTheWheelTurnsOneWay) {
  random->between = {39.2};
  ASSERT_TRUE(wheel->Init(Weights({{2, 5}})));
  wheel->StartRoll({});
  float most = Angle(), least = Angle();
  for (int i = 0; i < 60; ++i) {  // the first second: ease-in-back against the spin first
    h.StepFrame();
    most = std::max(most, Angle());
    least = std::min(least, Angle());
  }
  EXPECT_GT(most, -180);  // pulled back (spinning runs towards negative angles)
  EXPECT_NEAR(Angle(), -180 + 0.15f * -1200, 1.0f);
}

TEST_F(Wheel, PointerTicksOncePerCellBunchedEarlyAndComesToRest) {
  wheel->wheelPointerNode = pointer;
  random->between = {39.2};
  ASSERT_TRUE(wheel->Init(Weights({{2, 5}})));
  wheel->StartRoll({});
  h.StepSeconds(4);
  const std::size_t halfway = tones.size();
  EXPECT_GT(halfway, 30u);  // ease-out over the whole pointer sequence: most ticks come early
  h.StepSeconds(3.9);
  EXPECT_LT(tones.size(), 40u);
  h.StepSeconds(0.2);  // the pointer sequence lasts 1 + 40 x (7 / 40) = 8 s
  EXPECT_EQ(tones.size(), 40u);
  EXPECT_EQ(tones.front(), "wheel_ding");
  EXPECT_NEAR(pointer->localRotation(), 0, 1e-3);
  EXPECT_FALSE(wheel->spinning());
}

TEST_F(Wheel, SpinningAgainWithoutInitTurnsTheSameCountFromWhereItStands) {
  random->between = {39.2};
  ASSERT_TRUE(wheel->Init(Weights({{2, 5}})));
  wheel->StartRoll({});
  h.StepSeconds(8);
  int stops = 0;
  wheel->StartRoll([&](int) { ++stops; });
  h.StepSeconds(8);
  EXPECT_EQ(stops, 1);
  EXPECT_NEAR(Angle(), -1380 - 1200, 1e-2);
}

TEST_F(Wheel, NothingToHitIsRefusedAndLogged) {
  EXPECT_FALSE(wheel->Init(std::vector<std::int32_t>(12, 0)));
  EXPECT_TRUE(h.log().Contains("wheel: no cell can be hit"));
  bool called = false;
  wheel->StartRoll([&](int) { called = true; });
  h.StepSeconds(9);
  EXPECT_FALSE(called);
  EXPECT_TRUE(h.log().Contains("StartRoll without a successful Init"));
  // More weights than cells: the extra ones are dropped.
  random->below = {0};
  std::vector<std::int32_t> weights(14, 0);
  weights[13] = 9;
  weights[4] = 1;
  ASSERT_TRUE(wheel->Init(weights));
  EXPECT_EQ(wheel->hitIndex, 4);
  EXPECT_TRUE(h.log().Contains("14 weights for 12 cells"));
}

}  // namespace
}  // namespace jollop::framework
