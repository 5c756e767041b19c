#pragma once
// The outside services and the sound services join the framework's start-up: after the
// claim timers, the stand-ins for SDKs the platform lacks, then the plugin manager (ads,
// device id, sign-in), then the framework audio with the kit's sound manager and background
// music, then the attribution handler. Any of them failing is logged and the game goes on.
#include <functional>

namespace jollop::engine {
class Node;
}

namespace jollop::services {

// Positions in the framework root's service order. The network manager, the server
// controller and the rating manager follow the audio, in that order.
inline constexpr int kStandInsOrder = 100;
inline constexpr int kPluginManagerOrder = 200;
inline constexpr int kAudioOrder = 300;
inline constexpr int kAttributionOrder = 350;

// Registers the services with the framework's start-up; later calls do nothing.
void RegisterStartupServices();

// Runs one service's start; an exception is logged with the service's name ("NAME failed
// to start: WHAT; the game goes on without it") and goes no further.
void StartGuarded(const char* name, const std::function<void(engine::Node& root)>& start, engine::Node& root);

}  // namespace jollop::services
