#pragma once
// The server client's part of the framework's start-up: the server time as a start-up step
// (configured from the settings asset; start-up waits for the answer or the fallback), then
// the claim timers as the first service. Later calls do nothing.
namespace jollop::server {

inline constexpr int kServerTimeStepOrder = 0;
inline constexpr int kClaimTimersOrder = 0;  // before every other service

void RegisterServerClock();

}  // namespace jollop::server
