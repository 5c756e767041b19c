#pragma once
// The cash switch as the home screen and the level map read it: whether the dollar
// elements (PayPal button, dollar icons) show. The attribution handler owns the answer; the
// game installs it as the source here, and without one the switch is off.
#include <functional>

namespace jollop::progress {

bool HaveCashOut();
void SetCashOutSource(std::function<bool()> source);

}  // namespace jollop::progress
