/*
 * Keeps a list of handlers per event type and calls them when that event is sent. A type has a
 * table entry only while it has listeners, which is how sending and HasListeners detect that
 * nobody is registered. Delayed sends run as a routine on the owning component and end in the same
 * Notify call. The single instance is built on first use and dropped by the engine's instance
 * reset.
 */
#include "framework/orra_event_manager.h"

#include <string>

#include "engine/core/component.h"
#include "engine/core/instances.h"
#include "engine/core/routine.h"
#include "platform/log.h"

namespace jollop::framework {
namespace {
std::unique_ptr<OrraEventManager> g_instance;
engine::InstanceReset g_reset([] { g_instance.reset(); });
}

const char* OrraEventTypeName(OrraEventType type) {
  switch (type) {
    case OrraEventType::ROTATE_SLOW_START: return "ROTATE_SLOW_START";
    case OrraEventType::ROTATE_SLOW_END: return "ROTATE_SLOW_END";
    case OrraEventType::SceneLoadingStart: return "SceneLoadingStart";
    case OrraEventType::MoneyChanged: return "MoneyChanged";
    case OrraEventType::CoinChanged: return "CoinChanged";
  }
  // Reached for a number that matches no enumerator, such as 2 or 3.
  return "Unknown";
}

OrraEventManager& OrraEventManager::Instance() {
  if (!g_instance) g_instance = std::make_unique<OrraEventManager>();
  return *g_instance;
}

void OrraEventManager::ResetInstance() { g_instance.reset(); }

void OrraEventManager::AddListener(OrraEventType type, OrraEventHandler handler) {
  table_[type].push_back(std::move(handler));
}

void OrraEventManager::RemoveListener(OrraEventType type, const OrraEventHandler& handler) {
  auto it = table_.find(type);
  if (it == table_.end()) {
    platform::LogWarning("移除时间回调失败，字典中无此类型事件");
    return;
  }
  auto& list = it->second;
  // Searching from the back removes the latest of several equal registrations, and one call
  // removes just one.
  for (auto r = list.rbegin(); r != list.rend(); ++r) {
    if (*r == handler) {
      // A reverse iterator's base is one past its element, so stepping once more before base()
      // yields the matched element itself.
      list.erase(std::next(r).base());
      break;
    }
  }
  // Drops the map entry as well, which destroys the list that the local reference names; nothing
  // may use it after this.
  if (list.empty()) RemoveAllListener(type);
}

void OrraEventManager::RemoveAllListener(OrraEventType type) { table_.erase(type); }

void OrraEventManager::Notify(OrraEventType type, const std::any& payload) {
  auto it = table_.find(type);
  if (it == table_.end()) {
    platform::LogWarning(std::string("发送事件： ") + OrraEventTypeName(type) + " 通知失败，无监听者");
    return;
  }
  // Dispatch over a snapshot: listeners added or removed by a callback count from the next
  // notify on. An exception from a callback ends the dispatch and reaches the sender.
  const std::vector<OrraEventHandler> snapshot = it->second;
  for (const auto& handler : snapshot) handler(payload);
}

namespace {
// The payload is taken by value so that it lives in the routine across the wait.
engine::Routine DelayedNotify(OrraEventType type, std::any payload, float delay) {
  co_await engine::Wait(delay);
  OrraEventManager::Instance().Notify(type, payload);
}
}  // namespace

void OrraEventManager::NotifyDelay(OrraEventType type, std::any payload, engine::Component& owner, float delay) {
  if (delay <= 0) {
    Notify(type, payload);
    return;
  }
  owner.StartRoutine(DelayedNotify(type, std::move(payload), delay));
}

}  // namespace jollop::framework
