#pragma once
// The scene controller base of every screen: opens popups by resource path over a darkened
// backdrop, keeps them on a stack, and handles the back key.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/core/node_handle.h"
#include "engine/core/routine.h"
#include "engine/render/renderer.h"
#include "engine/ui.h"

namespace jollop::progress {

class Popup;

class BaseScene : public engine::Component {
 public:
  static constexpr float kBackdropAlpha = 0.859375f;
  static constexpr float kBackdropFade = 0.2f;

  // The screen's UI surface; popups and backdrops are attached to it.
  engine::Node* overlay = nullptr;
  std::vector<engine::NodeHandle> currentPopups;
  std::vector<engine::NodeHandle> currentPanels;

  // Starts opening the popup at `popupName` and returns at once; `onOpened` receives the
  // popup's component of type T once it exists (created, not yet started). Every popup gets
  // the darkened backdrop, whatever `darkenBackground` says.
  template <typename T>
  void OpenPopup(const std::string& popupName, std::function<void(T&)> onOpened = {}, bool darkenBackground = true) {
    (void)darkenBackground;
    OpenPopupByName(popupName, [onOpened](engine::Node& n) {
      if (!onOpened) return;
      if (T* c = n.GetComponent<T>()) onOpened(*c);
    });
  }
  void OpenPopupByName(const std::string& popupName, std::function<void(engine::Node&)> onOpened);
  void CloseCurrentPopup();
  // The back key on the top popup: the popup's own back action (closing, by default).
  void BackOnTopPopup();
  void ClosePopup();
  bool HasPopup() const { return !currentPopups.empty(); }
  // The top popup if it still exists.
  engine::Node* TopPopup() const;
  // Hands the renderer everything the popups at these paths draw, and the items of `extra`,
  // to make ready now (while the screen is loading) rather than on the frame that first shows
  // them. Each popup is built hidden on the overlay for its layout, collected and removed;
  // paths without a popup are skipped.
  void PrepareToShow(const std::vector<std::string>& popupPaths, engine::DrawList extra = {});

 protected:
  void OnLateUpdate() override;
  // Back key of the home screen and level map; the game scene replaces it.
  virtual void OnBackKey();

 private:
  engine::Routine OpenPopupAsync(std::string popupName, std::function<void(engine::Node&)> onOpened);
  engine::Routine FadeIn(engine::Image* image, float time);
  engine::Routine FadeOut(engine::NodeHandle panel, float time);
};

}  // namespace jollop::progress
