#pragma once
// The cash switch as the home screen and the level map read it: whether the dollar
// elements (PayPal button, dollar icons) show. The attribution handler owns the answer;
// a source set here replaces it (the gallery and tests show both sides with it).
#include <functional>

namespace jollop::progress {

bool HaveCashOut();
void SetCashOutSource(std::function<bool()> source);

}  // namespace jollop::progress
