#pragma once
// UI widgets on rect nodes. Canvases are screen-space overlays: a canvas' root rect covers
// the screen, scaled by its CanvasScaler (reference resolution and width/height match), so
// world positions of UI nodes are screen pixels (origin lower-left, y up).
//
// Touch routing: a press goes to the topmost graphic with raycastTarget under the pointer
// (higher canvas sorting order first, then later in the hierarchy first) and from there to
// the nearest pointer handler on it or its ancestors. A graphic without a handler, such as a
// popup backdrop, swallows the press. A button clicks when the pointer is released over the
// graphic that took the press.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/node_handle.h"
#include "engine/core/math.h"
#include "engine/core/node.h"

namespace jollop::engine {

class Host;
class Input;

// A list of listeners called in the order they were added.
template <typename... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;
  void AddListener(Listener l) { listeners_.push_back(std::move(l)); }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }
  void Invoke(Args... args) const {
    const auto snapshot = listeners_;
    for (const auto& l : snapshot) l(args...);
  }

 private:
  std::vector<Listener> listeners_;
};

class CanvasScaler : public CloneableComponent<CanvasScaler> {
 public:
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.5f;  // 0: match width, 1: match height
  float ScaleFactor(int screenWidth, int screenHeight) const;
};

class Canvas : public CloneableComponent<Canvas> {
 public:
  // Higher orders draw on top; a negative order draws behind the world's sprites.
  int sortingOrder = 0;
  float scaleFactor() const { return scale_; }
  // Lays the canvas over a screen of the given size.
  void Fit(int screenWidth, int screenHeight);

 protected:
  void OnCreate() override;

 private:
  float scale_ = 1;
};

// Something drawn in a canvas that may take touches.
class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  float alpha() const { return color.a; }
  void set_alpha(float a) { color.a = a; }
  // Whether the screen point lies on this graphic's rect (and inside any clipping mask).
  bool HitTest(Vec2 screenPoint) const;

 protected:
  void OnCreate() override;
};

class Image : public CloneableComponent<Image, Graphic> {
 public:
  std::string sprite;       // texture path; empty draws a plain coloured rect
  bool filled = false;      // drawn filled horizontally up to fillAmount
  float fillAmount = 1;
  bool preserveAspect = false;
};

class Text : public CloneableComponent<Text, Graphic> {
 public:
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 40;
  int alignment = 4;  // 0..8 row-major from upper-left; 4 centre
  // Shrinks the font (never below minFontSize) until the wrapped text fits the rect. Every
  // label does, so that a longer translation shrinks instead of spilling out or breaking a
  // word; a text that may run past its rect says so with false.
  bool bestFit = true;
  float minFontSize = 10;
};

// Clips graphics under it to its rect, for drawing and for touches (scroll view viewports).
class RectMask : public CloneableComponent<RectMask> {};

// Components that want pointer events from the event system.
class PointerHandler : public Component {
 public:
  virtual bool interactableForPointer() const { return isActiveAndEnabled(); }
  virtual void OnPointerDown(Vec2 /*screen*/) {}
  virtual void OnDrag(Vec2 /*screen*/, Vec2 /*delta*/) {}
  virtual void OnPointerUp(Vec2 /*screen*/, bool /*stillOver*/) {}
};

class Button : public CloneableComponent<Button, PointerHandler> {
 public:
  bool interactable = true;
  UIEvent<> onClick;
  bool interactableForPointer() const override { return isActiveAndEnabled(); }
  void OnPointerUp(Vec2 screen, bool stillOver) override;
  // Calls the click listeners as a tap would (when interactable).
  void Click();
  bool pressed() const { return pressed_; }
  void OnPointerDown(Vec2) override { pressed_ = true; }

 private:
  bool pressed_ = false;
};

class Slider : public CloneableComponent<Slider, PointerHandler> {
 public:
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  bool interactable = true;
  Node* fillRect = nullptr;   // stretched from the left up to the value
  Node* handleRect = nullptr; // placed at the value
  UIEvent<float> onValueChanged;

  float value() const { return value_; }
  void set_value(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void OnPointerDown(Vec2 screen) override { SetFromScreen(screen); }
  void OnDrag(Vec2 screen, Vec2) override { SetFromScreen(screen); }

 protected:
  void OnLateUpdate() override { UpdateVisuals(); }

 private:
  void SetFromScreen(Vec2 screen);
  void UpdateVisuals();
  float value_ = 0;
};

class InputField : public CloneableComponent<InputField, PointerHandler> {
 public:
  int characterLimit = 0;  // 0: none
  bool interactable = true;
  Text* textComponent = nullptr;
  Text* placeholder = nullptr;
  UIEvent<const std::string&> onValueChanged;
  UIEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  void set_text(std::string t);
  bool focused() const { return focused_; }
  void OnPointerUp(Vec2, bool stillOver) override;
  // Text typed while focused (UTF-8); "\b" erases the last character.
  void Type(std::string_view typed);
  void EndEdit();

 protected:
  void OnLateUpdate() override;

 private:
  std::string text_;
  bool focused_ = false;
};

class ScrollRect : public CloneableComponent<ScrollRect, PointerHandler> {
 public:
  Node* content = nullptr;
  bool horizontal = false;
  bool vertical = true;
  UIEvent<Vec2> onValueChanged;
  // With inertia the content glides on after a flick, slowing to a stop: its speed keeps
  // decelerationRate of itself per second.
  bool inertia = false;
  float decelerationRate = 0.135f;
  // 0..1 per axis: (0, 0) shows the lower-left end of the content, (1, 1) the upper-right.
  Vec2 normalizedPosition() const;
  void set_normalizedPosition(Vec2 p);
  void OnPointerDown(Vec2) override;
  void OnDrag(Vec2, Vec2 delta) override;
  void OnPointerUp(Vec2, bool) override { dragging_ = false; }
  Vec2 velocity() const { return velocity_; }

 protected:
  void OnLateUpdate() override;

 private:
  Vec2 Overflow() const;
  void MoveBy(Vec2 delta);  // in screen pixels, clamped to the content's range
  Vec2 velocity_{0, 0};     // screen pixels per second
  bool dragging_ = false;
};

class HorizontalLayoutGroup : public CloneableComponent<HorizontalLayoutGroup> {
 public:
  float spacing = 0;
  float paddingLeft = 0, paddingRight = 0;
  bool childForceExpandWidth = false;
  // Places the active children left to right (centred vertically) within this rect.
  void Layout();

 protected:
  void OnLateUpdate() override { Layout(); }
};

class EventSystem {
 public:
  explicit EventSystem(Host& host) : host_(host) {}
  // Routes this frame's pointer events.
  void Process(const Input& input);
  // The topmost touch target under the screen point, or null.
  Graphic* Raycast(Vec2 screenPoint) const;
  bool IsPointerOverUI(Vec2 screenPoint) const { return Raycast(screenPoint) != nullptr; }
  // Text typed on the keyboard goes to the focused input field.
  void TypeText(std::string_view text);
  InputField* focused() const;
  void set_focused(InputField* f);
  // Canvases active now, back to front.
  std::vector<Canvas*> CanvasesBackToFront() const;

 private:
  Host& host_;
  PointerHandler* pressed_ = nullptr;
  NodeHandle pressedNode_;
  Vec2 last_{};
  Vec2 pressStart_{};
  static constexpr float kDragThreshold = 12;  // screen pixels
  InputField* focused_ = nullptr;
  NodeHandle focusedNode_;
};

// Creates a UI node with a rect under `parent`.
Node& CreateUINode(Node& parent, std::string name, Vec2 size = {100, 100});

}  // namespace jollop::engine
