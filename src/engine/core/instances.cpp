/*
 * Keeps reset callbacks in a function-local static, so the list exists even when another file
 * registers during static initialisation.
 */
#include "engine/core/instances.h"

#include <vector>

namespace jollop::engine {
namespace {
std::vector<std::function<void()>>& Resets() {
  static std::vector<std::function<void()>> resets;
  return resets;
}
}  // namespace

void RegisterInstanceReset(std::function<void()> reset) { Resets().push_back(std::move(reset)); }

void ResetAllInstances() {
  for (auto& r : Resets()) r();
}

}  // namespace jollop::engine
