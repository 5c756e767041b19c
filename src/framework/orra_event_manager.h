#pragma once
// The framework's process-wide publish/subscribe hub. Callbacks run synchronously, in
// registration order, on the caller's thread.
#include <any>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace jollop::engine { class Component; }

namespace jollop::framework {

enum class OrraEventType : int {
  ROTATE_SLOW_START = 0,
  ROTATE_SLOW_END = 1,
  SceneLoadingStart = 4,
  MoneyChanged = 5,
  CoinChanged = 6,
};

const char* OrraEventTypeName(OrraEventType type);

template <typename T>
struct ValueChangedArgs {
  ValueChangedArgs(T start, T end) : startValue(start), endValue(end) {}
  T startValue;
  T endValue;
};

// A callback identified by (receiving object, handler function): two handlers built from
// the same pair are equal, so a fresh value built for removal removes the earlier one.
class OrraEventHandler {
 public:
  using Fn = std::function<void(const std::any& payload)>;

  // A member function of `receiver`.
  template <typename C>
  static OrraEventHandler Of(C* receiver, void (C::*method)(const std::any&)) {
    OrraEventHandler h;
    h.receiver_ = receiver;
    std::memcpy(h.method_, &method, std::min(sizeof(method), sizeof(h.method_)));
    h.fn_ = [receiver, method](const std::any& p) { (receiver->*method)(p); };
    return h;
  }

  // Any callable, identified by (receiver, key) chosen by the caller.
  static OrraEventHandler Make(const void* receiver, const void* key, Fn fn) {
    OrraEventHandler h;
    h.receiver_ = receiver;
    std::memcpy(h.method_, &key, sizeof(key));
    h.fn_ = std::move(fn);
    return h;
  }

  void operator()(const std::any& payload) const { fn_(payload); }
  bool operator==(const OrraEventHandler& other) const {
    return receiver_ == other.receiver_ && std::memcmp(method_, other.method_, sizeof(method_)) == 0;
  }

 private:
  const void* receiver_ = nullptr;
  unsigned char method_[2 * sizeof(void*)] = {};
  Fn fn_;
};

class OrraEventManager {
 public:
  static OrraEventManager& Instance();
  // Drops the single instance; the next Instance() starts with an empty table.
  static void ResetInstance();

  void AddListener(OrraEventType type, OrraEventHandler handler);
  void RemoveListener(OrraEventType type, const OrraEventHandler& handler);
  void RemoveAllListener(OrraEventType type);
  void Notify(OrraEventType type, const std::any& payload = {});
  // Sends after `delay` seconds of game time through a routine of `owner`; the event is
  // never sent if the owner is deactivated or destroyed first. delay <= 0 sends at once.
  void NotifyDelay(OrraEventType type, std::any payload, engine::Component& owner, float delay);

  bool HasListeners(OrraEventType type) const { return table_.count(type) != 0; }

 private:
  std::map<OrraEventType, std::vector<OrraEventHandler>> table_;
};

}  // namespace jollop::framework
