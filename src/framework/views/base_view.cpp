/*
 * Gives views their behaviour on entering and leaving the screen. The base enter does the one-time
 * setup and finds the mask, and the base exit runs the context's close callback; the bouncing view
 * adds sound, mask and scale tweens around those, while the animated view only fires triggers.
 * Taps on the mask or on cancel pop the context stack, which in turn calls the top view's exit.
 */
#include "framework/views/base_view.h"

#include "engine/anim/animation.h"
#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/anim/tween.h"
#include "framework/audio/audio_manager.h"

namespace jollop::framework {
namespace {
SimpleDialogView* g_dialog = nullptr;
engine::InstanceReset g_reset([] { g_dialog = nullptr; });

void Tone(const char* name) {
  if (auto* audio = AudioManager::Instance()) audio->PlayTone(name);
}
}  // namespace

// Later enters stop at the flag. The mask is looked up after InitOnce, so mask_ is still null
// while InitOnce runs.
void BaseView::OnEnter(BaseContext& context) {
  if (alreadyInit) return;
  InitOnce(context);
  alreadyInit = true;
  mask_ = node().Find("mask");
  if (mask_ && touchMaskToClose && !mask_->GetComponent<TouchToCloseMask>()) mask_->AddComponent<TouchToCloseMask>();
}

void BaseView::OnExit(BaseContext& context) {
  if (context.closeCallback) context.closeCallback();
}

void BaseView::DestroySelf() { host().Destroy(node()); }

// The base returns early on repeat enters, but the tone, mask and pop from scale 0 to 1 play each
// time.
void BounceInOutView::OnEnter(BaseContext& context) {
  BaseView::OnEnter(context);
  Tone("ui_in");
  if (mask_) mask_->SetActive(true);
  if (bounceRootTransform) ViewTransition::PopIn(*bounceRootTransform, 0.3f, 0, nullptr, 1);
}

// ContextManager::Pop calls the one-argument OnExit, so the pop-out plays only when a caller picks
// this overload. The close callback runs before the tween starts; exitOverCallback runs after it,
// or at once without a bounce root.
void BounceInOutView::OnExit(BaseContext& context, std::function<void()> exitOverCallback) {
  BaseView::OnExit(context);
  Tone("ui_in");
  if (mask_) mask_->SetActive(false);
  if (bounceRootTransform) ViewTransition::PopOut(*bounceRootTransform, 0.3f, 0, std::move(exitOverCallback));
  else if (exitOverCallback) exitOverCallback();
}

void AnimateView::Fire(const std::string& trigger) {
  if (auto* animator = node().GetComponent<engine::Animator>()) animator->SetTrigger(trigger);
}

SimpleDialogView* SimpleDialogView::Instance() { return g_dialog; }

void SimpleDialogView::OnCreate() { g_dialog = this; }

void SimpleDialogView::OnDestroy() {
  // A newer dialog may have taken the slot, so only the current holder clears it.
  if (g_dialog == this) g_dialog = nullptr;
}

void SimpleDialogView::InitOnce(BaseContext& context) {
  auto* dialog = dynamic_cast<SimpleDialogViewContext*>(&context);
  engine::Node* ok = node().Find("bg/ok");
  engine::Node* cancel = node().Find("bg/cancel");
  engine::Node* message = node().Find("bg/message");
  okBtn = ok ? ok->GetComponent<engine::Button>() : nullptr;
  cancelBtn = cancel ? cancel->GetComponent<engine::Button>() : nullptr;
  messageText = message ? message->GetComponent<engine::Text>() : nullptr;
  if (okBtn && dialog) {
    // Copied because the button can outlive the context that owns the callback.
    std::function<void()> onOk = dialog->okCallback;
    okBtn->onClick.AddListener([onOk] {
      if (onOk) onOk();
    });
  }
  if (cancelBtn) cancelBtn->onClick.AddListener([] { ContextManager::Instance().Pop(); });
  if (messageText && dialog) messageText->text = dialog->message;
}

void SimpleDialogView::OnExit(BaseContext& context) {
  BaseView::OnExit(context);
  // InitOnce binds one context's message and callback, so the next dialog needs a new node.
  DestroySelf();
}

void TouchToCloseMask::OnPointerUp(engine::Vec2, bool stillOver) {
  if (stillOver) ContextManager::Instance().Pop();
}

void ViewTransition::PopIn(engine::Node& view, float popTime, float popScale, std::function<void()> callback,
                           float addScale) {
  view.set_localScale({popScale, popScale, popScale});
  auto tween = view.host().tweens().Scale(view, addScale, popTime);
  tween->SetEase(engine::Ease::OutBack).SetTarget(&view);
  if (callback) tween->OnComplete(std::move(callback));
}

void ViewTransition::PopOut(engine::Node& view, float popTime, float popScale, std::function<void()> callback) {
  auto tween = view.host().tweens().Scale(view, popScale, popTime);
  tween->SetEase(engine::Ease::InBack).SetTarget(&view);
  if (callback) tween->OnComplete(std::move(callback));
}

}  // namespace jollop::framework
