/*
 * Scatters pooled sprites around a point of the board and flies them into a UI node, over an
 * optional mask. FlyCoin places the sprites at once and starts the Flight routine, which waits,
 * sends them off, then returns them to the pool and removes the mask. The two share coinList and
 * maskObj, whose nodes are looked up again at each use because they may be destroyed in between.
 */
#include "progress/shop/fly_coin_controller.h"

#include <cmath>
#include <memory>

#include "data/startup/orra_game_framework.h"
#include "data/utility.h"
#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/render/sprite.h"
#include "engine/anim/tween.h"
#include "engine/ui.h"
#include "framework/resource_manager.h"

namespace jollop::progress {
namespace {

std::unique_ptr<FlyCoinController>& Slot() {
  static std::unique_ptr<FlyCoinController> slot;
  return slot;
}
engine::InstanceReset g_reset([] { FlyCoinController::Reset(); });

// The walk continues to the root and keeps the last canvas found, so the outermost one wins over
// nested ones.
engine::Node* CanvasOf(engine::Node& n) {
  engine::Node* top = nullptr;
  for (engine::Node* p = &n; p; p = p->parent())
    if (p->GetComponent<engine::Canvas>()) top = p;
  return top;
}

// The persistent object the flight runs on: the framework root when it exists.
engine::Component& FlightOwner() {
  if (data::OrraGameFramework::Exists()) return data::OrraGameFramework::Instance();
  return framework::ResourceManager::Instance();
}

}  // namespace

FlyCoinController& FlyCoinController::Instance() {
  if (!Slot()) Slot() = std::make_unique<FlyCoinController>();
  return *Slot();
}

void FlyCoinController::Reset() { Slot().reset(); }

void FlyCoinController::FlyCoin(engine::Node& coinTemplate, engine::Vec2 basePosition, engine::Node& target, int count,
                                float coinStartRadius, float wait, float fly, bool haveMask, float maskColorAlpha) {
  engine::Host& host = target.host();
  targetTransform = &target;
  waitTime = wait;
  flyTime = fly;
  // A mask left by an earlier call is removed first, so that two never darken the screen together.
  if (engine::Node* mask = maskObj.get()) host.Destroy(*mask);
  maskObj.reset();
  engine::Node* canvas = CanvasOf(target);
  if (!canvas) return;
  if (haveMask) maskObj = data::Utility::CreateUIMask({0, 0, 0, maskColorAlpha}, *canvas);

  // World units of the board camera to screen pixels (UI world positions are pixels).
  engine::Vec2 centre{host.screenWidth() * 0.5f, host.screenHeight() * 0.5f};
  // The orthographic size is half the view height in units. On a screen 1920 pixels high, size 5
  // gives 1920 / 10 = 192 pixels per unit, the same as this default, and a start radius of 3
  // becomes 576 pixels.
  float pixelsPerUnit = host.screenHeight() / 10.0f;
  if (const engine::Camera* cam = host.mainCamera) {
    centre = cam->WorldToScreenPoint({basePosition.x, basePosition.y, 0}).xy();
    if (cam->orthographicSize > 0) pixelsPerUnit = host.screenHeight() / (2 * cam->orthographicSize);
  }
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int i = 0; i < count; ++i) {
    engine::Node* coin = framework::ResourceManager::Instance().Get(coinTemplate, true, 10);
    if (!coin) continue;
    coin->SetParent(canvas, false);
    coin->SetAsLastSibling();
    float x, y;
    // Points outside the unit circle are drawn again, which spreads the coins evenly over the
    // disc: (0.9, 0.9) sums to 1.62 and is rejected, (0.6, 0.5) sums to 0.61 and is kept.
    do {
      x = unit(random_);
      y = unit(random_);
    } while (x * x + y * y > 1);
    const float r = coinStartRadius * pixelsPerUnit;
    coin->set_position({centre.x + x * r, centre.y + y * r, 0});
    // A reused coin may still have the scale its last flight left it with.
    coin->set_localScale({1, 1, 1});
    coinList.push_back(coin);
  }
  FlightOwner().StartRoutine(Flight(&target, wait, fly));
}

engine::Routine FlyCoinController::Flight(engine::NodeHandle target, float wait, float fly) {
  co_await engine::Wait(wait);
  engine::Host& host = engine::Host::Current();
  std::uniform_real_distribution<float> spread(fly - 0.3f, fly + 0.3f);
  // Looked up only after the wait, as the target may have moved or gone by then. Without a target
  // the coins just change scale until they are collected.
  const engine::Node* targetNode = target.get();
  const engine::Vec3 to = targetNode ? targetNode->position() : engine::Vec3{};
  for (const engine::NodeHandle& handle : coinList) {
    engine::Node* coin = handle.get();
    if (!coin) continue;
    host.tweens().Scale(*coin, 0.8f, 1.0f)->SetEase(engine::Ease::InExpo).SetTarget(coin);
    // The lower limit of 0.05 s matters for a fly time of about 0.3 or less, where the random
    // duration could reach zero or below.
    if (targetNode) host.tweens().Move(*coin, to, std::max(0.05f, spread(random_)))->SetEase(engine::Ease::InExpo).SetTarget(coin);
  }
  co_await engine::Wait(fly);
  for (const engine::NodeHandle& handle : coinList)
    if (engine::Node* coin = handle.get()) {
      // Moves that drew more than the fly time are still running here; left alive, they would go
      // on moving a sprite that the pool may already have handed out again.
      host.tweens().KillTarget(coin);
      framework::ResourceManager::Instance().ReturnObjectToPool(*coin);
    }
  coinList.clear();
  if (engine::Node* mask = maskObj.get()) host.Destroy(*mask);
  maskObj.reset();
}

}  // namespace jollop::progress
