#pragma once
// Builds the game in a freshly made host: the front-end (window or screenshot run) creates
// the host with its renderer and audio attached, then calls SetUpGame once before the first
// frame. Everything the game shows and does starts from here.
#include "game/game_options.h"
#include <functional>
#include <string>

#include "engine/core/host.h"

namespace jollop::app {

void SetUpGame(engine::Host& host, const GameOptions& options);

// How the front-end measures a text (width and height at a font size, in UI units), for the
// texts that shrink to fit their box; empty: an estimate. The front-end sets it while its
// renderer lives.
void SetTextMeasure(std::function<engine::Vec2(const std::string& text, float fontSize)> measure);

// How hard the game vibrated since the last call, as a shake of that many screen pixels
// (0: not at all): the stand-in haptics' calls, strongest first, then forgotten.
float TakeVibrationShake(const engine::Host& host);

// The app went to the background (the window was minimised) or came back: the framework
// audio pauses and resumes its music.
void SetAppPaused(bool paused);
// The app is quitting (its window closed): a level on screen costs a life.
void SetAppQuitting();

}  // namespace jollop::app
