/*
 * Covers a scene change with a colour fade. LoadLevel puts a Transition on its own persistent
 * node, OnCreate builds the overlay, and OnStart starts Run, which fades in, loads the scene,
 * fades out and destroys both nodes.
 */
#include "screens/scene_transition.h"

#include <algorithm>

#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/core/node.h"
#include "engine/ui.h"

namespace jollop::progress {
namespace {
engine::Node* g_overlay = nullptr;
engine::InstanceReset g_reset([] { g_overlay = nullptr; });
constexpr int kOverlaySortingOrder = 32767;
}  // namespace

void SceneTransition::PerformTransition() { Transition::LoadLevel(scene, duration, color); }

engine::Node* Transition::overlay() { return g_overlay; }

void Transition::LoadLevel(const std::string& level, float duration, engine::Color fadeColor) {
  engine::Host& host = engine::Host::Current();
  engine::Node& n = host.CreateNode("Transition");
  // Inactive while the component is added, so OnCreate and OnStart don't run before the fields
  // below are set.
  n.SetActive(false);
  auto& t = n.AddComponent<Transition>();
  t.level = level;
  t.duration = duration;
  t.fadeColor = fadeColor;
  host.DontDestroyOnLoad(n);
  n.SetActive(true);
}

void Transition::OnCreate() {
  // A fresh overlay drawn over everything, kept across the scene load.
  engine::Node& surface = host().CreateNode("TransitionCanvas");
  surface.AddComponent<engine::CanvasScaler>();
  surface.AddComponent<engine::Canvas>().sortingOrder = kOverlaySortingOrder;
  host().DontDestroyOnLoad(surface);
  overlay_ = &surface;
  g_overlay = overlay_;
}

void Transition::OnStart() { StartRoutine(Run()); }

void Transition::OnDestroy() {
  // A later transition may have replaced the pointer with its own overlay; that one must stay.
  if (g_overlay == overlay_) g_overlay = nullptr;
}

engine::Routine Transition::Run() {
  engine::Node& fade = engine::CreateUINode(*overlay_, "Fade");
  fade.SetAsFirstSibling();
  fade.StretchToParent();
  engine::Image& image = fade.AddComponent<engine::Image>();
  image.color = fadeColor;
  image.set_alpha(0);

  // With duration 1, half is 0.5, so alpha is 0.5 after 0.25 s. Duration 0 skips both loops.
  const float half = duration * 0.5f;
  float t = 0;
  while (t < half) {
    t += host().time().deltaTime();
    image.set_alpha(half > 0 ? std::clamp(t / half, 0.0f, 1.0f) : 1.0f);
    co_await engine::EndOfFrame();
  }
  // One fully opaque frame comes before the load, whatever the last step reached.
  image.set_alpha(1);
  co_await engine::EndOfFrame();

  host().LoadScene(level);

  t = 0;
  while (t < half) {
    t += host().time().deltaTime();
    image.set_alpha(half > 0 ? 1 - std::clamp(t / half, 0.0f, 1.0f) : 0.0f);
    co_await engine::EndOfFrame();
  }
  image.set_alpha(0);
  co_await engine::EndOfFrame();

  // Both nodes outlive scene loads, so they are removed here.
  host().Destroy(*overlay_);
  host().Destroy(node());
}

}  // namespace jollop::progress
