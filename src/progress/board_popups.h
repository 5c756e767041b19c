#pragma once
// The end-of-level and notice popups the board opens, and the templates of every popup the
// board scene uses ("Popups/" + name).
#include <string>

#include "board/board_presenter.h"
#include "engine/resources.h"
#include "progress/popup.h"

namespace jollop::board { class GameScene; }

namespace jollop::progress {

// Title, body and up to two buttons; the plain form closes itself on its button.
class MessagePopup : public Popup {
 public:
  engine::Text* title = nullptr;
  engine::Text* body = nullptr;
  float autoCloseSeconds = 0;  // > 0: closes itself after this long
  void SetTitle(const std::string& t) { if (title) title->text = t; }
  void SetText(const std::string& t) { if (body) body->text = t; }

 protected:
  void OnStart() override;

 private:
  engine::Routine CloseLater();
};

class WinPopup : public MessagePopup {
 public:
  board::WinPopupSetup result;
  engine::Image* stars[3] = {nullptr, nullptr, nullptr};
  void Set(const board::WinPopupSetup& setup);
  // Next level: the board scene again, one level on.
  void Next();
};

class LosePopup : public MessagePopup {
 public:
  board::GameScene* board = nullptr;
  // Plays the level again (the board rebuild).
  void Replay();
};

class DollarPopup : public MessagePopup {
 public:
  float amount = 0;
  void Collect();

 protected:
  void OnStart() override;
};

// Registers the templates of the board scene's popups (once per host).
void RegisterBoardPopups(engine::Resources& resources);

}  // namespace jollop::progress
