#pragma once
// A notice with a title, a body and two buttons that both close it.
#include <string>

#include "engine/core/resources.h"
#include "screens/popup.h"

namespace jollop::progress {

class AlertPopup : public Popup {
 public:
  engine::Text* title = nullptr;
  engine::Text* body = nullptr;
  void SetTitle(const std::string& text);
  void SetText(const std::string& text);
};

void RegisterAlertPopup(engine::Resources& resources);

}  // namespace jollop::progress
