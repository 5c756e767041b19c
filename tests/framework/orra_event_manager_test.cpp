/*
 * Drives the event bus through its public calls: handlers are added and removed per event type,
 * and a send passes them a payload, at once or after a delay. The fixture's headless host supplies
 * the log in which warnings are looked up and the stepped clock that delayed sends wait on.
 * Listeners write into one shared vector, so a test reads from it both who was called and in which
 * order.
 */
#include "framework/orra_event_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless_host.h"
#include "engine/core/node.h"

namespace jollop::framework {
namespace {

// Both texts are searched for in the log as written, and this one contains the event's name, so it
// fits CoinChanged only.
const char* kNoListener = "发送事件： CoinChanged 通知失败，无监听者";
const char* kRemoveMissing = "移除时间回调失败，字典中无此类型事件";

// Every handler() call builds a new value from the same object and method. The bus treats such
// values as equal, so a test can remove a listener without keeping the value it added.
struct Listener {
  std::vector<std::string>* calls;
  std::string name;
  void On(const std::any&) { calls->push_back(name); }
  OrraEventHandler handler() { return OrraEventHandler::Of(this, &Listener::On); }
};

class EventBus : public ::testing::Test {
 protected:
  engine::HeadlessHost h;  // fresh instances and a captured log per test
  // Must stay below the host: members initialise in declaration order, and a new host brings its
  // own empty bus.
  OrraEventManager& bus = OrraEventManager::Instance();
  std::vector<std::string> calls;
};

TEST_F(EventBus, NotifyWithoutListenersWarnsAndCallsNothing) {
  bus.Notify(OrraEventType::CoinChanged, ValueChangedArgs<int>(1, 2));
  EXPECT_EQ(h.log().Count(kNoListener), 1);
  EXPECT_EQ(h.log().lines().back().level, platform::LogLevel::Warning);
}

TEST_F(EventBus, CallsInRegistrationOrderWithDuplicatesAndRemovesLastEqual) {
  Listener a{&calls, "A"}, b{&calls, "B"};
  bus.AddListener(OrraEventType::CoinChanged, a.handler());
  bus.AddListener(OrraEventType::CoinChanged, b.handler());
  bus.AddListener(OrraEventType::CoinChanged, a.handler());
  bus.Notify(OrraEventType::CoinChanged);
  EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "A"}));
  calls.clear();
  bus.RemoveListener(OrraEventType::CoinChanged, a.handler());  // a fresh but equal value
  bus.Notify(OrraEventType::CoinChanged);
  // Of A, B, A the last A went; dropping the first one would have left B, A.
  EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));
  Listener stranger{&calls, "S"};
  bus.RemoveListener(OrraEventType::CoinChanged, stranger.handler());  // silent no-op
  EXPECT_EQ(h.log().Count(kRemoveMissing), 0);
}

TEST_F(EventBus, RemovingTheLastListenerDropsTheType) {
  Listener a{&calls, "A"};
  bus.AddListener(OrraEventType::CoinChanged, a.handler());
  bus.RemoveListener(OrraEventType::CoinChanged, a.handler());
  EXPECT_FALSE(bus.HasListeners(OrraEventType::CoinChanged));
  bus.Notify(OrraEventType::CoinChanged);
  // The type itself has left the table, so this removal logs, whereas an unmatched handler of a
  // type that still has listeners stays silent.
  bus.RemoveListener(OrraEventType::CoinChanged, a.handler());
  EXPECT_EQ(h.log().Count(kNoListener), 1);
  EXPECT_EQ(h.log().Count(kRemoveMissing), 1);
}

TEST_F(EventBus, DispatchUsesASnapshotAndPassesThePayload) {
  int seenEnd = 0;
  struct SelfRemover {
    OrraEventManager* bus;
    std::vector<std::string>* calls;
    void On(const std::any&) {
      calls->push_back("self");
      // Changes the listener list while Notify is still running; the second listener must be
      // reached all the same.
      bus->RemoveListener(OrraEventType::MoneyChanged, OrraEventHandler::Of(this, &SelfRemover::On));
    }
  } self{&bus, &calls};
  bus.AddListener(OrraEventType::MoneyChanged, OrraEventHandler::Of(&self, &SelfRemover::On));
  bus.AddListener(OrraEventType::MoneyChanged, OrraEventHandler::Make(this, nullptr, [&](const std::any& p) {
    // any_cast needs the exact type that was sent: a ValueChangedArgs<int> payload would throw
    // here.
    seenEnd = static_cast<int>(std::any_cast<ValueChangedArgs<float>>(p).endValue * 100);
    calls.push_back("other");
  }));
  bus.Notify(OrraEventType::MoneyChanged, ValueChangedArgs<float>(1.0f, 12.5f));
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "other"}));
  EXPECT_EQ(seenEnd, 1250);
  calls.clear();
  bus.Notify(OrraEventType::MoneyChanged, ValueChangedArgs<float>(12.5f, 13.0f));
  EXPECT_EQ(calls, (std::vector<std::string>{"other"}));
}

TEST_F(EventBus, ThrowingListenerEndsDispatchAndReachesSender) {
  bus.AddListener(OrraEventType::CoinChanged,
                  OrraEventHandler::Make(this, nullptr, [](const std::any&) { throw std::runtime_error("bad"); }));
  Listener b{&calls, "B"};
  bus.AddListener(OrraEventType::CoinChanged, b.handler());
  EXPECT_THROW(bus.Notify(OrraEventType::CoinChanged), std::runtime_error);
  // B was registered after the thrower, so the exception left Notify before B's turn.
  EXPECT_TRUE(calls.empty());
}

class Owner : public engine::Component {};

TEST_F(EventBus, NotifyDelayDeliversOnTimeAndNotAfterOwnerIsGone) {
  Listener a{&calls, "A"};
  bus.AddListener(OrraEventType::CoinChanged, a.handler());
  Owner& owner = h.host().CreateNode("owner").AddComponent<Owner>();
  bus.NotifyDelay(OrraEventType::CoinChanged, {}, owner, 0);
  EXPECT_EQ(calls.size(), 1u);  // within the call
  bus.NotifyDelay(OrraEventType::CoinChanged, {}, owner, 0.5f);
  // 0.45 s falls short of the 0.5 s delay, and the next step brings it to 0.55 s.
  h.StepSeconds(0.45);
  EXPECT_EQ(calls.size(), 1u);
  h.StepSeconds(0.1);
  EXPECT_EQ(calls.size(), 2u);
  bus.NotifyDelay(OrraEventType::CoinChanged, {}, owner, 0.5f);
  // The listener stays registered; losing the owner alone cancels the pending send.
  h.host().Destroy(owner.node());
  h.StepSeconds(1);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(EventBus, FreshHostStartsWithAnEmptyTable) {
  Listener a{&calls, "A"};
  bus.AddListener(OrraEventType::CoinChanged, a.handler());
  engine::HeadlessHost next;
  // Asks Instance() again, because bus still refers to the instance fetched under the first host.
  EXPECT_FALSE(OrraEventManager::Instance().HasListeners(OrraEventType::CoinChanged));
}

}  // namespace
}  // namespace jollop::framework
