#pragma once
// The templates of every popup the board scene uses ("Popups/" + name): the goals popup,
// the end-of-level popups and notices, the booster shop and the leave-the-level question.
#include <string>

#include "engine/core/resources.h"
#include "screens/popup.h"

namespace jollop::progress {

// Title, body and up to two buttons.
class MessagePopup : public Popup {
 public:
  engine::Text* title = nullptr;
  engine::Text* body = nullptr;
  void SetTitle(const std::string& t) { if (title) title->text = t; }
  void SetText(const std::string& t) { if (body) body->text = t; }
};

// Registers the templates of the board scene's popups (once per host).
void RegisterBoardPopups(engine::Resources& resources);

}  // namespace jollop::progress
