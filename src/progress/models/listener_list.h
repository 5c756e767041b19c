#pragma once
// A model's listener list: callbacks registered under an owner (normally the screen
// object), called synchronously in registration order. Unsubscribe removes the owner's
// callbacks; a callback that (un)subscribes while being called affects later calls only.
#include <functional>
#include <utility>
#include <vector>

namespace jollop::progress {

template <typename... Args>
class ListenerList {
 public:
  using Callback = std::function<void(Args...)>;

  void Subscribe(const void* owner, Callback callback) { entries_.push_back({owner, std::move(callback)}); }
  void Unsubscribe(const void* owner) {
    std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
  }
  void Invoke(Args... args) const {
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot) e.callback(args...);
  }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    const void* owner;
    Callback callback;
  };
  std::vector<Entry> entries_;
};

}  // namespace jollop::progress
