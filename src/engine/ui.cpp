/*
 * Lays out canvases and widgets and routes pointer and text input to them. A press goes from
 * Process through Raycast to the topmost graphic, then up its parents to the nearest willing
 * handler, which receives the drags and the release unless a scroll view takes over. Typed text
 * goes to the focused input field. Hit tests take screen points as canvas world points, which
 * holds only after Canvas::Fit. The event system keeps a node handle beside each remembered widget
 * and checks that it is live before using the widget again.
 */
#include "engine/ui.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/host.h"
#include "engine/core/input.h"
#include "platform/log.h"

namespace jollop::engine {

float CanvasScaler::ScaleFactor(int screenWidth, int screenHeight) const {
  // Also keeps zero and negative ratios away from the logarithms below.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1;
  const float logW = std::log2(static_cast<float>(screenWidth) / referenceResolution.x);
  const float logH = std::log2(static_cast<float>(screenHeight) / referenceResolution.y);
  const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // Blends the ratios as powers of two, 0 following the width and 1 the height: a screen twice the
  // reference width at equal height, matched at 0.5, gives logs 1 and 0 and a factor of 2^0.5,
  // about 1.41.
  return std::pow(2.0f, Lerp(logW, logH, m));
}

void Canvas::OnCreate() {
  node().rect();
  Fit(host().screenWidth(), host().screenHeight());
}

// Depends only on the screen size and the scaler, so it can be repeated before each draw and
// raycast. A nested canvas gets its scale_ but keeps its own rect.
void Canvas::Fit(int screenWidth, int screenHeight) {
  const CanvasScaler* scaler = node().GetComponent<CanvasScaler>();
  scale_ = scaler ? scaler->ScaleFactor(screenWidth, screenHeight) : 1.0f;
  if (node().parent()) return;  // only root canvases cover the screen
  RectTransform& r = node().rect();
  r.anchorMin = r.anchorMax = r.pivot = {0.5f, 0.5f};
  r.anchoredPosition = {static_cast<float>(screenWidth) / 2, static_cast<float>(screenHeight) / 2};
  // Size and scale cancel out: 1920x1080 at scale 1.5 gives a rect of 1280x720 units that covers
  // 1920x1080 again, so world units equal screen pixels.
  r.sizeDelta = {static_cast<float>(screenWidth) / scale_, static_cast<float>(screenHeight) / scale_};
  node().set_localScale({scale_, scale_, 1});
  node().set_localRotation(0);
}

void Graphic::OnCreate() { node().rect(); }

namespace {
bool InsideRect(const Node& n, Vec2 screen) {
  // A node scaled down to nothing (a popup that shrank away) covers no point; its matrix
  // has no inverse.
  const Vec2 scale = n.lossyScale();
  if (std::abs(scale.x) < 1e-6f || std::abs(scale.y) < 1e-6f) return false;
  const Vec3 local = n.InverseTransformPoint({screen.x, screen.y, 0});
  return n.LocalRect().Contains(local.xy());
}
}  // namespace

// The point must lie in the graphic's own rect and in that of each active mask above it. A mask on
// the graphic's own node is not asked, just as CollectUI clips only what is below a mask.
bool Graphic::HitTest(Vec2 screenPoint) const {
  if (!InsideRect(node(), screenPoint)) return false;
  for (const Node* p = node().parent(); p; p = p->parent()) {
    const RectMask* mask = p->GetComponent<RectMask>();
    if (mask && mask->isActiveAndEnabled() && !InsideRect(*p, screenPoint)) return false;
  }
  return true;
}

// --- Button ---

void Button::OnPointerUp(Vec2, bool stillOver) {
  // Cleared on a cancelled press too, and before Click so that listeners find the button released.
  pressed_ = false;
  if (stillOver) Click();
}

void Button::Click() {
  if (interactable && isActiveAndEnabled()) onClick.Invoke();
}

// --- Slider ---

float Slider::normalizedValue() const {
  // An empty range would divide by zero.
  if (maxValue == minValue) return 0;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetValueWithoutNotify(float v) {
  // The bounds are put in order first because std::clamp needs low <= high, and minValue may be
  // the larger one.
  v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  if (wholeNumbers) v = std::round(v);
  value_ = v;
  UpdateVisuals();
}

void Slider::set_value(float v) {
  const float before = value_;
  SetValueWithoutNotify(v);
  // Compares the stored value, after clamping and rounding: with whole numbers, going from 3 to
  // 3.2 stores 3 again and notifies nobody.
  if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::SetFromScreen(Vec2 screen) {
  if (!interactable) return;
  const Vec3 local = node().InverseTransformPoint({screen.x, screen.y, 0});
  const Rect r = node().LocalRect();
  if (r.width <= 0) return;
  // Measured from the rect's left edge: with x = -100 and width 200, local x 50 gives 0.75, which
  // on a range of 0 to 10 is 7.5.
  const float t = std::clamp((local.x - r.x) / r.width, 0.0f, 1.0f);
  set_value(minValue + (maxValue - minValue) * t);
}

// Moves anchors rather than setting pixel sizes, so the parts keep their proportion when the
// parent is resized. The handle's sizeDelta is left alone and it keeps its width.
void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  if (fillRect) {
    RectTransform& r = fillRect->rect();
    r.anchorMin = {0, 0};
    r.anchorMax = {t, 1};
    r.sizeDelta = {0, 0};
    r.anchoredPosition = {0, 0};
  }
  if (handleRect) {
    RectTransform& r = handleRect->rect();
    r.anchorMin = {t, 0};
    r.anchorMax = {t, 1};
    r.anchoredPosition = {0, 0};
  }
}

// --- InputField ---

namespace {
// Counts the bytes that are not UTF-8 continuation bytes, so a two-byte letter counts once.
std::size_t CodePoints(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}
}  // namespace

void InputField::set_text(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  onValueChanged.Invoke(text_);
}

void InputField::OnPointerUp(Vec2, bool stillOver) {
  // Focus is taken on release, so a press that a scroll view took over does not open the field.
  if (!stillOver || !interactable) return;
  focused_ = true;
  host().events().set_focused(this);
}

void InputField::Type(std::string_view typed) {
  if (!interactable) return;
  // Edits a copy and stores it once at the end, so one call notifies at most once however many
  // characters it brings.
  std::string next = text_;
  for (std::size_t i = 0; i < typed.size();) {
    // A backspace removes a whole character, first the continuation bytes and then the byte that
    // leads them; on empty text it does nothing.
    if (typed[i] == '\b') {
      while (!next.empty() && (static_cast<unsigned char>(next.back()) & 0xC0) == 0x80) next.pop_back();
      if (!next.empty()) next.pop_back();
      ++i;
      continue;
    }
    std::size_t len = 1;
    while (i + len < typed.size() && (static_cast<unsigned char>(typed[i + len]) & 0xC0) == 0x80) ++len;
    // A character over the limit is dropped whole and the loop goes on: with limit 3 and "abc",
    // typing d, backspace, e drops d, removes c and ends as "abe".
    if (characterLimit <= 0 || CodePoints(next) < static_cast<std::size_t>(characterLimit)) next.append(typed.substr(i, len));
    i += len;
  }
  set_text(std::move(next));
}

void InputField::EndEdit() {
  if (!focused_) return;
  // Cleared before the listeners run, so a nested EndEdit returns at once and onEndEdit fires once
  // per edit.
  focused_ = false;
  if (host().events().focused() == this) host().events().set_focused(nullptr);
  onEndEdit.Invoke(text_);
}

void InputField::OnLateUpdate() {
  if (textComponent) textComponent->text = text_;
  if (placeholder) placeholder->set_enabled(text_.empty());
}

// --- ScrollRect ---

Vec2 ScrollRect::Overflow() const {
  if (!content) return {0, 0};
  const Vec2 view = node().RectSize();
  const Vec2 size = content->RectSize();
  // How far the content exceeds the view on each axis, at least 0: 500 units in a view of 300 give
  // 200.
  return {std::max(size.x - view.x, 0.0f), std::max(size.y - view.y, 0.0f)};
}

Vec2 ScrollRect::normalizedPosition() const {
  if (!content) return {0, 0};
  const Vec2 over = Overflow();
  const Vec2 pos = content->rect().anchoredPosition;
  // x runs from 0 at the left to 1 at the right, y from 1 at the top to 0 at the bottom. With 200
  // units of overflow and the content moved up by 50, y is 1 - 50 / 200 = 0.75. An axis that fits
  // reports its start, 0 or 1.
  return {over.x > 0 ? std::clamp(-pos.x / over.x, 0.0f, 1.0f) : 0.0f,
          over.y > 0 ? std::clamp(1 - pos.y / over.y, 0.0f, 1.0f) : 1.0f};
}

void ScrollRect::set_normalizedPosition(Vec2 p) {
  if (!content) return;
  const Vec2 over = Overflow();
  RectTransform& r = content->rect();
  if (horizontal) r.anchoredPosition.x = -std::clamp(p.x, 0.0f, 1.0f) * over.x;
  if (vertical) r.anchoredPosition.y = (1 - std::clamp(p.y, 0.0f, 1.0f)) * over.y;
  // Reports the position read back after clamping, even if nothing moved.
  onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnPointerDown(Vec2) {
  dragging_ = true;
  // A touch stops a glide that is still running.
  velocity_ = {0, 0};
}

void ScrollRect::OnDrag(Vec2, Vec2 delta) {
  dragging_ = true;
  const float dt = static_cast<float>(host().time().unscaledDeltaTime());
  if (dt > 0) {
    // A smoothed speed of the finger, for the glide after the release.
    const Vec2 now{delta.x / dt, delta.y / dt};
    // Half old speed and half new, so one jerky frame does not set the glide alone.
    velocity_ = {Lerp(velocity_.x, now.x, 0.5f), Lerp(velocity_.y, now.y, 0.5f)};
  }
  MoveBy(delta);
}

void ScrollRect::MoveBy(Vec2 delta) {
  if (!content) return;
  const Vec2 scale = node().lossyScale();
  const Vec2 over = Overflow();
  RectTransform& r = content->rect();
  // Deltas are screen pixels while positions are canvas units: at scale 2 a 10 pixel drag moves
  // the content 5 units. The clamp keeps x within -over.x..0 and y within 0..over.y, so no gap
  // opens at an edge.
  if (horizontal && scale.x > 0) r.anchoredPosition.x = std::clamp(r.anchoredPosition.x + delta.x / scale.x, -over.x, 0.0f);
  if (vertical && scale.y > 0) r.anchoredPosition.y = std::clamp(r.anchoredPosition.y + delta.y / scale.y, 0.0f, over.y);
  onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnLateUpdate() {
  if (!inertia || dragging_ || !content) return;
  // Speeds are in pixels per second; once both axes are under 1 the glide ends.
  if (std::abs(velocity_.x) < 1 && std::abs(velocity_.y) < 1) {
    velocity_ = {0, 0};
    return;
  }
  const float dt = static_cast<float>(host().time().unscaledDeltaTime());
  const Vec2 before = content->rect().anchoredPosition;
  MoveBy({horizontal ? velocity_.x * dt : 0, vertical ? velocity_.y * dt : 0});
  // At an end of the content the glide stops.
  const Vec2 after = content->rect().anchoredPosition;
  if (after.x == before.x) velocity_.x = 0;
  if (after.y == before.y) velocity_.y = 0;
  // Raised to the frame time so that the slowdown does not depend on frame rate: a rate of 0.1
  // leaves a tenth of the speed after one second in any number of frames.
  const float keep = std::pow(decelerationRate, dt);
  velocity_ = {velocity_.x * keep, velocity_.y * keep};
}

// --- HorizontalLayoutGroup ---

void HorizontalLayoutGroup::Layout() {
  std::vector<Node*> kids;
  for (std::size_t i = 0; i < node().childCount(); ++i) {
    Node* c = node().child(i);
    if (c->activeSelf() && c->hasRect()) kids.push_back(c);
  }
  // Also keeps kids.size() - 1 below from wrapping round, as it is unsigned.
  if (kids.empty()) return;
  const Rect own = node().LocalRect();
  float total = paddingLeft + paddingRight + spacing * static_cast<float>(kids.size() - 1);
  for (Node* c : kids) total += c->RectSize().x;
  float extra = 0;
  // Only spare room is shared out; children are never shrunk. Three of 100 with spacing 10 and no
  // padding take 320, so in a width of 400 each gains 80 / 3, about 26.7.
  if (childForceExpandWidth && total < own.width) extra = (own.width - total) / static_cast<float>(kids.size());
  // An expanding row starts at the left edge, any other is centred as a block with its padding.
  float x = (childForceExpandWidth ? own.x : own.x + (own.width - total) / 2) + paddingLeft;
  for (Node* c : kids) {
    RectTransform& r = c->rect();
    // Added to the stored size, so the child stays widened after this call.
    if (extra > 0) r.sizeDelta.x += extra;
    const float w = c->RectSize().x;
    r.anchorMin = r.anchorMax = {0.5f, 0.5f};
    // Position relative to the parent's centre (anchor 0.5) so that the pivot lands right.
    r.anchoredPosition = {x + w * r.pivot.x - (own.x + own.width / 2), 0};
    x += w + spacing;
  }
}

// --- EventSystem ---

std::vector<Canvas*> EventSystem::CanvasesBackToFront() const {
  std::vector<Canvas*> out;
  for (Scene* scene : {&host_.activeScene(), &host_.persistentScene()}) {
    for (std::size_t i = 0; i < scene->rootCount(); ++i) {
      std::vector<Canvas*> found;
      scene->root(i)->GetComponentsInChildren<Canvas>(found);
      for (Canvas* c : found) {
        if (!c->isActiveAndEnabled()) continue;
        // A canvas inside another one is drawn as part of it.
        bool nested = false;
        for (const Node* p = c->node().parent(); p && !nested; p = p->parent())
          nested = p->GetComponent<Canvas>() != nullptr;
        if (!nested) out.push_back(c);
      }
    }
  }
  // The stable sort keeps equal orders in hierarchy order, with the active scene before the
  // persistent one.
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

namespace {
// Visits parents before children, in the order CollectUI draws, so walking the result backwards
// meets the topmost graphic first.
void CollectGraphics(Node& n, std::vector<Graphic*>& out) {
  if (!n.activeInHierarchy() || n.destroyRequested()) return;
  for (std::size_t i = 0; i < n.componentCount(); ++i)
    if (auto* g = dynamic_cast<Graphic*>(&n.component(i)); g && g->enabled()) out.push_back(g);
  for (std::size_t i = 0; i < n.childCount(); ++i) CollectGraphics(*n.child(i), out);
}

// Runs a widget's pointer step; an exception from its handler (a button's click listeners)
// is logged with the widget's path and the touch routing goes on.
template <typename F>
void Guarded(PointerHandler& handler, const char* what, F&& step) {
  const std::string path = handler.node().Path();  // the handler may destroy its node
  try {
    step();
  } catch (const std::exception& e) {
    platform::LogError(std::string(what) + " handler failed on node \"" + path + "\": " + e.what());
  } catch (...) {
    platform::LogError(std::string(what) + " handler failed on node \"" + path + "\" with an unknown error");
  }
}
}  // namespace

// Goes from the front canvas to the back one. A graphic that is no raycast target lets the point
// through to what lies behind it.
Graphic* EventSystem::Raycast(Vec2 screenPoint) const {
  auto canvases = CanvasesBackToFront();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    (*it)->Fit(host_.screenWidth(), host_.screenHeight());
    std::vector<Graphic*> graphics;
    CollectGraphics((*it)->node(), graphics);
    for (auto g = graphics.rbegin(); g != graphics.rend(); ++g)
      if ((*g)->raycastTarget && (*g)->HitTest(screenPoint)) return *g;
  }
  return nullptr;
}

void EventSystem::Process(const Input& input) {
  const Vec2 pos = input.pointerPosition();
  // The widget may have been destroyed since the last call, so its node handle is asked before the
  // pointer is used.
  if (pressed_ && !pressedNode_.live()) pressed_ = nullptr;
  if (focused_ && !focusedNode_.live()) focused_ = nullptr;
  if (input.pointerDown()) {
    Graphic* hit = Raycast(pos);
    PointerHandler* handler = nullptr;
    for (Node* n = hit ? &hit->node() : nullptr; n && !handler; n = n->parent()) {
      for (std::size_t i = 0; i < n->componentCount() && !handler; ++i) {
        auto* h = dynamic_cast<PointerHandler*>(&n->component(i));
        // A handler that declines does not end the search; one further up may still take the
        // press.
        if (h && h->interactableForPointer()) handler = h;
      }
    }
    // The old field ends its edit before the new widget hears of the press, and a press on empty
    // space ends it too.
    if (InputField* f = focused(); f && handler != f) f->EndEdit();
    pressed_ = handler;
    pressedNode_ = handler ? &handler->node() : nullptr;
    last_ = pos;
    pressStart_ = pos;
    if (handler) Guarded(*handler, "pointer down", [&] { handler->OnPointerDown(pos); });
  }
  if (pressed_ && input.pointerHeld() && !input.pointerDown() && (pos.x != last_.x || pos.y != last_.y)) {
    // A press on a button inside a scroll view becomes a drag of the view once the finger
    // has moved far enough: the button's click is cancelled.
    if (!dynamic_cast<ScrollRect*>(pressed_) && !dynamic_cast<Slider*>(pressed_) && pressedNode_.get()->parent()) {
      // Measured from where the press began, so slow movement adds up to the threshold as well.
      const Vec2 moved = pos - pressStart_;
      if (moved.x * moved.x + moved.y * moved.y > kDragThreshold * kDragThreshold)
        if (auto* scroll = pressedNode_.get()->parent()->GetComponentInParent<ScrollRect>(); scroll && scroll->isActiveAndEnabled()) {
          // The widget gets a release with stillOver false, which resets a button without clicking
          // it.
          PointerHandler* cancelled = pressed_;
          Guarded(*cancelled, "pointer up", [&] { cancelled->OnPointerUp(pos, false); });
          pressed_ = scroll;
          pressedNode_ = &scroll->node();
        }
    }
    // Read after the possible switch, so the movement that crossed the threshold already drags the
    // scroll view.
    PointerHandler* dragged = pressed_;
    Guarded(*dragged, "drag", [&] { dragged->OnDrag(pos, pos - last_); });
    last_ = pos;
  }
  if (input.pointerUp() && pressed_) {
    PointerHandler* handler = pressed_;
    // Forgotten before the handler runs, so a release is delivered once even if the handler
    // throws.
    pressed_ = nullptr;
    Graphic* hit = Raycast(pos);
    const Node* pressedNode = pressedNode_.get();
    // A hit on a descendant counts as well, so releasing over a button's label still clicks the
    // button.
    const bool over = hit && pressedNode && (&hit->node() == pressedNode || hit->node().IsChildOf(*pressedNode));
    Guarded(*handler, "click", [&] { handler->OnPointerUp(pos, over); });
  }
}

InputField* EventSystem::focused() const {
  // Checked on each read, so a destroyed field reads as no focus.
  return focused_ && focusedNode_.live() ? focused_ : nullptr;
}

void EventSystem::set_focused(InputField* f) {
  focused_ = f;
  focusedNode_ = f ? &f->node() : nullptr;
}

void EventSystem::TypeText(std::string_view text) {
  // Without a focused field the text is dropped.
  if (InputField* f = focused()) f->Type(text);
}

Node& CreateUINode(Node& parent, std::string name, Vec2 size) {
  Node& n = parent.CreateChild(std::move(name));
  n.rect().sizeDelta = size;
  return n;
}

}  // namespace jollop::engine
