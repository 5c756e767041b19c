#pragma once
// The views of the framework's view layer: the base with its enter, exit, pause and resume
// steps, a view that bounces in and out, one driven by its animator's triggers, the yes/no
// dialog, and the mask that closes the top view when tapped.
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/ui.h"
#include "framework/views/ui_manager.h"

namespace jollop::framework {

class BaseView : public engine::CloneableComponent<BaseView> {
 public:
  bool touchMaskToClose = false;
  bool alreadyInit = false;
  engine::Node* Mask() const { return mask_; }

  virtual void OnEnter(BaseContext& context);
  virtual void OnExit(BaseContext& context);
  virtual void OnPause(BaseContext&) {}
  virtual void OnResume(BaseContext&) {}
  virtual void InitOnce(BaseContext&) {}
  void DestroySelf();

 protected:
  engine::Node* mask_ = nullptr;
};

class BounceInOutView : public engine::CloneableComponent<BounceInOutView, BaseView> {
 public:
  engine::Node* bounceRootTransform = nullptr;
  void OnEnter(BaseContext& context) override;
  using BaseView::OnExit;
  void OnExit(BaseContext& context, std::function<void()> exitOverCallback);
};

class AnimateView : public engine::CloneableComponent<AnimateView, BaseView> {
 public:
  void OnEnter(BaseContext&) override { Fire("OnEnter"); }
  void OnExit(BaseContext&) override { Fire("OnExit"); }
  void OnPause(BaseContext&) override { Fire("OnPause"); }
  void OnResume(BaseContext&) override { Fire("OnResume"); }

 private:
  void Fire(const std::string& trigger);
};

class SimpleDialogViewContext : public BaseContext {
 public:
  static constexpr const char* kViewPath = "View/SimpeDialogView";
  SimpleDialogViewContext(std::string message, std::function<void()> okCallback)
      : BaseContext(UIType(kViewPath, false), nullptr), message(std::move(message)), okCallback(std::move(okCallback)) {}
  std::string message;
  std::function<void()> okCallback;
};

class SimpleDialogView : public engine::CloneableComponent<SimpleDialogView, BounceInOutView> {
 public:
  static SimpleDialogView* Instance();
  engine::Button* okBtn = nullptr;
  engine::Button* cancelBtn = nullptr;
  engine::Text* messageText = nullptr;

  void InitOnce(BaseContext& context) override;
  void OnExit(BaseContext& context) override;

 protected:
  void OnCreate() override;
  void OnDestroy() override;
};

class TouchToCloseMask : public engine::CloneableComponent<TouchToCloseMask, engine::PointerHandler> {
 public:
  void OnPointerUp(engine::Vec2, bool stillOver) override;
};

// Scale pops for any view: in from popScale to addScale with back-out easing, out to
// popScale with back-in easing.
struct ViewTransition {
  static void PopIn(engine::Node& view, float popTime, float popScale, std::function<void()> callback, float addScale = 1);
  static void PopOut(engine::Node& view, float popTime, float popScale, std::function<void()> callback);
};

}  // namespace jollop::framework
