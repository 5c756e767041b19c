#pragma once
// Process-wide single instances register how to reset themselves, so that each new Host
// (one per test) starts from a clean state.
#include <functional>

namespace jollop::engine {

void RegisterInstanceReset(std::function<void()> reset);
void ResetAllInstances();

// Declare one at namespace scope in the singleton's .cpp:
//   static engine::InstanceReset reset_x([] { g_instance.reset(); });
struct InstanceReset {
  explicit InstanceReset(std::function<void()> reset) { RegisterInstanceReset(std::move(reset)); }
};

}  // namespace jollop::engine
