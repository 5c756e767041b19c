#include "screens/base_scene.h"

#include <algorithm>

#include "engine/core/host.h"
#include "engine/core/resources.h"
#include "engine/anim/tween.h"
#include "platform/log.h"
#include "screens/popup.h"

namespace jollop::progress {

engine::Node* BaseScene::TopPopup() const { return currentPopups.empty() ? nullptr : currentPopups.back().live(); }

void BaseScene::PrepareToShow(const std::vector<std::string>& popupPaths, engine::DrawList extra) {
  engine::Host& h = host();
  if (!h.renderer) return;
  engine::DrawList list = std::move(extra);
  list.screenWidth = h.screenWidth();
  list.screenHeight = h.screenHeight();
  engine::Node* surface = overlay ? overlay : &node();
  for (const std::string& path : popupPaths) {
    if (!h.resources().HasPrefab(path)) continue;
    // Inactive, so none of the popup's components is created or started: it only lays out.
    engine::Node& holder = engine::CreateUINode(*surface, "Prepared");
    holder.StretchToParent();
    holder.SetActive(false);
    if (engine::Node* popup = h.resources().Instantiate(path, &holder)) {
      engine::DrawList drawn = h.BuildDrawListOf(*popup);
      for (engine::DrawItem& item : drawn.items) list.items.push_back(std::move(item));
    }
    h.Destroy(holder);
  }
  h.renderer->Prepare(list);
}

void BaseScene::OpenPopupByName(const std::string& popupName, std::function<void(engine::Node&)> onOpened) {
  StartRoutine(OpenPopupAsync(popupName, std::move(onOpened)));
}

engine::Routine BaseScene::OpenPopupAsync(std::string popupName, std::function<void(engine::Node&)> onOpened) {
  // Loading the template takes at least one frame, as a real asynchronous load does.
  co_await engine::NextFrame();
  if (!host().resources().HasPrefab(popupName)) {
    platform::LogError("popup resource not found: " + popupName);
    co_return;
  }
  engine::Node* surface = overlay ? overlay : &node();

  engine::Node& panel = engine::CreateUINode(*surface, "Panel");
  panel.StretchToParent();
  panel.rect().pivot = {0.5f, 0.5f};
  engine::Image& image = panel.AddComponent<engine::Image>();
  image.color = {0, 0, 0, 0};
  currentPanels.push_back(&panel);
  StartRoutine(FadeIn(&image, kBackdropFade));

  engine::Node* popup = host().resources().Instantiate(popupName, surface);
  if (Popup* p = popup->GetComponent<Popup>()) p->parentScene = this;
  if (onOpened) onOpened(*popup);
  currentPopups.push_back(popup);
}

namespace {
constexpr float kLongestFadeStep = 1.0f / 30;
}  // namespace

engine::Routine BaseScene::FadeIn(engine::Image* image, float time) {
  const engine::NodeHandle panel = image->node();
  const float a = image->alpha();
  float t = 0;
  for (;;) {
    if (!panel.live()) co_return;
    image->set_alpha(a + (kBackdropAlpha - a) * t);
    co_await engine::NextFrame();
    // One long frame (a hitch while something loads) moves the fade one short step, not past
    // its end: a popup opened just before a hitch still gets its darkened backdrop.
    t += std::min(host().time().deltaTime(), kLongestFadeStep) / time;
    if (t >= 1) break;
  }
  // The fade ends on the backdrop's own darkness. The value of the last step before t reached
  // 1 depends on the frame times (anywhere from 0.72 to 0.86 when frames come 16.6, 16.7 and
  // 33.3 ms apart, as a browser's do), so the same popup would sit on a lighter or darker
  // backdrop each time it opens.
  if (panel.live()) image->set_alpha(kBackdropAlpha);
}

engine::Routine BaseScene::FadeOut(engine::NodeHandle panel, float time) {
  engine::Image* image = panel.live() ? panel->GetComponent<engine::Image>() : nullptr;
  const float a = image ? image->alpha() : 0;
  float t = 0;
  for (;;) {
    if (!panel.live()) co_return;
    if (image) image->set_alpha(a + (0 - a) * t);
    co_await engine::NextFrame();
    t += host().time().deltaTime() / time;
    if (t >= 1) break;
  }
  if (engine::Node* p = panel.live()) host().Destroy(*p);
}

void BaseScene::CloseCurrentPopup() {
  engine::Node* top = TopPopup();
  if (!top) return;
  if (Popup* p = top->GetComponent<Popup>()) p->Close();
  else ClosePopup();
}

void BaseScene::ClosePopup() {
  if (currentPopups.empty()) return;
  const engine::NodeHandle popup = currentPopups.back();
  currentPopups.pop_back();
  if (!popup.live()) return;  // its backdrop stays, as the stacks say
  if (currentPanels.empty()) return;
  const engine::NodeHandle panel = currentPanels.back();
  currentPanels.pop_back();
  if (panel.live()) StartRoutine(FadeOut(panel, kBackdropFade));
}

void BaseScene::OnLateUpdate() {
  // Late: an overlay over every screen (an advert, the leaderboard) takes the key first.
  if (host().input().TakeBack()) OnBackKey();
}

void BaseScene::OnBackKey() {
  if (HasPopup()) BackOnTopPopup();
  else OpenPopup<Popup>("Popups/ExitPopup");
}

void BaseScene::BackOnTopPopup() {
  engine::Node* top = TopPopup();
  if (!top) return;
  if (Popup* p = top->GetComponent<Popup>()) p->OnBackKey();
  else ClosePopup();
}

// --- Popup ---

void Popup::OnCreate() { animator = node().GetComponent<engine::Animator>(); }

void Popup::OnStart() {
  if (animator) {
    // Opening: the popup grows from a little smaller than its size with a slight overshoot.
    animator->Play("Open");
    node().set_localScale({kOpenStartScale, kOpenStartScale, 1});
    host().tweens().Scale(node(), 1.0f, kOpenSeconds)->SetEase(engine::Ease::OutBack).SetTarget(&node());
  }
  onOpen.Invoke();
}

void Popup::OnBackKey() { Close(); }

void Popup::Close() {
  if (closing_) return;
  closing_ = true;
  onClose.Invoke();
  if (parentScene) parentScene->ClosePopup();
  if (animator) {
    // Closing: it shrinks away at once (and, having no size, takes no more touches), so the
    // screen beneath is never hidden by a popup that is already gone for the player.
    animator->Play("Close");
    host().tweens().KillTarget(&node());
    host().tweens().Scale(node(), 0.0f, kCloseSeconds)->SetEase(engine::Ease::InBack).SetTarget(&node());
    StartRoutine(DestroyLater());
  } else {
    DestroyPopup();
  }
}

engine::Routine Popup::DestroyLater() {
  co_await engine::Wait(0.5);
  DestroyPopup();
}

void Popup::DestroyPopup() { host().Destroy(node()); }

// --- AnimatedButton ---

void AnimatedButton::OnCreate() { animator = node().GetComponent<engine::Animator>(); }

void AnimatedButton::Press() {
  if (!interactable || blockInput) return;
  if (!isActiveAndEnabled()) return;
  blockInput = true;
  if (animator) animator->SetTrigger("Pressed");
  StartRoutine(PressSequence());
}

engine::Routine AnimatedButton::PressSequence() {
  co_await engine::Wait(0.1);
  onClick.Invoke();
  co_await engine::Wait(0.4);
  blockInput = false;
}

}  // namespace jollop::progress
