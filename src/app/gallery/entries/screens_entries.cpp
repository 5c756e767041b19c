// The home screen, the level map and the popups opened from the map.
#include "app/gallery/gallery.h"
#include "engine/core/node.h"
#include "screens/base_scene.h"
#include "screens/popup.h"
#include "progress/popups/alert_popup.h"
#include "progress/popups/start_game_popup.h"
#include "data/localisation/lt_localization.h"

namespace jollop::app {
namespace {

// Looks the scene's node up by name and takes its BaseScene component. The result is null when
// either is absent, so each caller tests it before opening a popup.
progress::BaseScene* SceneController(engine::Host& host, const char* name) {
  engine::Node* n = host.Find(name);
  return n ? n->GetComponent<progress::BaseScene>() : nullptr;
}

// With an empty `open` the scene itself is the picture. The constructor adds the entry during
// static initialisation, so defining the constant is enough to register it.
const GalleryEntry::Registration kHome{{"HomeScene", "HomeScene", TypicalPlayer, {}, 1.2}};
const GalleryEntry::Registration kMap{{"LevelScene", "LevelScene", TypicalPlayer, {}, 1.2}};
const GalleryEntry::Registration kStart{{"Popups/StartGamePopup", "LevelScene", TypicalPlayer,
                                         [](engine::Host& host) {
                                           // The callback receives the popup as its own type,
                                           // which is what makes LoadLevelData reachable. Level 2
                                           // is one that TypicalPlayer has stored as finished,
                                           // with two stars.
                                           if (auto* s = SceneController(host, "LevelScene"))
                                             s->OpenPopup<progress::StartGamePopup>(
                                                 "Popups/StartGamePopup",
                                                 [](progress::StartGamePopup& p) { p.LoadLevelData(2); });
                                         },
                                         1.2}};
const GalleryEntry::Registration kAlert{{"Popups/AlertPopup", "LevelScene", TypicalPlayer,
                                         [](engine::Host& host) {
                                           if (auto* s = SceneController(host, "LevelScene"))
                                             s->OpenPopup<progress::AlertPopup>("Popups/AlertPopup", [](progress::AlertPopup& p) {
                                               // The text is looked up when the popup opens. A
                                               // lookup in the entry's initialiser would run before
                                               // main.
                                               p.SetText(data::LTLocalization::GetText(data::text_key::kAlertLevelMissing));
                                             });
                                         },
                                         1.2}};
const GalleryEntry::Registration kBuyLives{{"Popups/BuyLivesPopup", "LevelScene",
                                            [](platform::Preferences& prefs) {
                                              TypicalPlayer(prefs);
                                              // Has to follow TypicalPlayer, which stores 3 under
                                              // the same key; the other way round, the 2 would be
                                              // lost. The time of the next life, 12:34 ahead,
                                              // stays as TypicalPlayer set it.
                                              prefs.SetInt("num_lives", 2);
                                            },
                                            [](engine::Host& host) {
                                              if (auto* s = SceneController(host, "LevelScene"))
                                                s->OpenPopup<progress::Popup>("Popups/BuyLivesPopup");
                                            },
                                            1.2}};

}  // namespace
}  // namespace jollop::app
