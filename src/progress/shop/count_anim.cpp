/*
 * Turns the first spinner of a run and hides later ones, told apart by a static flag that the
 * instance reset raises again.
 */
#include "progress/shop/count_anim.h"

#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/core/node.h"

namespace jollop::progress {
namespace {
engine::InstanceReset g_reset([] { CountAnim::_IsFirst = true; });
}  // namespace

bool CountAnim::_IsFirst = true;

void CountAnim::OnCreate() {
  if (_IsFirst) {
    _IsFirst = false;
    return;
  }
  _IsStop = true;
  node().SetActive(false);
}

void CountAnim::OnUpdate() {
  if (_IsStop) return;
  // Scaled by the frame time, so the speed does not depend on the frame rate: a 0.02 s frame turns
  // 7.2 degrees.
  node().set_localRotation(node().localRotation() - _Speed * host().time().deltaTime());
}

void CountAnim::Stop() {
  _IsStop = true;
  host().Destroy(node());
}

}  // namespace jollop::progress
