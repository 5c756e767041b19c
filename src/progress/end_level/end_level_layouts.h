#pragma once
// The templates of the level screen's end-of-level popups, notices and booster shop
// ("Popups/" + name), in the shipped art's look.
#include "engine/core/resources.h"

namespace jollop::progress {

// Registers "Popups/WinPopup", "Popups/LosePopup", "Popups/DollarPopup", "Popups/CoinPopup",
// "Popups/PassLevelPopup", "Popups/BoosterAwardPopup", "Popups/RegenLevelPopup" and
// "Popups/BuyBoostersPopup".
void RegisterEndLevelPopups(engine::Resources& resources);

}  // namespace jollop::progress
