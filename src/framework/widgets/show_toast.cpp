/*
 * Shows a message by running a coroutine that fades the text in, holds it, fades it out and
 * restores its colour. The latest toast created is the shared instance. The routine may run on
 * another component than the toast, so it checks a node handle after waiting before it goes on
 * using the text.
 */
#include "framework/widgets/show_toast.h"

#include "engine/core/host.h"
#include "engine/core/instances.h"

namespace jollop::framework {
namespace {
ShowToast* g_toast = nullptr;
engine::Component* g_runner = nullptr;
engine::InstanceReset g_reset([] {
  g_toast = nullptr;
  g_runner = nullptr;
});

bool Alive(const engine::NodeHandle& n) { return n.live() != nullptr; }
}  // namespace

ShowToast* ShowToast::Instance() { return g_toast; }
void ShowToast::SetRunner(engine::Component* runner) { g_runner = runner; }

void ShowToast::OnCreate() {
  g_toast = this;
  if (!txt) txt = node().GetComponentInChildren<engine::Text>(true);
}

void ShowToast::OnDestroy() {
  // A newer toast may have registered since; its entry must stay.
  if (g_toast == this) g_toast = nullptr;
}

void ShowToast::showToast(const std::string& text, int duration) {
  if (!txt) return;
  engine::Component* runner = g_runner && !g_runner->destroyed() ? g_runner : this;
  runner->StartRoutine(Sequence(txt, &txt->node(), text, duration));
}

engine::Routine ShowToast::fadeInAndOut(engine::Text* text, bool fadeIn, float duration) {
  const engine::NodeHandle node = text->node();
  float counter = 0;
  while (counter < duration) {
    if (!Alive(node)) co_return;
    counter += static_cast<float>(node.get()->host().time().deltaTime());
    // Capped at 1, so a long last frame can't push alpha out of range. A duration of 0 skips the
    // loop and with it this division.
    const float t = std::min(counter / duration, 1.0f);
    text->color = {0, 0, 0, fadeIn ? t : 1 - t};
    co_await engine::NextFrame();
  }
}

// The message and handle are taken by value because the coroutine outlives the call that started
// it; a reference to the caller's string could dangle.
engine::Routine ShowToast::Sequence(engine::Text* text, engine::NodeHandle node, std::string message, int duration) {
  const engine::Color remembered = text->color;
  text->text = std::move(message);
  node.get()->SetActive(true);
  co_await fadeInAndOut(text, true, 0.5f);
  float held = 0;
  while (held < static_cast<float>(duration)) {
    if (!Alive(node)) co_return;
    held += static_cast<float>(node.get()->host().time().deltaTime());
    co_await engine::NextFrame();
  }
  co_await fadeInAndOut(text, false, 0.5f);
  // The fade returns quietly when the node has gone, so the check is repeated here.
  if (!Alive(node)) co_return;
  node.get()->SetActive(false);
  text->color = remembered;
}

}  // namespace jollop::framework
