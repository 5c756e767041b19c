#pragma once
// Countdowns of the simulated SDKs, advanced by the frame loop's dt. A countdown is
// done within a microsecond of zero, so that frame steps that add up to the delay in
// exact arithmetic (ten steps of 0.1 s for 1 s) also finish it in floating point.
namespace jollop::platform::sim {

inline constexpr double kCountdownSlack = 1e-6;

inline bool CountdownDone(double remaining) { return remaining <= kCountdownSlack; }

}  // namespace jollop::platform::sim
