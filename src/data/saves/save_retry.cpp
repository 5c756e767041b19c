#include "data/saves/save_retry.h"

#include <map>

#include "engine/core/instances.h"
#include "platform/log.h"

namespace jollop::data {
namespace {

struct State {
  bool deferring = false;
  bool told = false;  // the player was told of the current spell of trouble
  std::map<std::string, std::function<bool()>> pending;
  std::function<void()> trouble;
};

State& S() {
  static State state;
  return state;
}
engine::InstanceReset g_reset([] { S() = State{}; });

}  // namespace

void SaveRetry::SetDeferring(bool deferring) { S().deferring = deferring; }
bool SaveRetry::Deferring() { return S().deferring; }
bool SaveRetry::Pending() { return !S().pending.empty(); }
void SaveRetry::SetTroubleHandler(std::function<void()> handler) { S().trouble = std::move(handler); }

void SaveRetry::Failed(const std::string& path, std::function<bool()> retry) {
  State& s = S();
  if (!s.pending.count(path)) platform::LogError("save file " + path + " could not be written; it is tried again");
  s.pending[path] = std::move(retry);
  if (!s.told) {
    s.told = true;
    if (s.trouble) s.trouble();
  }
}

void SaveRetry::RetryAll() {
  State& s = S();
  // A retry that fails again puts itself back: work on a copy.
  auto pending = std::move(s.pending);
  s.pending.clear();
  for (auto& [path, retry] : pending) {
    if (s.pending.count(path)) continue;  // failed again inside another retry
    if (retry && retry()) {
      platform::LogInfo("save file " + path + " written again");
    } else if (!s.pending.count(path)) {
      s.pending[path] = std::move(retry);
    }
  }
  if (s.pending.empty()) s.told = false;
}

}  // namespace jollop::data
