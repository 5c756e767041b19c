#pragma once
// The framework's notices as the screens use them: a toast line over every scene, and the
// yes/no dialog of the view layer.
#include <functional>
#include <string>

#include "engine/core/resources.h"

namespace jollop::progress {

// Shows `text` as a toast for `seconds` (the toast object is made on first use, on the view
// layer's root).
void Toast(const std::string& text, int seconds = 1);
// Opens the yes/no dialog with `message`; ok calls `onOk`, cancel closes it.
void AskYesNo(const std::string& message, std::function<void()> onOk);
// The dialog's template ("View/SimpeDialogView").
void RegisterDialogView(engine::Resources& resources);

}  // namespace jollop::progress
